#include "organize/undo/InterruptedPasses.h"

#include "organize/fs/Descriptor.h"
#include "organize/fs/FileChecks.h"
#include "organize/fs/FileIdentity.h"
#include "organize/journal/JournalFile.h"
#include "organize/fs/NativePath.h"

#include <QDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype kEdgeBytes = 64 * 1024;  // a journal line is far shorter

QByteArray ReadAt(int fd, qint64 offset, qsizetype bytes)
{
    QByteArray data(bytes, Qt::Uninitialized);
    data.truncate(std::max<ssize_t>(0, ReadFully(fd, data.data(), static_cast<size_t>(bytes), offset)));
    return data;
}

// The pass header and the last book of the journal at path, read from its two ends only: nullopt
// when its last line is not a book line, or the journal cannot be read so.
std::optional<PassRecord> HeadAndLastBook(const QString& path)
{
    const int fd = ::open(Native(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st;
    QByteArray head, tail;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        head = ReadAt(fd, 0, static_cast<qsizetype>(std::min<qint64>(st.st_size, kEdgeBytes)));
        const qint64 from = std::max<qint64>(0, st.st_size - kEdgeBytes);
        tail = ReadAt(fd, from, static_cast<qsizetype>(st.st_size - from));
    }
    ::close(fd);
    // A last line without its end was cut off as the next line was written: the book before it
    // was done with.
    if (!tail.endsWith('\n')) return std::nullopt;
    const qsizetype headEnd = head.indexOf('\n');
    const qsizetype lastStart = tail.lastIndexOf('\n', tail.size() - 2) + 1;
    // A last line that starts where the tail does is the header itself, or longer than any line
    // a pass writes.
    if (headEnd < 0 || lastStart == 0) return std::nullopt;
    const QByteArray last = tail.mid(lastStart);
    // Any other last line (a failed book, an undo) leaves no book in the record.
    std::optional<PassRecord> record = ParseJournal(head.left(headEnd + 1) + last, path);
    if (!record || record->books.size() != 1) return std::nullopt;
    return record;
}

// Whether the move of book, begun when the pass started at passStartMs, was cut short after its
// copy was published: the source is the book as the pass found it, untouched since, and the target
// another file with its bytes.
bool CutShortAfterPublishing(const JournalBook& book, qint64 passStartMs)
{
    if (!book.move || !book.link.isEmpty()) return false;
    struct stat source, target;
    if (::lstat(Native(book.source).constData(), &source) != 0 || !S_ISREG(source.st_mode)) return false;
    if (source.st_size != book.size || Milliseconds(source.st_mtim) != book.mtimeMs) return false;
    if (book.device >= 0 && static_cast<qint64>(source.st_dev) != book.device) return false;
    // A file put back at the source path later (a copy of the book, say) changed there after
    // the pass began.
    if (Milliseconds(source.st_ctim) > passStartMs) return false;
    if (::lstat(Native(book.target).constData(), &target) != 0 || !S_ISREG(target.st_mode)) return false;
    if (source.st_dev == target.st_dev && source.st_ino == target.st_ino) return false;
    return CompareWithExisting(book.source, book.target) == ExistingFile::SameBook;
}

}  // namespace

bool ClearInterruptedReservation(const JournalBook& book, qint64 passStartMs)
{
    const QByteArray target = Native(book.target);
    struct stat st, source;
    if (::lstat(target.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0) return false;
    // FAT keeps times to two seconds.
    if (Milliseconds(st.st_mtim) < passStartMs - 2000) return false;
    // The book never left: its source is there (through the link it was listed by, if any).
    if (::stat(Native(book.source).constData(), &source) != 0 || !S_ISREG(source.st_mode)) return false;
    const int fd = ::open(target.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // A reservation being made now is held by its maker.
    bool cleared = false;
    struct stat opened;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && opened.st_ino == st.st_ino &&
        opened.st_dev == st.st_dev && opened.st_size == 0)
        cleared = ::unlink(target.constData()) == 0;
    ::close(fd);
    return cleared;
}

int FinishInterruptedPasses(const QString& folder)
{
    int finished = 0;
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.jsonl")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        const std::optional<PassRecord> record = HeadAndLastBook(path);
        if (!record || JournalInUse(path)) continue;
        const JournalBook& book = record->books.first();
        const qint64 passStartMs = record->time.toMSecsSinceEpoch();
        if (ClearInterruptedReservation(book, passStartMs)) {
            ++finished;
            continue;
        }
        if (!record->move || !CutShortAfterPublishing(book, passStartMs)) continue;
        if (::unlink(Native(book.source).constData()) == 0) ++finished;
    }
    return finished;
}
