#include "organize/JournalFile.h"

#include "settings/Messages.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

void SetError(QString* error, const QString& text)
{
    if (error) *error = text;
}

}  // namespace

std::optional<PassRecord> ReadJournal(const QString& path, QString* error, bool english)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        SetError(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    const QByteArray content = file.readAll();
    PassRecord record;
    record.path = path;
    QList<QByteArray> lines = content.split('\n');
    // After the last line break comes either nothing or a line the system did not finish.
    record.cutOff = !lines.last().isEmpty();
    lines.removeLast();

    auto bad = [&](qsizetype index, const QString& why) {
        SetError(error, QStringLiteral("%1: %2: %3")
                            .arg(path, Message(Msg::FaultJournalLine, english, QString::number(index + 1)), why));
        return std::nullopt;
    };
    QStringList withdrawn;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(lines.at(i), &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject())
            return bad(i, Message(Msg::FaultNotJsonObject, english));
        const QJsonObject line = document.object();
        const QString type = line.value(QStringLiteral("type")).toString();
        if (i == 0) {
            if (type != QLatin1String("pass")) return bad(i, Message(Msg::FaultNotPassJournal, english));
            record.time = QDateTime::fromString(line.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
            record.move = line.value(QStringLiteral("mode")).toString() == QLatin1String("move");
            record.outputDir = line.value(QStringLiteral("output")).toString();
        } else if (type == QLatin1String("folder")) {
            record.folders << line.value(QStringLiteral("path")).toString();
        } else if (type == QLatin1String("book")) {
            JournalBook book;
            book.move = line.value(QStringLiteral("move")).toBool();
            book.source = line.value(QStringLiteral("source")).toString();
            book.target = line.value(QStringLiteral("target")).toString();
            book.size = line.value(QStringLiteral("size")).toInteger(-1);
            book.mtimeMs = QDateTime::fromString(line.value(QStringLiteral("mtime")).toString(), Qt::ISODateWithMs)
                               .toMSecsSinceEpoch();
            const QJsonObject edited = line.value(QStringLiteral("edited")).toObject();
            auto editedValue = [&](const char* key) -> std::optional<QString> {
                const QJsonValue value = edited.value(QLatin1String(key));
                return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
            };
            book.edited = MetaEdits{editedValue("title"), editedValue("author"), editedValue("language"),
                                    editedValue("series")};
            if (book.source.isEmpty() || book.target.isEmpty()) return bad(i, Message(Msg::FaultBookWithoutPaths, english));
            record.books << book;
        } else if (type == QLatin1String("withdrawn")) {
            withdrawn << line.value(QStringLiteral("target")).toString();
        } else if (type == QLatin1String("undone")) {
            record.undone = true;
        } else {
            return bad(i, Message(Msg::FaultUnknownLineType, english, type));
        }
    }
    if (lines.isEmpty()) {
        SetError(error, QStringLiteral("%1: %2").arg(path, Message(Msg::FaultNotPassJournal, english)));
        return std::nullopt;
    }
    for (const QString& target : std::as_const(withdrawn)) {
        // The latest book line of that target is the one withdrawn.
        for (qsizetype i = record.books.size() - 1; i >= 0; --i) {
            if (record.books.at(i).target == target) {
                record.books.removeAt(i);
                break;
            }
        }
    }
    return record;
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

QList<PassRecord> ListJournals(const QString& folder)
{
    const QStringList names = NamesNewestFirst(folder);
    QList<PassRecord> records;
    for (const QString& name : names) {
        if (std::optional<PassRecord> record = ReadJournal(folder + QLatin1Char('/') + name)) records << *record;
    }
    // The names sort by time already; the header's time decides between equal names' peers.
    std::stable_sort(records.begin(), records.end(),
                     [](const PassRecord& a, const PassRecord& b) { return a.time > b.time; });
    return records;
}

std::optional<PassRecord> LastUndoablePass(const QString& folder)
{
    // Read from the newest until one can be undone, rather than every journal ever written.
    for (const QString& name : NamesNewestFirst(folder)) {
        std::optional<PassRecord> record = ReadJournal(folder + QLatin1Char('/') + name);
        if (record && !record->undone) return record;
    }
    return std::nullopt;
}

bool MarkUndone(const QString& path, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        SetError(error, QStringLiteral("%1: %2").arg(path, SystemReason(errno)));
        return false;
    }
    auto fail = [&](int code) {
        SetError(error, QStringLiteral("%1: %2").arg(path, SystemReason(code)));
        ::close(fd);
        return false;
    };
    // Drop a cut-off last line, so that the undone line stands on a line of its own.
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) return fail(EIO);
    const QByteArray content = file.readAll();
    file.close();
    const qsizetype end = content.lastIndexOf('\n') + 1;
    if (end < content.size() && ::ftruncate(fd, end) != 0) return fail(errno);
    const QByteArray line = QJsonDocument(QJsonObject{{QStringLiteral("type"), QStringLiteral("undone")},
                                                      {QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}})
                                .toJson(QJsonDocument::Compact) + '\n';
    if (::pwrite(fd, line.constData(), static_cast<size_t>(line.size()), end) != line.size()) return fail(errno ? errno : EIO);
    if (::fdatasync(fd) != 0) return fail(errno);
    ::close(fd);
    return true;
}
