#pragma once
// Making a folder path with its missing parents, telling which folders were made and, on failure,
// the system's reason, so that a pass can report it and take back exactly what it made.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct FolderCreation {
    bool ok = false;
    int error = 0;        // errno of the failure
    QString failedAt;     // the folder that could not be made or is not a folder
    QStringList created;  // the folders made by this call, outermost first, without a final "/"
};

// Makes one folder (mode 0777 less the umask), given as the bytes the system takes. 0 when the
// folder is there afterwards (made tells whether this call made it, rather than another process
// meanwhile), else mkdir's errno: EEXIST when something other than a folder is in the way.
int MakeFolder(const QByteArray& native, bool& made);

// Makes folder and every missing parent (mode 0777 less the umask). A level that exists as a
// folder, or that another process makes meanwhile, is used as it is; one that exists as anything
// else fails with ENOTDIR. On failure, the folders made before it stay (and are listed).
FolderCreation CreateFolderPath(const QString& folder);
