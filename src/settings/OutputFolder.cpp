/*
 * Turns output-folder text from storage or from the output box into a folder to use, accepting
 * only paths that start with "/" once a leading "~" has been expanded. OutputDirForPass also
 * requires the folder to exist and reports why it refuses one.
 */
#include "settings/OutputFolder.h"

#include "settings/AppData.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool IsFullPath(const QString& path)
{
    return path.startsWith(QLatin1Char('/'));
}

}  // namespace

QString StartupOutputDir(const QString& stored)
{
    if (!IsFullPath(stored)) return QString();
    return PathWithDelimiter(stored);
}

QString ExpandHome(const QString& typed)
{
    if (typed == QLatin1String("~")) return QDir::homePath();
    // mid(1) keeps the "/", so "~/books" becomes the home folder followed by "/books"; "~user" is
    // left as typed.
    if (typed.startsWith(QLatin1String("~/"))) return QDir::homePath() + typed.mid(1);
    return typed;
}

std::optional<QString> OutputDirForPass(const QString& shown, Msg* why)
{
    const QString typed = ExpandHome(shown);
    std::optional<Msg> refusal;
    if (typed.isEmpty())
        refusal = Msg::OutputDirNotSelected;
    else if (!IsFullPath(typed))
        refusal = Msg::OutputDirRelative;
    else if (!QFileInfo(typed).isDir())
        refusal = Msg::OutputDirMissing;
    if (!refusal) return PathWithDelimiter(typed);
    if (why) *why = *refusal;
    return std::nullopt;
}

QString OutputDirAtShutdown(const QString& outputDir, const QString& shown)
{
    const QString typed = ExpandHome(shown);
    // An empty outputDir stays empty even when the box names a valid folder.
    if (IsFullPath(typed) && QFileInfo(typed).isDir() && !outputDir.isEmpty()) return typed;
    return outputDir;
}
