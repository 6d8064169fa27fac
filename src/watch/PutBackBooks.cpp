#include "watch/PutBackBooks.h"

#include "watch/InotifyEvents.h"
#include "organize/fs/NativePath.h"
#include "organize/journal/JournalFile.h"

#include <QDir>

#include <array>
#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Journals are written by appending, finished by closing, and undo truncates a line a crash cut
// off: every one of these changes a journal's size or times, and the name comes with the event.
constexpr uint32_t kJournalEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
    IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

bool IsJournalName(const QString& name)
{
    return name.endsWith(QLatin1String(".jsonl")) && !name.startsWith(QLatin1Char('.'));
}

}  // namespace

PutBackBooks::PutBackBooks(QString journalFolder) : m_folder(std::move(journalFolder))
{
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
}

PutBackBooks::~PutBackBooks()
{
    if (m_fd >= 0) ::close(m_fd);
}

bool PutBackBooks::WatchFolder()
{
    if (m_fd < 0) return false;
    if (m_wd < 0) m_wd = ::inotify_add_watch(m_fd, Native(m_folder).constData(), kJournalEvents);
    return m_wd >= 0;
}

bool PutBackBooks::ReadEvents(QSet<QString>& changed)
{
    bool complete = true;
    DrainInotify(m_fd, [&](const struct inotify_event& event) {
        if (event.mask & IN_Q_OVERFLOW) {
            complete = false;
        } else if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
            // The folder itself went: its journals with it, or a folder made anew takes them.
            if (event.wd == m_wd) {
                ::inotify_rm_watch(m_fd, m_wd);
                m_wd = -1;
            }
            complete = false;
        } else if (event.len > 0) {
            const QString name = FromNative(QByteArray(event.name));
            if (IsJournalName(name)) changed.insert(name);
        }
    });
    return complete;
}

void PutBackBooks::Refresh()
{
    // The folder is made with the first journal: until it can be watched, every refresh looks
    // whether it is there, which costs one failed call while it is not.
    const bool watched = m_wd >= 0;
    if (!WatchFolder()) {
        ScanAll();
        return;
    }
    QSet<QString> changed;
    const bool complete = ReadEvents(changed);
    if (!watched || !m_scanned || !complete) {
        WatchFolder();
        ScanAll();
        return;
    }
    bool any = false;
    for (const QString& name : std::as_const(changed)) any = Update(name) || any;
    if (any) Reindex();
}

void PutBackBooks::ScanAll()
{
    m_scanned = true;
    const QStringList listed = QDir(m_folder).entryList({QStringLiteral("*.jsonl")}, QDir::Files);
    const QSet<QString> names(listed.cbegin(), listed.cend());
    bool any = false;
    for (auto it = m_journals.begin(); it != m_journals.end();) {
        if (names.contains(it.key())) {
            ++it;
        } else {
            it = m_journals.erase(it);
            any = true;
        }
    }
    for (const QString& name : listed)
        if (IsJournalName(name)) any = Update(name) || any;
    if (any) Reindex();
}

bool PutBackBooks::Update(const QString& name)
{
    const QString path = m_folder + QLatin1Char('/') + name;
    struct stat st;
    if (::stat(Native(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return m_journals.remove(name) > 0;
    const FileIdentity stamp = FileIdentity::Of(st);
    const auto known = m_journals.constFind(name);
    if (known != m_journals.cend() && known->stamp == stamp) return false;

    // Looked at before it is read: a line appended meanwhile changes it again, and it is read
    // once more then. A journal that cannot be read puts nothing back; it is read again when it
    // changes.
    Journal journal;
    journal.stamp = stamp;
    ++m_reads;
    if (const std::optional<PassRecord> record = ReadJournal(path)) {
        for (const JournalBook& book : record->books) {
            if (!book.undo || OutcomeOf(*book.undo) != UndoOutcome::TakenBack) continue;
            journal.books.append({book.source, PutBack{book.leftAtSource, book.size, book.mtimeMs}});
        }
    }
    const bool mattered = !journal.books.isEmpty() || (known != m_journals.cend() && !known->books.isEmpty());
    m_journals.insert(name, std::move(journal));
    return mattered;
}

void PutBackBooks::Reindex()
{
    m_paths.clear();
    for (const Journal& journal : std::as_const(m_journals))
        for (const auto& [source, putBack] : journal.books) m_paths[source].append(putBack);
}

bool PutBackBooks::Holds(const QString& path, const struct stat& st) const
{
    const auto it = m_paths.constFind(path);
    if (it == m_paths.cend()) return false;
    const FileIdentity now = FileIdentity::Of(st);
    for (const PutBack& putBack : *it) {
        if (putBack.left) {
            if (*putBack.left == now) return true;
        } else if (st.st_size == putBack.size && Milliseconds(st.st_mtim) == putBack.mtimeMs) {
            return true;
        }
    }
    return false;
}
