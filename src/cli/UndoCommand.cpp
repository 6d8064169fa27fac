// varnok-cli undo: takes a pass back from its journal, or lists the journals.

#include "Commands.h"
#include "run/Console.h"

#include "organize/journal/JournalFile.h"
#include "organize/journal/JournalFormat.h"
#include "organize/undo/PassUndo.h"
#include "base/JsonLine.h"
#include "base/Messages.h"

#include <QFileInfo>

#include <unistd.h>

namespace {

// Renders a journal time in the machine's local zone as "yyyy-MM-dd HH:mm:ss" for the
// tab-separated listing only; the JSON listing writes ISO time with milliseconds instead.
QString LocalTime(const QDateTime& time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// One Execute serves two modes: with --list it prints one line per journal and returns; otherwise
// it picks one journal, either the one named or the latest undoable one, and runs PassUndo on it.
// PassUndo's rows are printed through a callback as TSV or JSON on stdout.
class UndoCommand : public Command {
public:
    QString Name() const override { return QStringLiteral("undo"); }
    QString Summary() const override { return Text(Msg::CliUndoSummary); }
    QString Synopsis() const override { return Text(Msg::CliUndoSynopsis); }
    QString Description() const override { return Text(Msg::CliUndoDescription); }
    QString Epilogue() const override { return Text(Msg::CliUndoEpilogue); }
    QList<QCommandLineOption> Options() const override
    {
        return {
            QCommandLineOption(QStringLiteral("dry-run"), Text(Msg::CliUndoDryRunOption)),
            QCommandLineOption(QStringLiteral("json"), Text(Msg::CliUndoJsonOption)),
            QCommandLineOption(QStringLiteral("wait"), Text(Msg::CliUndoWaitOption)),
            QCommandLineOption(QStringLiteral("list"), Text(Msg::CliUndoListOption)),
        };
    }

protected:
    // The argument count is checked before --list, so "undo --list a b" gets the one-journal
    // message rather than the list-specific one.
    int Execute(const QCommandLineParser& parser) override
    {
        const bool json = parser.isSet(QStringLiteral("json"));
        const QStringList args = parser.positionalArguments();
        if (args.size() > 1) return UsageError(Text(Msg::CliUndoOneJournal));
        if (parser.isSet(QStringLiteral("list"))) {
            // --list refuses a journal argument and --dry-run; only this pair is checked here, and
            // --json picks the output format.
            if (!args.isEmpty() || parser.isSet(QStringLiteral("dry-run")))
                return UsageError(Text(Msg::CliUndoListTakesOnlyJson));
            return List(json);
        }

        // english is read once and passed to every message helper and to PassUndo, so statuses,
        // faults and journal errors all come out in the same language.
        const bool english = EnglishMessages();
        const bool dryRun = parser.isSet(QStringLiteral("dry-run"));
        QString journal;
        if (args.isEmpty()) {
            QStringList passedOver;
            // With no journal named, the latest undoable pass is looked up in the journal folder.
            // Journals skipped along the way collect in passedOver and are each reported, even
            // when a pass is found after them.
            const std::optional<PassRecord> record = LastUndoablePass(JournalFolder(), &passedOver, english);
            // A journal that cannot be read is passed over for an older one, and named.
            for (const QString& error : std::as_const(passedOver))
                Complain(Message(Msg::JournalPassedOver, english, error));
            // Nothing qualified: the command fails before any journal is opened for undo.
            if (!record) {
                Complain(Text(Msg::CliUndoNoPass));
                return kFailure;
            }
            journal = record->path;
        } else {
            // Resolve decides whether a bare name means a file in the journal folder or a path
            // relative to the working folder.
            journal = Resolve(args.first());
        }

        // The dry-run, language and wait settings must be set before Run, which does the work and
        // reports rows through the callback passed to it.
        PassUndo undo(journal);
        undo.SetDryRun(dryRun);
        undo.SetEnglish(english);
        undo.SetWait(parser.isSet(QStringLiteral("wait")));
        // In JSON, each row is an object with source, target, move, a numeric outcome, a reason
        // name and the localised status. In TSV the columns are outcome code, status, target and
        // source, with control characters escaped so a tab or newline in a path cannot split a
        // row.
        const UndoSummary summary = undo.Run([&](const UndoRow& row) {
            const QString status = UndoStatusText(row.reason, english, dryRun);
            if (json) {
                JsonLine line;
                line.AddString("source", row.book.source);
                line.AddString("target", row.book.target);
                line.AddJson("move", row.book.move ? "true" : "false");
                line.AddNumber("outcome", UndoOutcomeCode(row.outcome));
                line.AddString("reason", QString::fromLatin1(ReasonName(row.reason)));
                line.AddString("status", status);
                PrintOutUtf8(line.Line());
            } else {
                PrintOut(
                    QStringLiteral("%1\t%2\t%3\t%4\n")
                        .arg(UndoOutcomeCode(row.outcome))
                        .arg(EscapeControls(status), EscapeControls(row.book.target), EscapeControls(row.book.source)));
            }
            // A row's fault detail goes to stderr, keyed by the target path, so stdout stays at
            // one line per row.
            if (!row.detail.IsEmpty())
                Complain(QStringLiteral("%1: %2").arg(row.book.target, FaultText(row.detail, english)));
        });
        // Each stop ends with kFailure before any summary is printed. Running prints summary.error
        // followed by the journal path, Unreadable prints the error alone, and Undone says the
        // journal was taken back already.
        switch (summary.stopped) {
        case UndoSummary::Stop::None: break;
        case UndoSummary::Stop::Running:
            Complain(QStringLiteral("%1: %2").arg(summary.error, journal));
            return kFailure;
        case UndoSummary::Stop::Unreadable: Complain(summary.error); return kFailure;
        case UndoSummary::Stop::Undone: Complain(Text(Msg::CliUndoDoneAlready).arg(journal)); return kFailure;
        }
        // A journal with a cut line gets one of two warnings: CliUndoCutLineKept, naming the book,
        // when cutBook is set; otherwise, when cutOff is set, CliUndoCutLineDropped, naming only
        // the journal.
        if (!summary.cutBook.isEmpty())
            Complain(Text(Msg::CliUndoCutLineKept).arg(EscapeControls(summary.cutBook), journal));
        else if (summary.cutOff)
            Complain(Text(Msg::CliUndoCutLineDropped).arg(journal));
        // Every stop has returned by this point, so a non-empty error here is reported as the
        // journal not being writable.
        if (!summary.error.isEmpty()) Complain(Text(Msg::CliUndoCannotWriteJournal).arg(summary.error));
        // The closing summary is only for a person: it is skipped under --json and whenever stderr
        // is not a terminal. The dry-run form leaves out the left and foldersRemoved counts.
        if (!json && ::isatty(STDERR_FILENO) == 1) {
            if (dryRun)
                PrintErr(Text(Msg::CliUndoDryRunFinished)
                             .arg(Message(Msg::Ready, english))
                             .arg(summary.takenBack)
                             .arg(summary.kept)
                             .arg(summary.failed));
            else
                PrintErr(Text(Msg::CliUndoFinished)
                             .arg(Message(Msg::Ready, english))
                             .arg(summary.takenBack)
                             .arg(summary.kept)
                             .arg(summary.failed)
                             .arg(summary.left)
                             .arg(summary.foldersRemoved));
        }
        // The exit is kSuccess only when AllTakenBack() holds and no journal line was cut off; a
        // dry run is judged by the same test.
        return summary.AllTakenBack() && !summary.cutOff ? kSuccess : kFailure;
    }

private:
    // A journal named without a folder is looked for in the journal folder.
    static QString Resolve(const QString& journal)
    {
        // A bare name that does not exist in the working folder, such as "pass.jsonl", becomes
        // JournalFolder()/pass.jsonl without checking that it exists there. A name containing "/",
        // or one that exists locally, is made absolute instead.
        if (!journal.contains(QLatin1Char('/')) && !QFileInfo::exists(journal))
            return JournalFolder() + QLatin1Char('/') + journal;
        return QFileInfo(journal).absoluteFilePath();
    }

    // Called only from List after unreadable journals have been printed and skipped, so record is
    // dereferenced without a check. inUse wins over whatever state the record holds.
    static QString State(const JournalListing& listing)
    {
        if (listing.inUse) return Text(Msg::CliJournalRunning);
        const PassRecord& record = *listing.record;
        if (record.undone) return Text(Msg::CliJournalUndone);
        if (record.PartlyUndone()) return Text(Msg::CliJournalPartlyUndone).arg(record.Left());
        return Text(Msg::CliJournalCanBeUndone);
    }

    // Fixed English state names for JSON, so scripts need not depend on the language. "unreadable"
    // is tested first because record may be empty; "running" then wins over the record's own
    // state.
    static const char* StateName(const JournalListing& listing)
    {
        if (!listing.record) return "unreadable";
        if (listing.inUse) return "running";
        if (listing.record->undone) return "undone";
        return listing.record->PartlyUndone() ? "partly-undone" : "can-be-undone";
    }

    // An empty journal folder gives a complaint on stderr but still exits with kSuccess. TSV
    // columns are time, mode, book count, output folder, state and path.
    int List(bool json) const
    {
        const QList<JournalListing> listings = ListJournals(JournalFolder(), EnglishMessages());
        if (listings.isEmpty()) Complain(Text(Msg::CliUndoNoJournals));
        for (const JournalListing& listing : listings) {
            const std::optional<PassRecord>& record = listing.record;
            if (json) {
                JsonLine line;
                line.AddString("journal", listing.path);
                line.AddString("state", QString::fromLatin1(StateName(listing)));
                if (record) {
                    // "left" is record->Left() as given; "books" counts every book recorded in the
                    // journal.
                    line.AddString("time", record->time.toString(Qt::ISODateWithMs));
                    line.AddString("mode", record->move ? QStringLiteral("move") : QStringLiteral("copy"));
                    line.AddNumber("books", record->books.size());
                    line.AddNumber("left", record->Left());
                    line.AddString("output", record->outputDir);
                    line.AddJson("undone", record->undone ? "true" : "false");
                } else {
                    line.AddString("error", listing.error);
                }
                PrintOutUtf8(line.Line());
                continue;
            }
            // An unreadable journal gets "-" in its first four columns so that the state and path
            // columns still line up with readable rows.
            if (!record) {
                PrintOut(QStringLiteral("-\t-\t-\t-\t%1\t%2\n")
                             .arg(EscapeControls(Text(Msg::CliJournalUnreadable).arg(listing.error)),
                                  EscapeControls(listing.path)));
                continue;
            }
            PrintOut(
                QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\n")
                    .arg(LocalTime(record->time), record->move ? Text(Msg::CliJournalMove) : Text(Msg::CliJournalCopy))
                    .arg(record->books.size())
                    .arg(EscapeControls(record->outputDir), State(listing), EscapeControls(listing.path)));
        }
        return kSuccess;
    }
};

}  // namespace

std::unique_ptr<Command> MakeUndoCommand()
{
    return std::make_unique<UndoCommand>();
}
