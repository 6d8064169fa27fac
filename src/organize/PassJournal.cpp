#include "organize/PassJournal.h"

#include "settings/JsonLine.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Line(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// Book and folder lines are written by hand into the pass's line buffer: one is written per book
// on the thread that files the books, and the general JSON writer would cost more than the rest of
// the journal.

// Writes value as exactly digits decimal digits, zero-filled, at text.
char* Digits(char* text, int value, int digits)
{
    for (int i = digits - 1; i >= 0; --i) {
        text[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return text + digits;
}

// "2025-05-06T07:08:09.123Z", quoted: the ISO form the reader takes, made without QDateTime,
// whose time-zone machinery would cost more per book than the rest of the line.
void AppendIsoTime(QByteArray& out, qint64 ms)
{
    const std::time_t seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    const int milliseconds = static_cast<int>(ms - static_cast<qint64>(seconds) * 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    const int year = utc.tm_year + 1900;
    if (year < 0 || year > 9999) {
        // Out of the four-digit form; written as the general formatter would.
        char text[48];
        std::snprintf(text, sizeof text, "\"%04d-%02d-%02dT%02d:%02d:%02d.%03dZ\"", year, utc.tm_mon + 1,
                      utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, milliseconds);
        out += text;
        return;
    }
    char text[26];
    char* p = text;
    *p++ = '"';
    p = Digits(p, year, 4);
    *p++ = '-';
    p = Digits(p, utc.tm_mon + 1, 2);
    *p++ = '-';
    p = Digits(p, utc.tm_mday, 2);
    *p++ = 'T';
    p = Digits(p, utc.tm_hour, 2);
    *p++ = ':';
    p = Digits(p, utc.tm_min, 2);
    *p++ = ':';
    p = Digits(p, utc.tm_sec, 2);
    *p++ = '.';
    p = Digits(p, milliseconds, 3);
    *p++ = 'Z';
    *p++ = '"';
    out.append(text, p - text);
}

void AppendBookLine(QByteArray& line, const JournalBook& book)
{
    line += "{\"type\":\"book\",\"move\":";
    line += book.move ? "true" : "false";
    line += ",\"source\":";
    JsonLine::AppendString(line, book.source);
    line += ",\"target\":";
    JsonLine::AppendString(line, book.target);
    line += ",\"size\":";
    char size[24];
    line.append(size, std::to_chars(size, size + sizeof size, book.size).ptr - size);
    line += ",\"mtime\":";
    AppendIsoTime(line, book.mtimeMs);
    if (!book.edited.IsEmpty()) {
        line += ",\"edited\":{";
        const std::pair<const char*, const std::optional<QString>*> values[] = {
            {"author", &book.edited.Creator},
            {"language", &book.edited.Language},
            {"series", &book.edited.Series},
            {"title", &book.edited.Title},
        };
        bool first = true;
        for (const auto& [key, value] : values) {
            if (!*value) continue;
            if (!first) line += ',';
            first = false;
            line += '"';
            line += key;
            line += "\":";
            JsonLine::AppendString(line, **value);
        }
        line += '}';
    }
    line += "}\n";
}

void AppendFolderLine(QByteArray& line, const QString& folder)
{
    line += "{\"path\":";
    JsonLine::AppendString(line, folder);
    line += ",\"type\":\"folder\"}\n";
}

QString Now()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

QJsonObject OptionsObject(const OrganizeOptions& options)
{
    static const char* const kRename[] = {"none", "author-title", "title-author"};
    const int rename = static_cast<int>(options.Rename);
    QJsonArray levels;
    if (options.LanguageLevel) levels.append(QStringLiteral("language"));
    if (options.AuthorLevel) levels.append(QStringLiteral("author"));
    if (options.SeriesLevel) levels.append(QStringLiteral("series"));
    if (options.TitleLevel) levels.append(QStringLiteral("title"));
    return QJsonObject{
        {QStringLiteral("rename"), QLatin1String(rename >= 0 && rename < 3 ? kRename[rename] : "?")},
        {QStringLiteral("levels"), levels},
        {QStringLiteral("noFolders"), options.NoFolders},
    };
}

}  // namespace

QString JournalFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state)) state = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(state + QStringLiteral("/Varnok/journal"));
}

