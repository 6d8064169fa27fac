#include "organize/journal/JournalFile.h"

#include "organize/journal/IdentityJson.h"

#include "organize/fs/NativePath.h"
#include "base/Messages.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void SetError(QString* error, const QString& text)
{
    if (error) *error = text;
}

qint64 Milliseconds(const QJsonValue& time)
{
    return QDateTime::fromString(time.toString(), Qt::ISODateWithMs).toMSecsSinceEpoch();
}

// A book number that names a book line before it, or -1.
int BookNumber(const QJsonObject& line, qsizetype books)
{
    const QJsonValue value = line.value(QStringLiteral("book"));
    if (!value.isDouble()) return -1;
    const qint64 number = value.toInteger(-1);
    return number >= 0 && number < books ? static_cast<int>(number) : -1;
}

}  // namespace

int PassRecord::Left() const
{
    if (undone) return 0;
    return static_cast<int>(std::count_if(books.begin(), books.end(),
                                          [](const JournalBook& book) { return !book.undo || !Settled(*book.undo); }));
}

bool PassRecord::PartlyUndone() const
{
    return !undone &&
        std::any_of(books.begin(), books.end(), [](const JournalBook& book) { return book.undo.has_value(); });
}

namespace {

// Builds a record from a journal's lines, one at a time, as they are read.
class JournalParser {
public:
    JournalParser(const QString& path, QString* error, bool english) : m_error(error), m_english(english)
    {
        m_record.path = path;
    }

