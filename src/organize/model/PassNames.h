#pragma once
// The names of a layout's choices, as the command line and watch.conf take them and the journal
// records them: one table, so that what is written can always be read back.

#include "organize/model/TargetPath.h"

#include <QString>
#include <QStringList>
#include <optional>

// "none", "author-title" or "title-author"; "?" for a value outside the enumeration.
QString RenameModeName(RenameMode mode);
// The mode of one of those names; nullopt for any other text.
std::optional<RenameMode> RenameModeNamed(const QString& name);

// "skip", "language" or "number"; and back.
QString ClashNamingName(ClashNaming naming);
std::optional<ClashNaming> ClashNamingNamed(const QString& name);

// The folder levels that options turn on, by name, in the order they nest.
QStringList FolderLevelNames(const OrganizeOptions& options);
// Turns on exactly the levels that list names (a comma list of language, author, series and title,
// with spaces around a name allowed). Returns the first name it does not know, with the levels
// then undefined; nullopt when it knew them all.
std::optional<QString> SetFolderLevels(const QString& list, OrganizeOptions& options);