PassJournal::PassJournal(QString folder) : m_folder(std::move(folder)) {}

PassJournal::~PassJournal()
{
    if (m_fd >= 0) ::close(m_fd);
}

void PassJournal::SetPass(const QString& outputDir, const OrganizeOptions& options)
{
    if (Started()) return;
    m_outputDir = outputDir;
    m_options = options;
}

void PassJournal::AddFolders(const QStringList& created)
{
    m_pendingFolders << created;
}

void PassJournal::Fail(Msg what, const QString& path, int error)
{
    if (m_error.IsEmpty()) m_error = Fault{what, path, error};
}

bool PassJournal::Open()
{
    if (m_fd >= 0) return true;
    if (Failed()) return false;
    errno = 0;
    if (!QDir().mkpath(m_folder)) {
        Fail(Msg::FaultCreateJournalFolder, m_folder, errno ? errno : EACCES);
        return false;
    }
    // Names sort by time, so the newest pass is the last name; the process id keeps two passes
    // of the same millisecond apart.
    const QString stem = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"))
                         + QStringLiteral("-%1").arg(::getpid());
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        m_path = m_folder + QLatin1Char('/') + stem + (attempt ? QStringLiteral("-%1").arg(attempt) : QString())
                 + QStringLiteral(".jsonl");
        m_fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
        if (m_fd < 0 && errno != EEXIST) break;
    }
    if (m_fd < 0) {
        Fail(Msg::FaultCreateJournal, m_folder, errno);
        m_path.clear();
        return false;
    }
    const QJsonObject header{
        {QStringLiteral("type"), QStringLiteral("pass")},
        {QStringLiteral("version"), 1},
        {QStringLiteral("time"), Now()},
        {QStringLiteral("mode"), m_options.Move ? QStringLiteral("move") : QStringLiteral("copy")},
        {QStringLiteral("output"), m_outputDir},
        {QStringLiteral("options"), OptionsObject(m_options)},
    };
    return WriteLines(Line(header));
}

bool PassJournal::WriteLines(const QByteArray& lines)
{
    // One write per event: the file never holds half of a line unless the system stops midway.
    qsizetype done = 0;
    while (done < lines.size()) {
        const ssize_t written = ::write(m_fd, lines.constData() + done, static_cast<size_t>(lines.size() - done));
        if (written < 0) {
            if (errno == EINTR) continue;
            Fail(Msg::FaultWriteJournal, m_path, errno);
            return false;
        }
        done += written;
    }
    return true;
}

bool PassJournal::AddBook(const JournalBook& book)
{
    // After a failed write the file may end in half a line: nothing more goes after it, so that
    // the journal stays readable up to the failure.
    if (Failed() || !Open()) return false;
    // One buffer for the whole pass: a line per book costs no allocation once it has grown.
    m_line.resize(0);
    for (const QString& folder : std::as_const(m_pendingFolders)) AppendFolderLine(m_line, folder);
    m_pendingFolders.clear();
    AppendBookLine(m_line, book);
    if (!WriteLines(m_line)) return false;
    ++m_books;
    return true;
}

void PassJournal::Withdraw(const QString& target)
{
    if (m_fd < 0 || Failed()) return;
    WriteLines(Line(QJsonObject{{QStringLiteral("type"), QStringLiteral("withdrawn")}, {QStringLiteral("target"), target}}));
}

bool PassJournal::Sync()
{
    if (m_fd < 0) return !Failed();
    if (::fdatasync(m_fd) != 0) {
        Fail(Msg::FaultSyncJournal, m_path, errno);
        return false;
    }
    if (!m_folderSynced) {
        // The new file's name must reach the disk too.
        const int dir = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        m_folderSynced = true;
    }
    return !Failed();
}
