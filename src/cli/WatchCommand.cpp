// varnok-cli watch: files books as they arrive in watched folders, until SIGINT or SIGTERM.

#include "Commands.h"
#include "run/Console.h"
#include "run/PassOptions.h"
#include "run/PassRun.h"
#include "watch/WatchSession.h"
#include "DesktopNotice.h"
#include "watch/WatchSettings.h"

#include "organize/fs/NativePath.h"

#include <QFileInfo>

#include <sys/stat.h>

namespace {

// How long a book must stay unchanged before it is taken, in milliseconds. Tests shorten it.
int QuietTimeMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("VARNOK_WATCH_QUIET_MS", &ok);
    return ok && ms > 0 ? ms : 2000;
}

class Watch : public Command {
public:
    QString Name() const override { return QStringLiteral("watch"); }
    QString Summary() const override
    {
        return Tr("a mappákba érkező könyveket folyamatosan rendezi", "file books as they arrive in watched folders");
    }
    QString Synopsis() const override
    {
        return Tr("--output MAPPA [KAPCSOLÓK] FIGYELT...  |  --config FÁJL", "--output DIR [OPTIONS] FOLDER...  |  --config FILE");
    }
    QString Description() const override
    {
        return Tr("Figyeli a FIGYELT mappákat és minden almappájukat, és minden beérkező *.epub könyvet a MAPPA\n"
                  "alá helyez, ahogy az organize. Egy könyvet akkor vesz fel, ha elkészült: írás után lezárták\n"
                  "vagy beköltöztették, és kb. két másodpercig nem változott. A félkész letöltéseket (.part,\n"
                  ".crdownload, .download, .tmp) és a rejtett neveket nem veszi fel, csak átnevezésük után.\n"
                  "Az együtt érkező könyvek egy rendezés, egy napló: az undo az utolsó adagot vonja vissza.\n"
                  "Induláskor előbb a már ott lévő könyveket helyezi el, hacsak nincs --new-only. A Ctrl-C vagy\n"
                  "a SIGTERM állítja le. A --config FÁJL a kimeneti mappát, a figyelt mappákat és a\n"
                  "kapcsolókat a FÁJL-ból veszi (lásd varnok-cli(1)); a varnok-watch szolgáltatás a\n"
                  "~/.config/Varnok/watch.conf fájlt olvassa.\n",
                  "Watches each FOLDER and every folder below it, and files each *.epub book that arrives\n"
                  "there below DIR, as organize does. A book is taken once it is complete: closed after\n"
                  "writing or moved in, and unchanged for about two seconds. Unfinished downloads (.part,\n"
                  ".crdownload, .download, .tmp) and hidden names are left until they are renamed. Books\n"
                  "that arrive together are filed in one pass with one journal, so undo takes back the last\n"
                  "batch. The books already there are filed first, unless --new-only. Runs until Ctrl-C or\n"
                  "SIGTERM. With --config FILE the output folder, the folders and the options come from\n"
                  "FILE (see varnok-cli(1)); the varnok-watch service reads ~/.config/Varnok/watch.conf.\n");
    }
    QString Epilogue() const override
    {
        return Tr("Minden könyv egy sort ír, mint az organize: EREDMÉNY<TAB>ÁLLAPOT<TAB>MEGJELENÍTETT ÚTVONAL<TAB>\n"
                  "FORRÁS. Kilépési kód: 0 a Ctrl-C vagy a SIGTERM után, 1, ha a mappák egyáltalán nem\n"
                  "figyelhetők, 2 hibás használatnál, hibás vagy hiányzó beállítófájlnál, vagy ha a kimeneti\n"
                  "mappa nem használható.\n",
                  "Each book prints one line, as organize does: OUTCOME<TAB>STATUS<TAB>DISPLAY PATH<TAB>SOURCE.\n"
                  "Exit status: 0 after Ctrl-C or SIGTERM, 1 when folders cannot be watched at all, 2 on a\n"
                  "usage error, a wrong or missing settings file, or an output folder that cannot be used.\n");
    }
    QList<QCommandLineOption> Options() const override
    {
        QList<QCommandLineOption> options = PassOptionList();
        options << QCommandLineOption(QStringLiteral("new-only"),
                                      Tr("a már ott lévő könyveket nem helyezi el", "leave the books that are there already"))
                << QCommandLineOption(QStringLiteral("no-notify"),
                                      Tr("nincs asztali értesítés", "show no desktop notifications"))
                << QCommandLineOption(QStringLiteral("config"),
                                      Tr("minden beállítás ebből a fájlból (más kapcsoló és mappa nélkül)",
                                         "take everything from this file (no other option or folder)"),
                                      Tr("FÁJL", "FILE"));
        return options;
    }

protected:
    int Execute(const QCommandLineParser& parser) override
    {
        const bool fromFile = parser.isSet(QStringLiteral("config"));
        WatchSettings settings;
        if (fromFile) {
            for (const QString& name : parser.optionNames())
                if (name != QLatin1String("config"))
                    return UsageError(Tr("a --config mellett más kapcsoló nem adható meg", "--config takes no other option"));
            if (!parser.positionalArguments().isEmpty())
                return UsageError(Tr("a --config mellett nem adható meg mappa", "--config takes no folder"));
            QString error;
            std::optional<WatchSettings> read = ReadWatchSettings(parser.value(QStringLiteral("config")), error);
            if (!read) {
                Complain(error);
                return kUsageError;
            }
            settings = *read;
        } else {
            if (const QString problem = ReadPassOptions(parser, settings.options); !problem.isEmpty())
                return UsageError(problem);
            settings.output = parser.value(QStringLiteral("output"));
            settings.folders = parser.positionalArguments();
            settings.newOnly = parser.isSet(QStringLiteral("new-only"));
            settings.notify = !parser.isSet(QStringLiteral("no-notify"));
            if (settings.output.isEmpty()) return UsageError(Tr("a --output MAPPA kötelező", "--output DIR is required"));
            if (settings.folders.isEmpty()) return UsageError(Tr("nincs megadva figyelt mappa", "no folder to watch given"));
        }
        // What is wrong with the folders is said once, without the usage text when a file said it.
        auto refuse = [&](const QString& why) {
            if (!fromFile) return UsageError(why);
            Complain(QStringLiteral("%1: %2").arg(parser.value(QStringLiteral("config")), why));
            return kUsageError;
        };

        WatchPlan plan;
        plan.options = settings.options;
        plan.newOnly = settings.newOnly;
        plan.notify = settings.notify;
        plan.quietMs = QuietTimeMs();
        plan.outputFolder = AbsoluteFolder(settings.output);
        for (const QString& folder : std::as_const(settings.folders)) {
            const QString root = AbsoluteFolder(folder);
            struct stat st;
            if (::stat(Native(root).constData(), &st) == 0 && !S_ISDIR(st.st_mode))
                return refuse(Tr("nem mappa: %1", "not a folder: %1").arg(folder));
            if (root == plan.outputFolder || QFileInfo(root).canonicalFilePath() == QFileInfo(plan.outputFolder).canonicalFilePath())
                return refuse(Tr("a kimeneti mappa nem lehet figyelt mappa: %1", "the output folder cannot be a watched folder: %1").arg(folder));
            if (!plan.roots.contains(root)) plan.roots << root;
        }
        // A folder inside another watched folder is watched with it.
        QStringList roots;
        for (const QString& root : std::as_const(plan.roots)) {
            bool inside = false;
            for (const QString& other : std::as_const(plan.roots)) inside = inside || (other != root && LiesInside(root, other));
            if (!inside) roots << root;
        }
        plan.roots = roots;

        const QString problem = OutputFolderProblem(plan.outputFolder, false, plan.madeFolders);
        if (!problem.isEmpty()) {
            Complain(OutputFolderMessage(plan.outputFolder, problem));
            return kUsageError;
        }
        DesktopNotice notice;
        WatchSession session(plan, [&notice](const QString& summary, const QString& body) { notice.Show(summary, body); });
        return session.Run() ? kSuccess : kFailure;
    }
};

}  // namespace

std::unique_ptr<Command> MakeWatchCommand()
{
    return std::make_unique<Watch>();
}
