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
    // A missing, non-numeric, zero or negative value falls back to 2000 ms: "500" gives 500 and
    // "0" gives 2000.
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("VARNOK_WATCH_QUIET_MS", &ok);
    return ok && ms > 0 ? ms : 2000;
}

// Settings come either from a --config file alone or from the command line. They become a
// WatchPlan: folders are checked, duplicates and nested folders are dropped, and the output folder
// is checked. A WatchSession then runs until it returns.
class Watch : public Command {
public:
    QString Name() const override { return QStringLiteral("watch"); }
    QString Summary() const override { return Text(Msg::CliWatchSummary); }
    QString Synopsis() const override { return Text(Msg::CliWatchSynopsis); }
    QString Description() const override { return Text(Msg::CliWatchDescription); }
    QString Epilogue() const override { return Text(Msg::CliWatchEpilogue); }
    // The pass options shared with the other commands, plus the three that only watch takes.
    QList<QCommandLineOption> Options() const override
    {
        QList<QCommandLineOption> options = PassOptionList();
        options << QCommandLineOption(QStringLiteral("new-only"), Text(Msg::CliWatchNewOnlyOption))
                << QCommandLineOption(QStringLiteral("no-notify"), Text(Msg::CliWatchNoNotifyOption))
                << QCommandLineOption(QStringLiteral("config"), Text(Msg::CliWatchConfigOption),
                                      Text(Msg::CliFileValue));
        return options;
    }

protected:
    int Execute(const QCommandLineParser& parser) override
    {
        const bool fromFile = parser.isSet(QStringLiteral("config"));
        WatchSettings settings;
        if (fromFile) {
            // With --config the file is the only source: any other option or any folder argument
            // is refused.
            for (const QString& name : parser.optionNames())
                if (name != QLatin1String("config")) return UsageError(Text(Msg::CliWatchConfigTakesNoOption));
            if (!parser.positionalArguments().isEmpty()) return UsageError(Text(Msg::CliWatchConfigTakesNoFolder));
            QString error;
            std::optional<WatchSettings> read = ReadWatchSettings(parser.value(QStringLiteral("config")), error);
            if (!read) {
                Complain(error);
                // A config that cannot be read exits with kUsageError, but only the reader's error
                // is printed, without the usage text.
                return kUsageError;
            }
            settings = *read;
        } else {
            // ReadPassOptions fills settings.options and returns a problem text, which is empty
            // when there is none.
            if (const QString problem = ReadPassOptions(parser, settings.options); !problem.isEmpty())
                return UsageError(problem);
            settings.output = parser.value(QStringLiteral("output"));
            settings.folders = parser.positionalArguments();
            settings.newOnly = parser.isSet(QStringLiteral("new-only"));
            settings.notify = !parser.isSet(QStringLiteral("no-notify"));
            // An output folder and at least one watched folder are both required on the command
            // line.
            if (settings.output.isEmpty()) return UsageError(Text(Msg::CliOutputRequired));
            if (settings.folders.isEmpty()) return UsageError(Text(Msg::CliWatchNoFolder));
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
            // Only an existing non-folder is refused here; a path that stat cannot find passes
            // this check.
            struct stat st;
            if (::stat(Native(root).constData(), &st) == 0 && !S_ISDIR(st.st_mode))
                return refuse(Text(Msg::CliNotAFolder).arg(folder));
            // Both the absolute strings and the canonical paths are compared, so the output folder
            // reached through a link also counts as watched.
            if (root == plan.outputFolder ||
                QFileInfo(root).canonicalFilePath() == QFileInfo(plan.outputFolder).canonicalFilePath())
                return refuse(Text(Msg::CliWatchOutputIsWatched).arg(folder));
            // Duplicate roots are dropped, keeping the first occurrence in its order.
            if (!plan.roots.contains(root)) plan.roots << root;
        }
        // A folder inside another watched folder is watched with it.
        QStringList roots;
        // Each root is tested against every other root, skipping itself, and it is dropped when
        // LiesInside reports it within one of them.
        for (const QString& root : std::as_const(plan.roots)) {
            bool inside = false;
            for (const QString& other : std::as_const(plan.roots))
                inside = inside || (other != root && LiesInside(root, other));
            if (!inside) roots << root;
        }
        plan.roots = roots;

        // A problem with the output folder is printed through OutputFolderMessage and exits with
        // kUsageError before any watching starts.
        const QString problem = OutputFolderProblem(plan.outputFolder, false, plan.madeFolders);
        if (!problem.isEmpty()) {
            Complain(OutputFolderMessage(plan.outputFolder, problem));
            return kUsageError;
        }
        // notice is declared before session, so it outlives the session whose callback holds it by
        // reference.
        DesktopNotice notice;
        WatchSession session(
            plan, [&notice](const QString& summary, const QString& body) { return notice.Show(summary, body); });
        // The bool returned by Run decides between kSuccess and kFailure.
        return session.Run() ? kSuccess : kFailure;
    }
};

}  // namespace

std::unique_ptr<Command> MakeWatchCommand()
{
    return std::make_unique<Watch>();
}
