#pragma once
// Shows a file in the desktop's file manager, with the file selected.

#include <QString>
#include <functional>

// Asks the file manager (org.freedesktop.FileManager1.ShowItems) to open the folder holding path
// with path selected; when no file manager answers, opens the folder. False when nothing exists
// at path or neither way worked.
bool ShowFileInFolder(const QString& path);

// Tests replace the file manager with a recorder, which hears the full path of an existing
// file; an empty function restores the real file manager.
using ShowFileInFolderFunction = std::function<bool(const QString& path)>;
void SetShowFileInFolderFunction(ShowFileInFolderFunction function);
