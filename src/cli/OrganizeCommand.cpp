// varnok-cli organize: the organize pass of the window, over books and folders named on the
// command line.

#include "Commands.h"
#include "Console.h"
#include "OrganizeReport.h"

#include "organize/FolderCreation.h"
#include "organize/FolderSearch.h"
#include "organize/NativePath.h"
#include "organize/OrganizePass.h"
#include "settings/AppData.h"


#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

extern "C" void OnInterrupt(int)
{
    g_organizeInterrupted = 1;
}

// Ctrl-C (or SIGTERM) ends the pass at once: a copy under way is abandoned, leaving nothing
// behind, and no further book is started; the books filed so far are still flushed. A call that
// waits is not restarted after the signal, so nothing can hold the pass.
class InterruptGuard {
public:
    InterruptGuard()
    {
        g_organizeInterrupted = 0;
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        sigaction(SIGINT, &action, &m_previousInt);
        sigaction(SIGTERM, &action, &m_previousTerm);
        SetTransferCancelFlag(&g_organizeInterrupted);
    }
    ~InterruptGuard()
    {
        SetTransferCancelFlag(nullptr);
        sigaction(SIGINT, &m_previousInt, nullptr);
        sigaction(SIGTERM, &m_previousTerm, nullptr);
    }

private:
    struct sigaction m_previousInt {};
    struct sigaction m_previousTerm {};
};

// Whether inner lies below outer (both absolute, clean, without a final "/"), after following
// links where the folders exist.
bool LiesInside(const QString& inner, const QString& outer)
{
    const QString a = CanonicalPath(inner);
    const QString b = CanonicalPath(outer);
    if (a.isEmpty() || b.isEmpty()) return false;
    return a.startsWith(PathWithDelimiter(b)) && a != b;
}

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
        return {
            QCommandLineOption(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                               Tr("a kimeneti mappa; ha nincs, létrejön", "the output folder; created when missing"),
                               Tr("MAPPA", "DIR")),
            QCommandLineOption(QStringLiteral("move"), Tr("áthelyezés (alapból másolás)", "move the books (default: copy)")),
            QCommandLineOption(QStringLiteral("rename"),
                               Tr("fájlnév: none (marad), author-title (alapértelmezés), title-author",
                                  "file name: none (keep), author-title (default), title-author"),
                               Tr("MÓD", "MODE")),
            QCommandLineOption(QStringLiteral("levels"),
                               Tr("mappaszintek vesszővel: language, author, series, title\n"
                                  "(mindig ebben a sorrendben egymásba; alapból: author)",
                                  "folder levels, a comma list of language, author, series, title\n"
                                  "(always nested in that order; default: author)"),
                               Tr("LISTA", "LIST")),
            QCommandLineOption(QStringLiteral("no-folders"),
                               Tr("minden könyv közvetlenül a MAPPA-ba kerül", "put every book straight into DIR")),
            QCommandLineOption(QStringLiteral("title"),
                               Tr("minden könyv ezzel a címmel kerül a helyére, a sajátja helyett",
                                  "file every book under this title instead of its own"),
                               Tr("SZÖVEG", "TEXT")),
            QCommandLineOption(QStringLiteral("author"),
                               Tr("minden könyv ezzel a szerzővel kerül a helyére, a sajátja helyett",
                                  "file every book under this author instead of its own"),
                               Tr("SZÖVEG", "TEXT")),
            QCommandLineOption(QStringLiteral("language"),
                               Tr("minden könyv ezzel a nyelvvel kerül a helyére, a sajátja helyett",
                                  "file every book under this language instead of its own"),
                               Tr("SZÖVEG", "TEXT")),
            QCommandLineOption(QStringLiteral("series"),
                               Tr("minden könyv ezzel a sorozattal kerül a helyére, a sajátja helyett",
                                  "file every book under this series instead of its own"),
                               Tr("SZÖVEG", "TEXT")),
            QCommandLineOption(QStringLiteral("dry-run"),
                               Tr("minden célt összeállít és ellenőriz, minden könyvet megnyit, de semmit\n"
                                  "nem változtat",
                                  "compose and check every target, open every book, change nothing")),
            QCommandLineOption(QStringLiteral("json"),
                               Tr("könyvenként egy JSON objektum: file, outcome, status, target, display",
                                  "one JSON object per book: file, outcome, status, target, display")),
        };
    }

