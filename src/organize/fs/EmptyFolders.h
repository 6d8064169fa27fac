#pragma once
// Removal of the empty folders of a tree. A name beginning with "." is hidden: hidden entries
// count as content, and hidden folders are neither visited nor removed. The one exception is
// this program's own temporary files (TemporaryFiles.h) that no process holds: a killed pass
// left them, and they go first, so that the folder they kept can go too.

#include <QString>
#include <functional>

// True when the folder can be listed and holds nothing but "." and "..".
bool IsFolderEmpty(const QString& path);

// Removes every empty folder below path, bottom-up, and path itself when it ends up empty.
// Symbolic links below path are never followed; when path itself is a link to a folder, that
// folder is cleaned and the link stays. A removal the system refuses (rights, busy) is passed over.
// Names are handled as bytes, so a folder whose name is not valid UTF-8 goes like any other.
// removed, when given, hears each folder removed.
// Returns true when the walk ran to its end, false when path could not be listed at all.
// Throws std::invalid_argument for an empty or relative path, before anything is removed, and
// std::runtime_error when a folder about to be removed is no longer an empty folder.
bool DeleteEmptyFolders(const QString& path, const std::function<void(const QString& removed)>& removed = {});
