/*
 * Parses pass journals, which are files of one JSON object per line, into PassRecord values, and
 * lists them in a folder along with their lock state. ParseJournal requires the first line to be a
 * pass header of a known version, then applies each later line in order. Folder and book lines add
 * entries, while failed, withdrawn and undo lines change books already read, which is why a book's
 * number counts every book line. ReadJournal parses one file, ListJournals and LastUndoablePass
 * walk a folder newest first, and JournalInUse tests the flock that a pass or undo holds.
 */
#include "organize/JournalFile.h"

#include "organize/NativePath.h"
#include "settings/Messages.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// A null error pointer means the caller does not want the message.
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
    // Only books read before this line can be named: after three book lines, numbers 0 to 2 are
    // valid and 3 gives -1, and a value that is not a number also gives -1.
    const QJsonValue value = line.value(QStringLiteral("book"));
    if (!value.isDouble()) return -1;
    const qint64 number = value.toInteger(-1);
    return number >= 0 && number < books ? static_cast<int>(number) : -1;
}

}  // namespace

int PassRecord::Left() const
{
    // An undone pass has nothing left; otherwise a book counts until an undo reason recorded for
    // it is Settled.
    if (undone) return 0;
    return static_cast<int>(std::count_if(books.begin(), books.end(),
                                          [](const JournalBook& book) { return !book.undo || !Settled(*book.undo); }));
}

bool PassRecord::PartlyUndone() const
{
    // True when some book has an undo line but the pass as a whole has not been undone.
    return !undone && std::any_of(books.begin(), books.end(), [](const JournalBook& book) { return book.undo.has_value(); });
}

std::optional<PassRecord> ParseJournal(const QByteArray& content, const QString& path, QString* error, bool english)
{
    PassRecord record;
    record.path = path;
    // wholeLines counts the bytes up to and including the last line break. Example: 5 bytes whose
    // last break is at index 3 give wholeLines 4 and cutOff true, and the unfinished fifth byte is
    // ignored.
    record.wholeLines = content.lastIndexOf('\n') + 1;
    // After the last line break comes either nothing or a line the system did not finish.
    record.cutOff = record.wholeLines < content.size();
    // No line break at all means there is no complete line, even when the file holds bytes.
    if (record.wholeLines == 0) {
        SetError(error, QStringLiteral("%1: %2").arg(path, Message(Msg::FaultJournalEmpty, english)));
        return std::nullopt;
    }
    // The final line break is left out before splitting, so no empty line follows the last whole
    // one.
    const QList<QByteArray> lines = content.left(record.wholeLines - 1).split('\n');

    // Reports the line as a 1-based number and aborts the whole parse, so a single bad line
    // rejects the journal.
    auto bad = [&](qsizetype index, const QString& why) {
        SetError(error, QStringLiteral("%1: %2: %3")
                            .arg(path, Message(Msg::FaultJournalLine, english, QString::number(index + 1)), why));
        return std::nullopt;
    };
    QList<JournalBook> books;  // every book line, failed ones too: numbers count them all
    QList<bool> failed;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(lines.at(i), &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject())
            return bad(i, Message(Msg::FaultNotJsonObject, english));
        const QJsonObject line = document.object();
        const QString type = line.value(QStringLiteral("type")).toString();
        // The pass header must come first, and its version must lie between 1 and
        // journal::kVersion; a missing version reads as 0 and is refused.
        if (i == 0) {
            if (type != QLatin1String(journal::kPass)) return bad(i, Message(Msg::FaultNotPassJournal, english));
            record.version = line.value(QStringLiteral("version")).toInt(0);
            if (record.version < 1 || record.version > journal::kVersion)
                return bad(i, Message(Msg::FaultJournalVersion, english, QString::number(record.version)));
            record.time = QDateTime::fromString(line.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
            record.move = line.value(QStringLiteral("mode")).toString() == QLatin1String("move");
            record.outputDir = line.value(QStringLiteral("output")).toString();
        } else if (type == QLatin1String(journal::kFolder)) {
            const QString folder = line.value(QStringLiteral("path")).toString();
            if (!folder.startsWith(QLatin1Char('/'))) return bad(i, Message(Msg::FaultJournalRelativePath, english));
            record.folders << folder;
        } else if (type == QLatin1String(journal::kBook)) {
            JournalBook book;
            // The number is taken before failed books are dropped, so it stays the book's position
            // among all book lines and matches later references to it.
            book.number = static_cast<int>(books.size());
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
            // The source and target are always required, and a link given as a string must not be
            // empty.
            if (book.source.isEmpty() || book.target.isEmpty() || (link.isString() && book.link.isEmpty()))
                return bad(i, Message(Msg::FaultBookWithoutPaths, english));
            // A relative path would be taken from whatever folder undo runs in.
            if (!book.source.startsWith(QLatin1Char('/')) || !book.target.startsWith(QLatin1Char('/')))
                return bad(i, Message(Msg::FaultJournalRelativePath, english));
            books << book;
            failed << false;
        } else if (type == QLatin1String(journal::kFailed)) {
            const int number = BookNumber(line, books.size());
            if (number < 0) return bad(i, Message(Msg::FaultJournalNoSuchBook, english));
            failed[number] = true;
        } else if (type == QLatin1String(journal::kWithdrawn)) {
            // Version 1: the latest book line of that target is the one withdrawn.
            const QString target = line.value(QStringLiteral("target")).toString();
            // Marks the newest book with that target that is not already failed; when none
            // matches, the line changes nothing.
            for (qsizetype b = books.size() - 1; b >= 0; --b) {
                if (books.at(b).target == target && !failed.at(b)) {
                    failed[b] = true;
                    break;
                }
            }
        } else if (type == QLatin1String(journal::kUndo)) {
            const int number = BookNumber(line, books.size());
            const std::optional<UndoReason> reason = ReasonNamed(line.value(QStringLiteral("reason")).toString());
            if (number < 0 || !reason) return bad(i, Message(Msg::FaultJournalNoSuchBook, english));
            // A later undo line for the same book replaces the earlier reason.
            books[number].undo = reason;
        } else if (type == QLatin1String(journal::kUndone)) {
            record.undone = true;
        } else {
            return bad(i, Message(Msg::FaultUnknownLineType, english, type));
        }
    }
    // Failed and withdrawn books are removed only here, after every line is read, so that
    // references by number stay valid during the loop.
    for (qsizetype b = 0; b < books.size(); ++b)
        if (!failed.at(b)) record.books << books.at(b);
    return record;
}

