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

QString LocalTime(const QDateTime& time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

class UndoCommand : public Command {
public:
    QString Name() const override { return QStringLiteral("undo"); }
    QString Summary() const override
    {
        return Tr("visszavonja az utolsó rendezést a naplójából", "take the last pass back from its journal");
    }
    QString Synopsis() const override
    {
        return Tr("[--dry-run] [--wait] [--json] [NAPLÓ] | --list [--json]",
                  "[--dry-run] [--wait] [--json] [JOURNAL] | --list [--json]");
    }
    QString Description() const override
    {
        return Tr("Visszavonja az utolsó, még vissza nem vont rendezést, vagy a megadott NAPLÓ-ét. A naplók\n"
                  "helye: $XDG_STATE_HOME/Varnok/journal/ (alapból ~/.local/state). Az áthelyezett könyv\n"
                  "visszakerül a forrás helyére, semmit nem írva felül; ha ott már más van, a könyv a\n"
                  "gyűjteményben marad. A másolatot csak akkor törli, ha bájtra egyezik a forrásával. A\n"
                  "rendezés által létrehozott mappák közül az üreseket törli, a legmélyebbel kezdve. Ami\n"
                  "nem került vissza (például mert a forrás meghajtója nincs csatlakoztatva), azt egy újabb\n"
                  "visszavonás pótolja; a már visszavont könyveket nem érinti. Amíg a rendezés fut, a\n"
                  "visszavonás nem indul el (a --wait megvárja a végét).\n",
                  "Takes back the last pass that has not been undone, or the pass of JOURNAL. Journals are\n"
                  "kept in $XDG_STATE_HOME/Varnok/journal/ (default ~/.local/state). A moved book goes back\n"
                  "to its source path without replacing anything; when that path is taken, the book stays\n"
                  "in the collection. A copy is deleted only while it matches its source byte for byte.\n"
                  "The folders that the pass made are removed, deepest first, when they are empty. What\n"
                  "could not be taken back (say, because the source's drive is not there) is taken back by\n"
                  "undo run again, which leaves the books already back alone. While the pass still runs,\n"
                  "undo refuses (--wait waits for it to end).\n");
    }
    QString Epilogue() const override
    {
        return Tr("Minden könyv egy sort ír: EREDMÉNY<TAB>ÁLLAPOT<TAB>CÉL<TAB>FORRÁS. Eredmények: 1 visszavonva,\n"
                  "2 sikertelen, 3 szándékosan a gyűjteményben maradt (az állapot megmondja, miért).\n"
                  "A --list soronként: IDŐ<TAB>MÓD<TAB>KÖNYVEK<TAB>KIMENETI MAPPA<TAB>ÁLLAPOT<TAB>NAPLÓ; egy\n"
                  "olvashatatlan napló: -<TAB>-<TAB>-<TAB>-<TAB>olvashatatlan: OK<TAB>NAPLÓ.\n"
                  "Kilépési kód: 0, ha minden visszavonva, 1, ha valami nem, vagy nincs mit visszavonni,\n"
                  "2 hibás használatnál.\n",
                  "Each book prints one line: OUTCOME<TAB>STATUS<TAB>TARGET<TAB>SOURCE. Outcomes: 1 taken\n"
                  "back, 2 failed, 3 kept in the collection on purpose (the status says why).\n"
                  "--list prints one line per journal: TIME<TAB>MODE<TAB>BOOKS<TAB>OUTPUT<TAB>STATE<TAB>JOURNAL;\n"
                  "a journal that cannot be read: -<TAB>-<TAB>-<TAB>-<TAB>cannot be read: WHY<TAB>JOURNAL.\n"
                  "Exit status: 0 when everything was taken back, 1 when anything was not or there is\n"
                  "nothing to undo, 2 on a usage error.\n");
    }
    QList<QCommandLineOption> Options() const override
    {
        return {
            QCommandLineOption(QStringLiteral("dry-run"),
                               Tr("mindent eldönt, de semmit nem változtat", "decide every book, change nothing")),
            QCommandLineOption(QStringLiteral("json"), Tr("soronként egy JSON objektum", "one JSON object per line")),
            QCommandLineOption(QStringLiteral("wait"),
                               Tr("ha a rendezés még fut, megvárja a végét", "wait for a pass that still runs to end")),
            QCommandLineOption(QStringLiteral("list"),
                               Tr("a naplók listája, a legújabb elöl", "list the journals, newest first")),
        };
    }

protected:
    int Execute(const QCommandLineParser& parser) override
    {
        const bool json = parser.isSet(QStringLiteral("json"));
        const QStringList args = parser.positionalArguments();
        if (args.size() > 1) return UsageError(Tr("legfeljebb egy NAPLÓ adható meg", "name at most one JOURNAL"));
        if (parser.isSet(QStringLiteral("list"))) {
            if (!args.isEmpty() || parser.isSet(QStringLiteral("dry-run")))
                return UsageError(Tr("a --list mellé csak a --json adható meg", "--list takes only --json beside it"));
            return List(json);
        }

        const bool english = EnglishMessages();
        const bool dryRun = parser.isSet(QStringLiteral("dry-run"));
        QString journal;
        if (args.isEmpty()) {
            QStringList passedOver;
            const std::optional<PassRecord> record = LastUndoablePass(JournalFolder(), &passedOver, english);
            // A journal that cannot be read is passed over for an older one, and named.
            for (const QString& error : std::as_const(passedOver))
                Complain(Message(Msg::JournalPassedOver, english, error));
            if (!record) {
                Complain(Tr("nincs visszavonható rendezés", "there is no pass to undo"));
                return kFailure;
            }
            journal = record->path;
        } else {
            journal = Resolve(args.first());
        }

        PassUndo undo(journal);
        undo.SetDryRun(dryRun);
        undo.SetEnglish(english);
        undo.SetWait(parser.isSet(QStringLiteral("wait")));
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
                PrintOut(QStringLiteral("%1\t%2\t%3\t%4\n")
                             .arg(UndoOutcomeCode(row.outcome))
                             .arg(EscapeControls(status), EscapeControls(row.book.target), EscapeControls(row.book.source)));
            }
            if (!row.detail.IsEmpty())
                Complain(QStringLiteral("%1: %2").arg(row.book.target, FaultText(row.detail, english)));
        });
        switch (summary.stopped) {
        case UndoSummary::Stop::None:
            break;
        case UndoSummary::Stop::Running:
            Complain(QStringLiteral("%1: %2").arg(summary.error, journal));
            return kFailure;
        case UndoSummary::Stop::Unreadable:
            Complain(summary.error);
            return kFailure;
        case UndoSummary::Stop::Undone:
            Complain(Tr("ez a rendezés már vissza van vonva: %1", "this pass has been undone already: %1").arg(journal));
            return kFailure;
        }
        if (!summary.cutBook.isEmpty())
            Complain(Tr("a napló utolsó sora csonka (a rendezés félbeszakadt); a(z) %1 könyv mégis a gyűjteményben "
                        "van, ezért a sorát újraírtam: %2",
                        "the journal's last line is cut off (the pass was stopped midway), but the book it names, "
                        "%1, is in the collection: its line is kept: %2")
                         .arg(EscapeControls(summary.cutBook), journal));
        else if (summary.cutOff)
            Complain(Tr("a napló utolsó sora csonka (a rendezés félbeszakadt), ezért elhagytam; a könyve nem mozdult: %1",
                        "the journal's last line is cut off (the pass was stopped midway) and was dropped; its book "
                        "was never moved: %1")
                         .arg(journal));
        if (!summary.error.isEmpty())
            Complain(Tr("a napló nem írható: %1", "cannot write to the journal: %1").arg(summary.error));
        if (!json && ::isatty(STDERR_FILENO) == 1) {
            if (dryRun)
                PrintErr(Tr("%1: %2 visszavonható, %3 maradna, %4 sikertelen lenne\n",
                            "%1: %2 would be taken back, %3 would stay, %4 would fail\n")
                             .arg(Message(Msg::Ready, english))
                             .arg(summary.takenBack)
                             .arg(summary.kept)
                             .arg(summary.failed));
            else
                PrintErr(Tr("%1: %2 visszavonva, %3 maradt, %4 sikertelen, %5 hátravan, %6 mappa törölve\n",
                            "%1: %2 taken back, %3 kept, %4 failed, %5 left, %6 folders removed\n")
                             .arg(Message(Msg::Ready, english))
                             .arg(summary.takenBack)
                             .arg(summary.kept)
                             .arg(summary.failed)
                             .arg(summary.left)
                             .arg(summary.foldersRemoved));
        }
        return summary.AllTakenBack() && !summary.cutOff ? kSuccess : kFailure;
    }

