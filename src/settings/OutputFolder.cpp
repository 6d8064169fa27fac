#include "settings/OutputFolder.h"

#include "settings/AppData.h"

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

std::optional<QString> OutputDirForPass(const QString& typed, Msg* why)
{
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

QString OutputDirAtShutdown(const QString& outputDir, const QString& typed)
{
    if (IsFullPath(typed) && QFileInfo(typed).isDir() && !outputDir.isEmpty()) return typed;
    return outputDir;
}