protected:
    int Execute(const QCommandLineParser& parser) override
    {
        OrganizeOptions options;
        const QString output = parser.value(QStringLiteral("output"));
        options.Move = parser.isSet(QStringLiteral("move"));
        options.NoFolders = parser.isSet(QStringLiteral("no-folders"));
        const bool dryRun = parser.isSet(QStringLiteral("dry-run"));
        const bool json = parser.isSet(QStringLiteral("json"));
        if (parser.isSet(QStringLiteral("rename"))) {
            const QString mode = parser.value(QStringLiteral("rename"));
            if (mode == QLatin1String("none")) options.Rename = RenameMode::Keep;
            else if (mode == QLatin1String("author-title")) options.Rename = RenameMode::CreatorTitle;
            else if (mode == QLatin1String("title-author")) options.Rename = RenameMode::TitleCreator;
            else return UsageError(Tr("ismeretlen átnevezési mód: '%1'", "unknown rename mode '%1'").arg(mode));
        }
        if (parser.isSet(QStringLiteral("levels"))) {
            options.LanguageLevel = options.AuthorLevel = options.SeriesLevel = options.TitleLevel = false;
            for (const QString& level : parser.value(QStringLiteral("levels")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const QString name = level.trimmed();
                if (name == QLatin1String("language")) options.LanguageLevel = true;
                else if (name == QLatin1String("author")) options.AuthorLevel = true;
                else if (name == QLatin1String("series")) options.SeriesLevel = true;
                else if (name == QLatin1String("title")) options.TitleLevel = true;
                else return UsageError(Tr("ismeretlen mappaszint: '%1'", "unknown folder level '%1'").arg(name));
            }
            if (options.NoFolders)
                return UsageError(Tr("a --levels és a --no-folders kizárja egymást", "--levels and --no-folders exclude each other"));
        }
        // The same value for every book of the run: for one book, or a batch by one author.
        MetaEdits edits;
        auto edit = [&](const char* name, std::optional<QString>& value) {
            if (parser.isSet(QLatin1String(name))) value = parser.value(QLatin1String(name));
        };
        edit("title", edits.Title);
        edit("author", edits.Creator);
        edit("language", edits.Language);
        edit("series", edits.Series);
        if (output.isEmpty()) return UsageError(Tr("a --output MAPPA kötelező", "--output DIR is required"));
        const QStringList paths = parser.positionalArguments();
        if (paths.isEmpty()) return UsageError(Tr("nincs megadva könyv vagy mappa", "no book or folder given"));

        const QString outputFolder = AbsolutePath(output);
        const QString outputDir = PathWithDelimiter(outputFolder);

        bool intakeOk = true;
        const QStringList rows = CollectBooks(paths, outputFolder, intakeOk);
        if (rows.isEmpty()) return kFailure;  // nothing to file: the output folder is not made either

        QStringList madeFolders;
        const QString problem = OutputFolderProblem(outputFolder, dryRun, madeFolders);
        if (!problem.isEmpty()) {
            Complain(Tr("a kimeneti mappa nem használható: %1: %2", "cannot use the output folder %1: %2")
                         .arg(outputFolder, problem));
            return kUsageError;
        }

        OrganizePass pass(outputDir, EnglishMessages());
        pass.SetDryRun(dryRun);
        pass.Journal().AddFolders(madeFolders);  // undo removes them again when they are empty
        OrganizeReport report(rows, options, edits, json, dryRun);
        bool flushed = true;
        {
            InterruptGuard guard;
            flushed = pass.Run(report);
        }
        report.Finish();
        if (g_organizeInterrupted)
            Complain(Tr("leállítva; a hátralévő könyvek kimaradtak", "stopped; the remaining books were passed over"));
        if (!flushed) Complain(Tr("a másolatok lemezre írása sikertelen", "writing the copies to disk failed"));
        if (pass.Journal().Failed())
            Complain(Tr("ez a művelet nem vonható vissza: %1", "this pass cannot be undone: %1").arg(FaultText(pass.Journal().Error(), EnglishMessages())));
        return intakeOk && flushed && report.AllDone() ? kSuccess : kFailure;
    }

private:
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

    // Why the output folder cannot take books: it must exist or be makeable, be a folder and be
    // writable by this user. made receives the folders made for it. A dry run makes nothing, so it asks of the nearest existing folder
    // what making the rest would need. Empty when the folder is fine.
    static QString OutputFolderProblem(const QString& folder, bool dryRun, QStringList& made)
    {
        QString existing = folder;
        if (!dryRun) {
            const FolderCreation creation = CreateFolderPath(folder);
            made = creation.created;
            if (!creation.ok) return SystemReason(creation.error);
        } else {
            struct stat st;
            while (::stat(Native(existing).constData(), &st) != 0) {
                if (errno != ENOENT) return SystemReason(errno);
                const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
                existing = slash <= 0 ? QStringLiteral("/") : existing.left(slash);
            }
            if (!S_ISDIR(st.st_mode)) return SystemReason(ENOTDIR);
        }
        struct stat st;
        if (::stat(Native(existing).constData(), &st) != 0) return SystemReason(errno);
        if (!S_ISDIR(st.st_mode)) return SystemReason(ENOTDIR);
        if (::access(Native(existing).constData(), W_OK | X_OK) != 0) return SystemReason(errno);
        return {};
    }
};

}  // namespace

std::unique_ptr<Command> MakeOrganizeCommand()
{
    return std::make_unique<Organize>();
}
