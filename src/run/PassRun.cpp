#include "run/PassRun.h"

#include "run/Console.h"
#include "run/Interrupt.h"
#include "run/OrganizeReport.h"

#include "organize/fs/FolderCreation.h"
#include "organize/fs/NativePath.h"
#include "organize/pass/OrganizePass.h"
#include "settings/AppData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

QString AbsoluteFolder(const QString& path)
{
    return AbsolutePath(path);
}

bool LiesInside(const QString& inner, const QString& outer)
{
    const QString a = CanonicalPath(inner);
    const QString b = CanonicalPath(outer);
    if (a.isEmpty() || b.isEmpty()) return false;
    return a.startsWith(PathWithDelimiter(b)) && a != b;
}

QString OutputFolderProblem(const QString& folder, bool dryRun, QStringList& made)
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
            // Something stands there that leads nowhere (a link to a drive that is not
            // mounted): making the folder would meet it, as the real pass does.
            if (::lstat(Native(existing).constData(), &st) == 0) return SystemReason(ENOTDIR);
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

QString OutputFolderMessage(const QString& folder, const QString& problem)
{
    return Text(Msg::CliOutputFolderUnusable).arg(folder, problem);
}

PassSummary RunPass(const PassRequest& request)
{
    OrganizePass pass(PathWithDelimiter(request.outputFolder), EnglishMessages());
    pass.SetDryRun(request.dryRun);
    pass.Journal().AddFolders(request.madeFolders);  // undo removes them again when they are empty
    OrganizeReport report(request.command, request.rows, request.options, request.edits, request.json, request.dryRun);
    report.SetRowDone(request.rowDone);
    PassSummary summary;
    {
        InterruptGuard guard;
        summary.flushed = pass.Run(report);
    }
    report.Finish();
    // The journal takes the output folder's levels made above with its first line. A pass that
    // wrote none filed nothing and made nothing in them, and no undo would ever take them back:
    // they go now, innermost first, as far as they are still empty.
    if (!pass.Journal().Started())
        for (auto folder = request.madeFolders.crbegin(); folder != request.madeFolders.crend(); ++folder)
            if (::rmdir(Native(*folder).constData()) != 0) break;
    summary.handled = static_cast<int>(report.Handled());
    summary.filed = static_cast<int>(report.Filed());
    summary.allDone = report.AllDone();
    summary.interrupted = g_organizeInterrupted != 0;
    if (summary.interrupted) Complain(request.command, Text(Msg::CliPassInterrupted));
    if (!summary.flushed) Complain(request.command, Text(Msg::CliCopiesNotFlushed));
    if (pass.Journal().Failed())
        Complain(request.command,
                 Text(Msg::CliPassStoppedNoJournal).arg(FaultText(pass.Journal().Error(), EnglishMessages())));
    return summary;
}
