#include "organize/undo/PassUndo.h"

#include "organize/undo/InterruptedPasses.h"
#include "organize/journal/IdentityJson.h"
#include "organize/journal/JournalWriter.h"
#include "organize/fs/NativePath.h"
#include "organize/fs/TemporaryFiles.h"
#include "base/JsonLine.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ReasonText {
    UndoReason reason;
    const char16_t* hungarian;
    const char16_t* english;
    const char16_t* hungarianDry;  // what would happen
    const char16_t* englishDry;
};

constexpr ReasonText kTexts[] = {
    {UndoReason::MovedBack, u"visszakerült a helyére", u"moved back", u"visszakerülne a helyére",
     u"would be moved back"},
    {UndoReason::CopyDeleted, u"a másolat törölve", u"copy deleted", u"a másolat törlődne",
     u"the copy would be deleted"},
    {UndoReason::CopyGone, u"a másolat már nincs meg", u"the copy is gone already", u"a másolat már nincs meg",
     u"the copy is gone already"},
    {UndoReason::AlreadyBack, u"már a helyén van", u"at its source already", u"már a helyén van",
     u"at its source already"},
    {UndoReason::LinkBack, u"a hivatkozás visszakerült, a másolat törölve", u"the link is back, the copy deleted",
     u"a hivatkozás visszakerülne, a másolat törlődne", u"the link would be put back and the copy deleted"},
    {UndoReason::TakenBackEarlier, u"egy korábbi visszavonás már visszavette", u"taken back by an earlier undo",
     u"egy korábbi visszavonás már visszavette", u"taken back by an earlier undo"},
    {UndoReason::SourceTaken, u"maradt: a forrás helyén már más van", u"kept: the source path is taken",
     u"maradna: a forrás helyén már más van", u"would stay: the source path is taken"},
    {UndoReason::CopyChanged, u"maradt: a másolat eltér a forrásától", u"kept: the copy differs from its source",
     u"maradna: a másolat eltér a forrásától", u"would stay: the copy differs from its source"},
    {UndoReason::BookChanged, u"maradt: a gyűjteményben már nem az a könyv van, amelyet a rendezés odatett",
     u"kept: the book in the collection is not the one the pass filed",
     u"maradna: a gyűjteményben már nem az a könyv van, amelyet a rendezés odatett",
     u"would stay: the book in the collection is not the one the pass filed"},
    {UndoReason::SameFile, u"maradt: a forrás magára a másolatra mutat", u"kept: the source leads to the copy itself",
     u"maradna: a forrás magára a másolatra mutat", u"would stay: the source leads to the copy itself"},
    {UndoReason::LinkTargetChanged, u"maradt: a hivatkozott fájl eltér a másolattól",
     u"kept: the file the link leads to differs from the copy", u"maradna: a hivatkozott fájl eltér a másolattól",
     u"would stay: the file the link leads to differs from the copy"},
    {UndoReason::SourceGone, u"maradt: a forrása már nincs meg", u"kept: its source is gone",
     u"maradna: a forrása már nincs meg", u"would stay: its source is gone"},
    {UndoReason::DriveMissing, u"maradt: a forrásmappa meghajtója nincs csatlakoztatva",
     u"kept: the source folder's drive is not there", u"maradna: a forrásmappa meghajtója nincs csatlakoztatva",
     u"would stay: the source folder's drive is not there"},
    {UndoReason::NotInCollection, u"már nincs a gyűjteményben", u"not in the collection any more",
     u"már nincs a gyűjteményben", u"not in the collection any more"},
    {UndoReason::SystemError, u"nem sikerült visszavonni", u"could not be taken back", u"nem vonható vissza",
     u"cannot be taken back"},
};

