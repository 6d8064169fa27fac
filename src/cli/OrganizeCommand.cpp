// varnok-cli organize: the organize pass of the window, over books and folders named on the
// command line.

#include "Commands.h"
#include "run/Console.h"
#include "run/PassOptions.h"
#include "run/PassRun.h"

#include "organize/fs/FolderSearch.h"
#include "organize/undo/InterruptedPasses.h"
#include "organize/fs/NativePath.h"

#include <QFileInfo>

namespace {

class Organize : public Command {
public:
    QString Name() const override { return QStringLiteral("organize"); }
    QString Summary() const override
    {
        return Tr("a könyveket a kimeneti mappa fájába rendezi", "file books into the output folder tree");
    }
    QString Synopsis() const override
    {
        return Tr("--output MAPPA [KAPCSOLÓK] ÚTVONAL...", "--output DIR [OPTIONS] PATH...");
    }
    QString Description() const override
    {
        return Tr("Minden könyvet a MAPPA alá helyez, ahogy az ablak indítógombja. Az ÚTVONAL-ak .epub fájlok\n"
                  "vagy mappák; a mappákban minden mélységben *.epub fájlokat keres, a megadás sorrendjében.\n"
                  "Ha a kimeneti mappa egy átkeresett mappán belül van, a keresés kihagyja.\n"
                  "A --title, --author, --language és --series a könyv saját értéke helyett áll, a cél\n"
                  "ugyanazokkal a szabályokkal áll össze; üres SZÖVEG üres értéket ad. A könyvfájl nem változik.\n",
                  "Files each book below DIR, as the window's start button does. PATHs are .epub files or\n"
                  "folders, searched recursively for *.epub, handled in the order given. An output folder\n"
                  "inside a searched folder is left out of the search.\n"
                  "--title, --author, --language and --series stand in for the book's own value, and the\n"
                  "target is composed by the same rules; an empty TEXT gives an empty value. The book files\n"
                  "are never changed.\n");
    }
    QString Epilogue() const override
    {
        return Tr("Minden könyv egy sort ír: EREDMÉNY<TAB>ÁLLAPOT<TAB>MEGJELENÍTETT ÚTVONAL<TAB>FORRÁS.\n"
                  "Eredmények: 1 elhelyezve, 2 a másolás vagy áthelyezés sikertelen, 3 a cél már létezik,\n"
                  "4 a könyv nem olvasható, vagy a mappája nem hozható létre. Hogy mi volt a hiba, a\n"
                  "szabványos hibakimenetre kerül, terminálon a végén egy összegző sor is.\n"
                  "Kilépési kód: 0, ha minden könyv a helyére került (próbánál kerülne), 1, ha valamelyik\n"
                  "nem, vagy egy könyv sem volt, 2 hibás használatnál, vagy ha a kimeneti mappa nem\n"
                  "használható.\n",
                  "Each book prints one line: OUTCOME<TAB>STATUS<TAB>DISPLAY PATH<TAB>SOURCE.\n"
                  "Outcomes: 1 filed, 2 the copy or move failed, 3 the target exists, 4 the book cannot be\n"
                  "read or its folder cannot be made. Why a book failed goes to stderr, and on a terminal\n"
                  "a summary line ends the pass.\n"
                  "Exit status: 0 when every book was filed (or would be, in a dry run), 1 when any was not\n"
                  "or no book was found at all, 2 on a usage error or an output folder that cannot be used.\n");
    }
    QList<QCommandLineOption> Options() const override
    {
        QList<QCommandLineOption> options = PassOptionList();
        options << EditOption("title", "minden könyv ezzel a címmel kerül a helyére, a sajátja helyett",
                              "file every book under this title instead of its own")
                << EditOption("author", "minden könyv ezzel a szerzővel kerül a helyére, a sajátja helyett",
                              "file every book under this author instead of its own")
                << EditOption("language", "minden könyv ezzel a nyelvvel kerül a helyére, a sajátja helyett",
                              "file every book under this language instead of its own")
                << EditOption("series", "minden könyv ezzel a sorozattal kerül a helyére, a sajátja helyett",
                              "file every book under this series instead of its own")
                << QCommandLineOption(QStringLiteral("dry-run"),
                                      Tr("minden célt összeállít és ellenőriz, minden könyvet megnyit, de semmit\n"
                                         "nem változtat",
                                         "compose and check every target, open every book, change nothing"))
                << QCommandLineOption(QStringLiteral("json"),
                                      Tr("könyvenként egy JSON objektum: file, outcome, status, target, display",
                                         "one JSON object per book: file, outcome, status, target, display"));
        return options;
    }

protected:
    int Execute(const QCommandLineParser& parser) override
    {
        PassRequest request;
        request.command = Name();
        const QString output = parser.value(QStringLiteral("output"));
        request.dryRun = parser.isSet(QStringLiteral("dry-run"));
        request.json = parser.isSet(QStringLiteral("json"));
        if (const QString problem = ReadPassOptions(parser, request.options); !problem.isEmpty())
            return UsageError(problem);
        // The same value for every book of the run: for one book, or a batch by one author.
        auto edit = [&](const char* name, std::optional<QString>& value) {
            if (parser.isSet(QLatin1String(name))) value = parser.value(QLatin1String(name));
        };
        edit("title", request.edits.Title);
        edit("author", request.edits.Creator);
        edit("language", request.edits.Language);
        edit("series", request.edits.Series);
        if (output.isEmpty()) return UsageError(Tr("a --output MAPPA kötelező", "--output DIR is required"));
        const QStringList paths = parser.positionalArguments();
        if (paths.isEmpty()) return UsageError(Tr("nincs megadva könyv vagy mappa", "no book or folder given"));

        request.outputFolder = AbsoluteFolder(output);
        // A book that a killed pass left both at its source and in the collection is found at
        // its source no more.
        if (!request.dryRun) FinishInterruptedPasses();
        bool intakeOk = true;
        request.rows = CollectBooks(paths, request.outputFolder, intakeOk);
        if (request.rows.isEmpty()) return kFailure;  // nothing to file: the output folder is not made either

        const QString problem = OutputFolderProblem(request.outputFolder, request.dryRun, request.madeFolders);
        if (!problem.isEmpty()) {
            Complain(OutputFolderMessage(request.outputFolder, problem));
            return kUsageError;
        }
        const PassSummary summary = RunPass(request);
        return intakeOk && summary.flushed && summary.allDone ? kSuccess : kFailure;
    }

private:
    // An option that gives one value for every book of the run in place of the book's own.
    static QCommandLineOption EditOption(const char* name, const char* hungarian, const char* english)
    {
        return QCommandLineOption(QLatin1String(name), Tr(hungarian, english), Tr("SZÖVEG", "TEXT"));
    }

