#include "organize/journal/PassJournal.h"

#include "organize/model/PassNames.h"
#include "organize/fs/FileIdentity.h"
#include "organize/journal/JournalFormat.h"
#include "organize/fs/NativePath.h"
#include "base/JsonLine.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <charconv>
#include <climits>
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
        std::snprintf(text, sizeof text, "\"%04d-%02d-%02dT%02d:%02d:%02d.%03dZ\"", year, utc.tm_mon + 1, utc.tm_mday,
                      utc.tm_hour, utc.tm_min, utc.tm_sec, milliseconds);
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

void AppendNumber(QByteArray& line, qint64 value)
{
    char text[24];
    line.append(text, std::to_chars(text, text + sizeof text, value).ptr - text);
}

void AppendBookLine(QByteArray& line, const JournalBook& book, const QString& source, const QString& target)
{
    line += "{\"type\":\"book\",\"move\":";
    line += book.move ? "true" : "false";
    line += ",\"source\":";
    JsonLine::AppendString(line, source);
    line += ",\"target\":";
    JsonLine::AppendString(line, target);
    line += ",\"size\":";
    AppendNumber(line, book.size);
    line += ",\"mtime\":";
    AppendIsoTime(line, book.mtimeMs);
    line += ",\"device\":";
    AppendNumber(line, book.device);
    if (!book.link.isNull()) {
        line += ",\"link\":";
        JsonLine::AppendString(line, book.link);
    }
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
    return QJsonObject{
        {QStringLiteral("rename"), RenameModeName(options.Rename)},
        {QStringLiteral("levels"), QJsonArray::fromStringList(FolderLevelNames(options))},
        {QStringLiteral("noFolders"), options.NoFolders},
        {QStringLiteral("asciiNames"), options.AsciiNames},
        {QStringLiteral("onClash"), ClashNamingName(options.OnClash)},
    };
}

std::function<void(const char*)>& StepHook()
{
    static std::function<void(const char*)> hook;
    return hook;
}

}  // namespace

void SetStepHookForTesting(std::function<void(const char* step)> hook)
{
    StepHook() = std::move(hook);
}

void AfterStep(const char* step)
{
    if (StepHook()) StepHook()(step);
}

bool DescribeSource(const QString& source, JournalBook& book)
{
    const QByteArray path = Native(source);
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) return false;
    // A link's own device is its folder's; a file's is too (a file is in its folder's file system).
    book.device = static_cast<qint64>(st.st_dev);
    if (S_ISLNK(st.st_mode)) {
        QByteArray text(st.st_size > 0 ? st.st_size + 1 : PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(path.constData(), text.data(), static_cast<size_t>(text.size()));
        if (length < 0) return false;
        text.truncate(length);
        book.link = FromNative(text);
        if (::stat(path.constData(), &st) != 0) return false;
    } else {
        book.link = QString();
    }
    book.size = st.st_size;
    book.mtimeMs = Milliseconds(st.st_mtim);
    return true;
}

QString JournalFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state)) state = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(state + QStringLiteral("/Varnok/journal"));
}

PassJournal::PassJournal(QString folder) : m_folder(std::move(folder)), m_workingDir(QDir::currentPath())
{}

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

QString PassJournal::Absolute(const QString& path) const
{
    // Undo may run from any folder: a relative path would lead elsewhere there.
    return path.startsWith(QLatin1Char('/')) ? path : m_workingDir + QLatin1Char('/') + path;
}

bool PassJournal::Open()
{
    if (m_writer.IsOpen()) return true;
    if (Failed()) return false;
    errno = 0;
    if (!QDir().mkpath(m_folder)) {
        m_error = Fault{Msg::FaultCreateJournalFolder, m_folder, errno ? errno : EACCES};
        return false;
    }
    ::chmod(Native(m_folder).constData(), 0700);
    // Names sort by time, so the newest pass is the last name; the process id keeps two passes
    // of the same millisecond apart.
    const QString stem = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) +
        QStringLiteral("-%1").arg(::getpid());
    const QJsonObject header{
        {QStringLiteral("type"), QLatin1String(journal::kPass)},
        {QStringLiteral("version"), journal::kVersion},
        {QStringLiteral("time"), Now()},
        {QStringLiteral("mode"), m_options.Move ? QStringLiteral("move") : QStringLiteral("copy")},
        {QStringLiteral("output"), Absolute(m_outputDir)},
        {QStringLiteral("options"), OptionsObject(m_options)},
    };
    if (!m_writer.Create(m_folder, stem, Line(header))) {
        m_error = m_writer.Error();
        return false;
    }
    return true;
}

bool PassJournal::Write(const QByteArray& lines)
{
    if (m_writer.Append(lines)) return true;
    if (m_error.IsEmpty()) m_error = m_writer.Error();
    return false;
}

int PassJournal::BeginBook(const JournalBook& book)
{
    // After a failed write the file may end in half a line: nothing more goes after it, so that
    // the journal stays readable up to the failure.
    if (Failed() || !Open()) return -1;
    // One buffer for the whole pass: a line per book costs no allocation once it has grown.
    m_line.resize(0);
    for (const QString& folder : std::as_const(m_pendingFolders)) AppendFolderLine(m_line, Absolute(folder));
    m_pendingFolders.clear();
    AppendBookLine(m_line, book, Absolute(book.source), Absolute(book.target));
    if (!Write(m_line)) return -1;
    return m_books++;
}

void PassJournal::RecordFolder(const QString& folder)
{
    if (Failed() || !Open()) return;
    m_line.resize(0);
    for (const QString& pending : std::as_const(m_pendingFolders)) AppendFolderLine(m_line, Absolute(pending));
    m_pendingFolders.clear();
    AppendFolderLine(m_line, Absolute(folder));
    Write(m_line);
}

void PassJournal::BookFailed(int book)
{
    if (book < 0 || Failed()) return;
    m_line.resize(0);
    m_line += "{\"book\":";
    AppendNumber(m_line, book);
    m_line += ",\"type\":\"failed\"}\n";
    Write(m_line);
}

void PassJournal::BookHash(int book, quint64 hash)
{
    if (book < 0 || Failed()) return;
    m_line.resize(0);
    m_line += "{\"book\":";
    AppendNumber(m_line, book);
    m_line += ",\"hash\":\"" + QByteArray::number(hash, 16).rightJustified(16, '0') + "\",\"type\":\"hash\"}\n";
    Write(m_line);
}

bool PassJournal::Sync()
{
    if (!m_writer.IsOpen()) return !Failed();
    if (!m_writer.Sync() && m_error.IsEmpty()) m_error = m_writer.Error();
    return !Failed();
}