QByteArray UndoLine(const JournalBook& book, UndoReason reason)
{
    QByteArray line = "{\"book\":" + QByteArray::number(book.number);
    // What a book taken back is like at its source, for whoever watches that folder: a watch
    // would otherwise take the book as a new arrival and file it again.
    struct stat st;
    if (OutcomeOf(reason) == UndoOutcome::TakenBack && ::stat(Native(book.source).constData(), &st) == 0 &&
        S_ISREG(st.st_mode))
        line += ",\"left\":" + IdentityJson(FileIdentity::Of(st));
    line += ",\"reason\":";
    JsonLine::AppendString(line, QString::fromLatin1(ReasonName(reason)));
    return line + ",\"type\":\"undo\"}\n";
}

QByteArray UndoneLine()
{
    QByteArray line = "{\"time\":";
    JsonLine::AppendString(line, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    return line + ",\"type\":\"undone\"}\n";
}

}  // namespace

QString UndoStatusText(UndoReason reason, bool english, bool dryRun)
{
    for (const ReasonText& text : kTexts) {
        if (text.reason != reason) continue;
        if (dryRun) return QString::fromUtf16(english ? text.englishDry : text.hungarianDry);
        return QString::fromUtf16(english ? text.english : text.hungarian);
    }
    return {};
}

