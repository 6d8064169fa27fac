#pragma once
// The books below a folder, as the commands that take folders find them.

#include <QString>
#include <QStringList>

// Appends every .epub file below folder (any depth, letter case of the extension ignored) in the
// order the folder search meets them: a folder's own files before its subfolders. Returns false
// when the search ended early; what it found is appended all the same.
bool AppendBooksIn(const QString& folder, QStringList& books);