std::optional<PassRecord> ReadJournal(const QString& path, QString* error, bool english)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        SetError(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    return ParseJournal(file.readAll(), path, error, english);
}

bool JournalInUse(const QString& path)
{
    // A journal that cannot be opened is reported as not in use.
    const int fd = ::open(Native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // A shared lock is refused only while a pass or an undo holds the journal.
    int result;
    do result = ::flock(fd, LOCK_SH | LOCK_NB);
    while (result != 0 && errno == EINTR);
    // Only EWOULDBLOCK means another holder; any other failure counts as not in use, and a lock
    // that was granted is released by the close.
    const bool inUse = result != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return inUse;
}

namespace {

// The journals' names, newest first: a name begins with the time of its pass.
QStringList NamesNewestFirst(const QString& folder)
{
    // The names are sorted ascending and then reversed, which gives newest first only while each
    // name starts with a time that sorts as text.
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
        // Each listing keeps its read error beside the in-use flag, so damaged journals still
        // appear in the list.
        listing.inUse = JournalInUse(listing.path);
        listings << listing;
    }
    return listings;
}

std::optional<PassRecord> LastUndoablePass(const QString& folder, QString* error, bool english)
{
    // The error is cleared first, so a nullopt with an empty error means no pass can be undone,
    // not that reading failed.
    SetError(error, QString());
    // Read from the newest until one can be undone; one that cannot be read stops the search,
    // so that a damaged journal is never passed over in silence.
    for (const QString& name : NamesNewestFirst(folder)) {
        std::optional<PassRecord> record = ReadJournal(folder + QLatin1Char('/') + name, error, english);
        if (!record) return std::nullopt;
        // A partly undone pass is still returned, because only a whole-pass undone line makes the
        // search skip a journal.
        if (!record->undone) return record;
    }
    return std::nullopt;
}