    // The list the pass works on: books as named, folders searched, in the order given. An output
    // folder inside a searched folder is left out of the search.
    QStringList CollectBooks(const QStringList& paths, const QString& outputFolder, bool& ok) const
    {
        QStringList rows;
        bool outputNoted = false;
        for (const QString& path : paths) {
            const BookPathKind kind = KindOfBookPath(path);
            if (kind == BookPathKind::NotABook) {
                Complain(Tr("se nem .epub fájl, se nem mappa: %1", "neither an .epub file nor a folder: %1").arg(path));
                ok = false;
                continue;
            }
            if (kind != BookPathKind::Folder) {
                rows << path;  // a book named is filed as named, even when it is missing
                continue;
            }
            FolderSearch search;
            if (LiesInside(outputFolder, AbsolutePath(path))) {
                search.SkipFolder(outputFolder);
                if (!outputNoted)
                    Complain(Tr("a kimeneti mappa (%1) a(z) %2 mappán belül van; a keresés kihagyja",
                                "the output folder %1 lies inside %2; the search leaves it out")
                                 .arg(outputFolder, path));
                outputNoted = true;
            }
            const qsizetype before = rows.size();
            if (!FindBooks(search, path, [&](const QString& book) { rows << book; })) {
                Complain(Tr("a(z) %1 keresése idő előtt véget ért", "the search of %1 ended early").arg(path));
                ok = false;
            } else if (rows.size() == before) {
                Complain(Tr("nincs könyv itt: %1", "no books found in %1").arg(path));
            }
        }
        return rows;
    }
};

}  // namespace

std::unique_ptr<Command> MakeOrganizeCommand()
{
    return std::make_unique<Organize>();
}