private:
    // A journal named without a folder is looked for in the journal folder.
    static QString Resolve(const QString& journal)
    {
        if (!journal.contains(QLatin1Char('/')) && !QFileInfo::exists(journal))
            return JournalFolder() + QLatin1Char('/') + journal;
        return QFileInfo(journal).absoluteFilePath();
    }

    static QString State(const JournalListing& listing)
    {
        if (listing.inUse) return Tr("fut", "running");
        const PassRecord& record = *listing.record;
        if (record.undone) return Tr("visszavonva", "undone");
        if (record.PartlyUndone())
            return Tr("részben visszavonva, %1 hátravan", "partly undone, %1 left").arg(record.Left());
        return Tr("visszavonható", "can be undone");
    }

    static const char* StateName(const JournalListing& listing)
    {
        if (!listing.record) return "unreadable";
        if (listing.inUse) return "running";
        if (listing.record->undone) return "undone";
        return listing.record->PartlyUndone() ? "partly-undone" : "can-be-undone";
    }

    int List(bool json) const
    {
        const QList<JournalListing> listings = ListJournals(JournalFolder(), EnglishMessages());
        if (listings.isEmpty()) Complain(Tr("még nincs rendezésnapló", "no pass has been recorded yet"));
        for (const JournalListing& listing : listings) {
            const std::optional<PassRecord>& record = listing.record;
            if (json) {
                JsonLine line;
                line.AddString("journal", listing.path);
                line.AddString("state", QString::fromLatin1(StateName(listing)));
                if (record) {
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
            if (!record) {
                PrintOut(QStringLiteral("-\t-\t-\t-\t%1\t%2\n")
                             .arg(EscapeControls(Tr("olvashatatlan: %1", "cannot be read: %1").arg(listing.error)),
                                  EscapeControls(listing.path)));
                continue;
            }
            PrintOut(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\n")
                         .arg(LocalTime(record->time), record->move ? Tr("áthelyezés", "move") : Tr("másolás", "copy"))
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
