#pragma once
// The options that shape a pass, shared by the commands that file books (organize, watch): how
// they are offered on the command line and how their values are read, from there or from a file.

#include "organize/model/PassNames.h"
#include "organize/model/TargetPath.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <optional>

// --output, --move, --rename, --levels, --no-folders, --ascii-names and --on-clash, as every filing
// command offers them.
QList<QCommandLineOption> PassOptionList();

// Reads --move, --rename, --levels and --no-folders into options. Returns why they cannot be
// used, in the messages' language, empty when they can.
QString ReadPassOptions(const QCommandLineParser& parser, OrganizeOptions& options);

// The messages for a bad value, shared by the command line and a settings file.
QString UnknownRenameMode(const QString& mode);
QString UnknownFolderLevel(const QString& level);
QString UnknownOnClash(const QString& how);
QString LevelsWithoutFolders();