    // Takes line number index (from 0) without its line break; false when the journal is not one.
    bool Line(const QByteArray& text, qsizetype index);
    // The record once every whole line was taken; wholeLines is the offset after the last one.
    std::optional<PassRecord> Finish(qint64 wholeLines, bool cutOff);
    // A journal that cannot be read as a whole: nullopt with what says why.
    std::optional<PassRecord> Fail(const QString& what)
    {
        SetError(m_error, QStringLiteral("%1: %2").arg(m_record.path, what));
        return std::nullopt;
    }
    bool Bad(qsizetype index, const QString& why)
    {
        Fail(QStringLiteral("%1: %2").arg(Message(Msg::FaultJournalLine, m_english, QString::number(index + 1)), why));
        return false;
    }
    bool English() const { return m_english; }

private:
    PassRecord m_record;
    QString* m_error;
    bool m_english;
    QList<JournalBook> m_books;  // every book line, failed ones too: numbers count them all
    QList<bool> m_failed;
};

bool JournalParser::Line(const QByteArray& text, qsizetype index)
{
    const bool english = m_english;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return Bad(index, Message(Msg::FaultNotJsonObject, english));
    const QJsonObject line = document.object();
    const QString type = line.value(QStringLiteral("type")).toString();
    if (index == 0) {
        if (type != QLatin1String(journal::kPass)) return Bad(index, Message(Msg::FaultNotPassJournal, english));
        m_record.version = line.value(QStringLiteral("version")).toInt(0);
        if (m_record.version < 1 || m_record.version > journal::kVersion)
            return Bad(index, Message(Msg::FaultJournalVersion, english, QString::number(m_record.version)));
        m_record.time = QDateTime::fromString(line.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
        m_record.move = line.value(QStringLiteral("mode")).toString() == QLatin1String("move");
        m_record.outputDir = line.value(QStringLiteral("output")).toString();
    } else if (type == QLatin1String(journal::kFolder)) {
        const QString folder = line.value(QStringLiteral("path")).toString();
        if (!folder.startsWith(QLatin1Char('/'))) return Bad(index, Message(Msg::FaultJournalRelativePath, english));
        m_record.folders << folder;
    } else if (type == QLatin1String(journal::kBook)) {
        JournalBook book;
        book.number = static_cast<int>(m_books.size());
        book.move = line.value(QStringLiteral("move")).toBool();
        book.source = line.value(QStringLiteral("source")).toString();
        book.target = line.value(QStringLiteral("target")).toString();
        book.size = line.value(QStringLiteral("size")).toInteger(-1);
        book.mtimeMs = Milliseconds(line.value(QStringLiteral("mtime")));
        book.device = line.value(QStringLiteral("device")).toInteger(-1);
        const QJsonObject edited = line.value(QStringLiteral("edited")).toObject();
        auto editedValue = [&](const char* key) -> std::optional<QString> {
            const QJsonValue value = edited.value(QLatin1String(key));
            return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
        };
        book.edited = MetaEdits{editedValue("title"), editedValue("author"), editedValue("language"),
                                editedValue("series")};
        const QJsonValue link = line.value(QStringLiteral("link"));
        if (link.isString()) book.link = link.toString();
        if (book.source.isEmpty() || book.target.isEmpty() || (link.isString() && book.link.isEmpty()))
            return Bad(index, Message(Msg::FaultBookWithoutPaths, english));
        // A relative path would be taken from whatever folder undo runs in.
        if (!book.source.startsWith(QLatin1Char('/')) || !book.target.startsWith(QLatin1Char('/')))
            return Bad(index, Message(Msg::FaultJournalRelativePath, english));
        m_books << book;
        m_failed << false;
    } else if (type == QLatin1String(journal::kFailed)) {
        const int number = BookNumber(line, m_books.size());
        if (number < 0) return Bad(index, Message(Msg::FaultJournalNoSuchBook, english));
        m_failed[number] = true;
    } else if (type == QLatin1String(journal::kWithdrawn)) {
        // Version 1: the latest book line of that target is the one withdrawn.
        const QString target = line.value(QStringLiteral("target")).toString();
        for (qsizetype b = m_books.size() - 1; b >= 0; --b) {
            if (m_books.at(b).target == target && !m_failed.at(b)) {
                m_failed[b] = true;
                break;
            }
        }
    } else if (type == QLatin1String(journal::kHash)) {
        const int number = BookNumber(line, m_books.size());
        bool ok = false;
        const QString hex = line.value(QStringLiteral("hash")).toString();
        const quint64 hash = hex.toULongLong(&ok, 16);
        if (number < 0 || !ok || hex.size() != 16) return Bad(index, Message(Msg::FaultJournalNoSuchBook, english));
        m_books[number].contentHash = hash;
    } else if (type == QLatin1String(journal::kUndo)) {
        const int number = BookNumber(line, m_books.size());
        const std::optional<UndoReason> reason = ReasonNamed(line.value(QStringLiteral("reason")).toString());
        if (number < 0 || !reason) return Bad(index, Message(Msg::FaultJournalNoSuchBook, english));
        m_books[number].undo = reason;
        // The latest undo line counts for this too: one without it says nothing of the source.
        m_books[number].leftAtSource = IdentityFromJson(line.value(QStringLiteral("left")));
    } else if (type == QLatin1String(journal::kUndone)) {
        m_record.undone = true;
    } else {
        return Bad(index, Message(Msg::FaultUnknownLineType, english, type));
    }
    return true;
}

std::optional<PassRecord> JournalParser::Finish(qint64 wholeLines, bool cutOff)
{
    m_record.wholeLines = wholeLines;
    m_record.cutOff = cutOff;
    if (wholeLines == 0) return Fail(Message(Msg::FaultJournalEmpty, m_english));
    for (qsizetype b = 0; b < m_books.size(); ++b)
        if (!m_failed.at(b)) m_record.books << m_books.at(b);
    return std::move(m_record);
}

JournalReadLimits& Limits()
{
    static JournalReadLimits limits;
    return limits;
}

}  // namespace

void SetJournalReadLimitsForTesting(const JournalReadLimits& limits)
{
    Limits() = limits;
}

JournalReadLimits CurrentJournalReadLimits()
{
    return Limits();
}

std::optional<PassRecord> ParseJournal(const QByteArray& content, const QString& path, QString* error, bool english)
{
    JournalParser parser(path, error, english);
    const qint64 wholeLines = content.lastIndexOf('\n') + 1;
    // After the last line break comes either nothing or a line the system did not finish.
    const bool cutOff = wholeLines < content.size();
    qsizetype index = 0;
    for (qsizetype at = 0; at < wholeLines; ++index) {
        const qsizetype end = content.indexOf('\n', at);
        if (end - at > Limits().lineBytes) {
            parser.Bad(index, Message(Msg::FaultJournalLineTooLong, english));
            return std::nullopt;
        }
        if (!parser.Line(QByteArray::fromRawData(content.constData() + at, end - at), index)) return std::nullopt;
        at = end + 1;
    }
    // The start of a line that was never finished is held to the same limit as a whole one.
    if (content.size() - wholeLines > Limits().lineBytes) {
        parser.Bad(index, Message(Msg::FaultJournalLineTooLong, english));
        return std::nullopt;
    }
    return parser.Finish(wholeLines, cutOff);
}

std::optional<PassRecord> ReadJournalFrom(int fd, const QString& path, QString* error, bool english)
{
    JournalParser parser(path, error, english);
    // A link to a device would be read for ever: a journal is a regular file, and it is read in
    // pieces, a line at a time, never whole.
    struct stat st;
    if (::fstat(fd, &st) != 0) return parser.Fail(qt_error_string(errno));
    if (!S_ISREG(st.st_mode)) return parser.Fail(Message(Msg::FaultJournalNotAFile, english));
    const JournalReadLimits limits = Limits();
    QByteArray line;  // the line being gathered
    QByteArray chunk(static_cast<qsizetype>(std::max<qint64>(limits.readBytes, 1)), Qt::Uninitialized);
    qint64 offset = 0;  // bytes read so far
    qint64 wholeLines = 0;
    qsizetype index = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, chunk.data(), static_cast<size_t>(chunk.size()), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return parser.Fail(qt_error_string(errno));
        if (n == 0) break;
        if (offset + n > limits.fileBytes)
            return parser.Fail(Message(Msg::FaultJournalTooLarge, english, QString::number(limits.fileBytes)));
        qsizetype at = 0;
        while (at < n) {
            const char* start = chunk.constData() + at;
            const char* end = static_cast<const char*>(std::memchr(start, '\n', static_cast<size_t>(n - at)));
            const qsizetype piece = end ? end - start : n - at;
            if (line.size() + piece > limits.lineBytes) {
                parser.Bad(index, Message(Msg::FaultJournalLineTooLong, english));
                return std::nullopt;
            }
            line.append(start, piece);
            at += piece;
            if (!end) break;
            ++at;  // the line break
            if (!parser.Line(line, index)) return std::nullopt;
            ++index;
            wholeLines = offset + at;
            line.resize(0);
        }
        offset += n;
    }
    // After the last line break comes either nothing or a line the system did not finish.
    return parser.Finish(wholeLines, !line.isEmpty());
}

