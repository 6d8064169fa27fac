#include "settings/OutputFolder.h"

#include "settings/AppData.h"

#include <QFileInfo>

QString StartupOutputDir(const QString& stored)
{
    return PathWithDelimiter(stored);
}

std::optional<QString> OutputDirForPass(const QString& typed)
{
    if (typed.isEmpty() || !QFileInfo(typed).isDir()) return std::nullopt;
    return PathWithDelimiter(typed);
}

QString OutputDirAtShutdown(const QString& outputDir, const QString& typed)
{
    if (!typed.isEmpty() && QFileInfo(typed).isDir() && !outputDir.isEmpty()) return typed;
    return outputDir;
}