int PassUndo::RemoveFolders(const QStringList& folders) const
{
    // Deepest first: a folder's subfolders are longer paths than the folder itself.
    QStringList deepestFirst = folders;
    std::stable_sort(deepestFirst.begin(), deepestFirst.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    int removed = 0;
    for (const QString& folder : std::as_const(deepestFirst)) {
        // What a kill of the pass left there is no content; rmdir then removes only an empty
        // folder, and never follows a link.
        ClearLeftovers(Native(folder));
        if (::rmdir(Native(folder).constData()) == 0) ++removed;
    }
    return removed;
}

namespace {

// The book a cut-off last line names, when its source and target are whole in it and a file
// stands at that target which no other book of the record accounts for.
std::optional<JournalBook> CutBook(int fd, const PassRecord& record)
{
    QByteArray cut(static_cast<qsizetype>(std::min<qint64>(CurrentJournalReadLimits().lineBytes, 64 * 1024)),
                   Qt::Uninitialized);
    const ssize_t n = ::pread(fd, cut.data(), static_cast<size_t>(cut.size()), record.wholeLines);
    if (n <= 0) return std::nullopt;
    cut.truncate(n);
    // The values of two keys, each a whole JSON string within the part that was written.
    auto value = [&](const char* key) -> QString {
        static const QRegularExpression string(QStringLiteral("\"(source|target)\":(\"(?:[^\"\\\\]|\\\\.)*\")"));
        for (auto it = string.globalMatch(QString::fromUtf8(cut)); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            if (match.captured(1) != QLatin1String(key)) continue;
            const QJsonDocument wrapped = QJsonDocument::fromJson(
                QStringLiteral("[%1]").arg(match.captured(2)).toUtf8());
            return wrapped.isArray() ? wrapped.array().at(0).toString() : QString();
        }
        return {};
    };
    JournalBook book;
    book.move = cut.contains("\"move\":true");
    book.source = value("source");
    book.target = value("target");
    if (!cut.contains("\"type\":\"book\"") || !book.source.startsWith(QLatin1Char('/')) ||
        !book.target.startsWith(QLatin1Char('/')))
        return std::nullopt;
    for (const JournalBook& other : record.books)
        if (other.target == book.target) return std::nullopt;
    struct stat st;
    if (::lstat(Native(book.target).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        return std::nullopt;
    return book;
}

}  // namespace

UndoSummary PassUndo::Run(const std::function<void(const UndoRow&)>& rowDone)
{
    m_rows.clear();
    UndoSummary summary;
    auto stop = [&](UndoSummary::Stop why, const QString& error) {
        summary.stopped = why;
        summary.error = error;
        return summary;
    };

    // Even a dry run holds the lock: a journal whose pass still writes is not the whole story.
    JournalWriter writer;
    bool undoRunning = false;
    switch (writer.Open(m_path, m_wait, &undoRunning)) {
    case JournalWriter::Opened::Locked: break;
    case JournalWriter::Opened::Busy:
        return stop(UndoSummary::Stop::Running,
                    Message(undoRunning ? Msg::UndoStillRunning : Msg::PassStillRunning, m_english));
    case JournalWriter::Opened::Failed:
        return stop(UndoSummary::Stop::Unreadable, FaultText(writer.Error(), m_english));
    }
    QString error;
    const std::optional<PassRecord> read = ReadJournalFrom(writer.Descriptor(), m_path, &error, m_english);
    if (!read) return stop(UndoSummary::Stop::Unreadable, error);
    const PassRecord* record = &*read;
    std::optional<PassRecord> mended;
    if (record->cutOff) {
        // The line a crash cut off recorded a book whose transfer never began: it goes, so that
        // what this undo appends stands on lines of its own. Should the book it names be in the
        // collection all the same, the line is written whole again, so that the journal keeps the
        // only record of it.
        summary.cutOff = true;
        const std::optional<JournalBook> cut = CutBook(writer.Descriptor(), *record);
        if (cut) summary.cutBook = cut->target;
        if (!m_dryRun) {
            if (!writer.Truncate(record->wholeLines))
                return stop(UndoSummary::Stop::Unreadable, FaultText(writer.Error(), m_english));
            if (cut) {
                QJsonObject line{{QStringLiteral("type"), QLatin1String(journal::kBook)},
                                 {QStringLiteral("move"), cut->move},
                                 {QStringLiteral("source"), cut->source},
                                 {QStringLiteral("target"), cut->target}};
                if (!writer.Append(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n'))
                    return stop(UndoSummary::Stop::Unreadable, FaultText(writer.Error(), m_english));
                mended = ReadJournalFrom(writer.Descriptor(), m_path, &error, m_english);
                if (!mended) return stop(UndoSummary::Stop::Unreadable, error);
                record = &*mended;
            }
        }
    }
    if (record->undone) return stop(UndoSummary::Stop::Undone, {});

    for (const JournalBook& book : record->books) {
        UndoRow row;
        if (book.undo && Settled(*book.undo)) {
            // Done with by an earlier undo: told, not touched.
            row.book = book;
            row.reason = OutcomeOf(*book.undo) == UndoOutcome::TakenBack ? UndoReason::TakenBackEarlier : *book.undo;
            row.outcome = OutcomeOf(row.reason);
        } else {
            // A pass killed while it held the book's name with a reservation left that behind:
            // it is no book, and the book is still at its source. An undo killed as it moved the
            // book back leaves one at the source's place, which is the book's to take again.
            if (!m_dryRun) {
                ClearStaleReservation(Native(book.target));
                ClearStaleReservation(Native(book.source));
                // The one book a kill can have cut short as it took its name (see InterruptedPasses.h).
                if (&book == &record->books.last()) ClearInterruptedReservation(book, record->time.toMSecsSinceEpoch());
            }
            row = UndoBook(book, m_dryRun);
            if (!m_dryRun) {
                writer.Append(UndoLine(book, row.reason));
                AfterStep("undo recorded");
            }
        }
        ++summary.reasons[row.reason];
        switch (row.outcome) {
        case UndoOutcome::TakenBack: ++summary.takenBack; break;
        case UndoOutcome::Kept: ++summary.kept; break;
        case UndoOutcome::Failed: ++summary.failed; break;
        }
        if (!Settled(row.reason)) ++summary.left;
        m_rows << row;
        if (rowDone) rowDone(row);
    }
    if (m_dryRun) return summary;
    summary.foldersRemoved = RemoveFolders(record->folders);
    if (summary.left == 0) writer.Append(UndoneLine());
    writer.Sync();
    if (writer.Failed()) summary.error = FaultText(writer.Error(), m_english);
    return summary;
}