std::optional<PassRecord> ReadJournal(const QString& path, QString* error, bool english)
{
    const int fd = ::open(Native(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        SetError(error, QStringLiteral("%1: %2").arg(path, qt_error_string(errno)));
        return std::nullopt;
    }
    std::optional<PassRecord> record = ReadJournalFrom(fd, path, error, english);
    ::close(fd);
    return record;
}

bool JournalInUse(const QString& path)
{
    const int fd = ::open(Native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // A shared lock is refused only while a pass or an undo holds the journal.
    int result;
    do result = ::flock(fd, LOCK_SH | LOCK_NB);
    while (result != 0 && errno == EINTR);
    const bool inUse = result != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return inUse;
}

namespace {

// The journals' names, newest first: a name begins with the time of its pass.
QStringList NamesNewestFirst(const QString& folder)
{
    QStringList names = QDir(folder).entryList({QStringLiteral("*.jsonl")}, QDir::Files, QDir::Name);
    std::reverse(names.begin(), names.end());
    return names;
}

}  // namespace

QList<JournalListing> ListJournals(const QString& folder, bool english)
{
    QList<JournalListing> listings;
    for (const QString& name : NamesNewestFirst(folder)) {
        JournalListing listing;
        listing.path = folder + QLatin1Char('/') + name;
        listing.record = ReadJournal(listing.path, &listing.error, english);
        listing.inUse = JournalInUse(listing.path);
        listings << listing;
    }
    return listings;
}

std::optional<PassRecord> LastUndoablePass(const QString& folder, QStringList* passedOver, bool english)
{
    if (passedOver) passedOver->clear();
    // Read from the newest until one can be undone. One damaged journal must not keep every
    // older pass from being taken back; it is named to the caller instead.
    for (const QString& name : NamesNewestFirst(folder)) {
        QString error;
        std::optional<PassRecord> record = ReadJournal(folder + QLatin1Char('/') + name, &error, english);
        if (!record) {
            if (passedOver) passedOver->append(error);
            continue;
        }
        if (!record->undone) return record;
    }
    return std::nullopt;
}
