// varnok-cli undo: takes a pass back from its journal, or lists the journals.

#include "Commands.h"
#include "Console.h"

#include "organize/JournalFile.h"
#include "organize/PassUndo.h"
#include "settings/JsonLine.h"
#include "settings/Messages.h"

#include <QFileInfo>

#include <unistd.h>

namespace {

QString ReasonName(UndoReason reason)
{
    switch (reason) {
    case UndoReason::MovedBack: return QStringLiteral("moved-back");
    case UndoReason::CopyDeleted: return QStringLiteral("copy-deleted");
    case UndoReason::CopyGone: return QStringLiteral("copy-gone");
    case UndoReason::SourceTaken: return QStringLiteral("source-taken");
    case UndoReason::CopyChanged: return QStringLiteral("copy-changed");
    case UndoReason::SourceGone: return QStringLiteral("source-gone");
    case UndoReason::NotInCollection: return QStringLiteral("not-in-collection");
    case UndoReason::SystemError: return QStringLiteral("system-error");
    }
    return {};
}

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
        return Tr("[--dry-run] [--json] [NAPLÓ] | --list [--json]", "[--dry-run] [--json] [JOURNAL] | --list [--json]");
    }
    QString Description() const override
    {
        return Tr("Visszavonja az utolsó, még vissza nem vont rendezést, vagy a megadott NAPLÓ-ét. A naplók\n"
                  "helye: $XDG_STATE_HOME/Varnok/journal/ (alapból ~/.local/state). Az áthelyezett könyv\n"
                  "visszakerül a forrás helyére, semmit nem írva felül; ha ott már más van, a könyv a\n"
                  "gyűjteményben marad. A másolatot csak akkor törli, ha bájtra egyezik a forrásával. A\n"
                  "rendezés által létrehozott mappák közül az üreseket törli, a legmélyebbel kezdve. Egy\n"
                  "rendezés csak egyszer vonható vissza.\n",
                  "Takes back the last pass that has not been undone, or the pass of JOURNAL. Journals are\n"
                  "kept in $XDG_STATE_HOME/Varnok/journal/ (default ~/.local/state). A moved book goes back\n"
                  "to its source path without replacing anything; when that path is taken, the book stays\n"
                  "in the collection. A copy is deleted only while it matches its source byte for byte.\n"
                  "The folders that the pass made are removed, deepest first, when they are empty. A pass\n"
                  "can be undone once.\n");
    }
    QString Epilogue() const override
    {
        return Tr("Minden könyv egy sort ír: EREDMÉNY<TAB>ÁLLAPOT<TAB>CÉL<TAB>FORRÁS. Eredmények: 1 visszavonva,\n"
                  "2 sikertelen, 3 szándékosan a gyűjteményben maradt (az állapot megmondja, miért).\n"
                  "A --list soronként: IDŐ<TAB>MÓD<TAB>KÖNYVEK<TAB>KIMENETI MAPPA<TAB>ÁLLAPOT<TAB>NAPLÓ.\n"
                  "Kilépési kód: 0, ha minden visszavonva, 1, ha valami nem, vagy nincs mit visszavonni,\n"
                  "2 hibás használatnál.\n",
                  "Each book prints one line: OUTCOME<TAB>STATUS<TAB>TARGET<TAB>SOURCE. Outcomes: 1 taken\n"
                  "back, 2 failed, 3 kept in the collection on purpose (the status says why).\n"
                  "--list prints one line per journal: TIME<TAB>MODE<TAB>BOOKS<TAB>OUTPUT<TAB>STATE<TAB>JOURNAL.\n"
                  "Exit status: 0 when everything was taken back, 1 when anything was not or there is\n"
                  "nothing to undo, 2 on a usage error.\n");
    }
    QList<QCommandLineOption> Options() const override
    {
        return {
            QCommandLineOption(QStringLiteral("dry-run"),
                               Tr("mindent eldönt, de semmit nem változtat", "decide every book, change nothing")),
            QCommandLineOption(QStringLiteral("json"), Tr("soronként egy JSON objektum", "one JSON object per line")),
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

        std::optional<PassRecord> record;
        if (args.isEmpty()) {
            record = LastUndoablePass();
            if (!record) {
                Complain(Tr("nincs visszavonható rendezés", "there is no pass to undo"));
                return kFailure;
            }
        } else {
            QString error;
            record = ReadJournal(Resolve(args.first()), &error, EnglishMessages());
            if (!record) {
                Complain(error);
                return kFailure;
            }
        }
        if (record->undone) {
            Complain(Tr("ez a rendezés már vissza van vonva: %1", "this pass has been undone already: %1").arg(record->path));
            return kFailure;
        }
        if (record->cutOff)
            Complain(Tr("a napló utolsó sora csonka (a rendezés félbeszakadt); az utolsó teljes soráig olvastam: %1",
                        "the journal's last line is cut off (the pass was stopped midway); it was read up to its "
                        "last whole line: %1")
                         .arg(record->path));

        const bool english = EnglishMessages();
        PassUndo undo(*record);
        undo.SetDryRun(parser.isSet(QStringLiteral("dry-run")));
        const UndoSummary summary = undo.Run([&](const UndoRow& row) {
            const QString status = UndoStatusText(row.reason, english);
            if (json) {
                JsonLine line;
                line.AddString("source", row.book.source);
                line.AddString("target", row.book.target);
                line.AddJson("move", row.book.move ? "true" : "false");
                line.AddNumber("outcome", UndoOutcomeCode(row.outcome));
                line.AddString("reason", ReasonName(row.reason));
                line.AddString("status", status);
                PrintOutUtf8(line.Line());
            } else {
                PrintOut(QStringLiteral("%1\t%2\t%3\t%4\n")
                             .arg(UndoOutcomeCode(row.outcome))
                             .arg(EscapeControls(status), EscapeControls(row.book.target), EscapeControls(row.book.source)));
            }
            if (!row.detail.IsEmpty())
                Complain(QStringLiteral("%1: %2").arg(row.book.target, FaultText(row.detail, EnglishMessages())));
        });
        if (!undo.MarkError().isEmpty())
            Complain(Tr("a napló nem jelölhető visszavontnak: %1", "cannot mark the journal as undone: %1").arg(undo.MarkError()));
        if (!json && ::isatty(STDERR_FILENO) == 1)
            PrintErr(Tr("%1: %2 visszavonva, %3 maradt, %4 sikertelen, %5 mappa törölve\n",
                        "%1: %2 taken back, %3 kept, %4 failed, %5 folders removed\n")
                         .arg(Message(Msg::Ready, english))
                         .arg(summary.takenBack)
                         .arg(summary.kept)
                         .arg(summary.failed)
                         .arg(summary.foldersRemoved));
        return summary.AllTakenBack() && !record->cutOff ? kSuccess : kFailure;
    }

private:
    // A journal named without a folder is looked for in the journal folder.
    static QString Resolve(const QString& journal)
    {
        if (!journal.contains(QLatin1Char('/')) && !QFileInfo::exists(journal))
            return JournalFolder() + QLatin1Char('/') + journal;
        return QFileInfo(journal).absoluteFilePath();
    }

    int List(bool json) const
    {
        const QList<PassRecord> records = ListJournals();
        if (records.isEmpty()) Complain(Tr("még nincs rendezésnapló", "no pass has been recorded yet"));
        for (const PassRecord& record : records) {
            if (json) {
                JsonLine line;
                line.AddString("journal", record.path);
                line.AddString("time", record.time.toString(Qt::ISODateWithMs));
                line.AddString("mode", record.move ? QStringLiteral("move") : QStringLiteral("copy"));
                line.AddNumber("books", record.books.size());
                line.AddString("output", record.outputDir);
                line.AddJson("undone", record.undone ? "true" : "false");
                PrintOutUtf8(line.Line());
                continue;
            }
            PrintOut(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\n")
                         .arg(LocalTime(record.time),
                              record.move ? Tr("áthelyezés", "move") : Tr("másolás", "copy"))
                         .arg(record.books.size())
                         .arg(EscapeControls(record.outputDir),
                              record.undone ? Tr("visszavonva", "undone") : Tr("visszavonható", "can be undone"),
                              EscapeControls(record.path)));
        }
        return kSuccess;
    }
};

}  // namespace

std::unique_ptr<Command> MakeUndoCommand()
{
    return std::make_unique<UndoCommand>();
}
