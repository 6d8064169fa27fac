/*
 * Creates a folder path with its missing parents. CreateFolderPath walks up from the cleaned path
 * with stat until some level exists, collecting the missing levels outermost first. It then makes
 * each level through MakeFolder, which counts a folder made meanwhile by another process as
 * success. On failure it records the errno and the level where it stopped.
 */
#include "organize/fs/FolderCreation.h"

#include "organize/fs/NativePath.h"

#include <QDir>

#include <cerrno>
#include <sys/stat.h>

int MakeFolder(const QByteArray& native, bool& made)
{
    made = ::mkdir(native.constData(), 0777) == 0;
    if (made) return 0;
    const int error = errno;
    struct stat st;
    // EEXIST is returned only when stat shows something other than a folder; a folder that another
    // process made meanwhile counts as success.
    if (error == EEXIST && ::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
    return error;
}

FolderCreation CreateFolderPath(const QString& folder)
{
    FolderCreation result;
    const QString clean = QDir::cleanPath(folder);

    // The levels that are missing, innermost first, found by walking up to one that exists.
    QStringList missing;
    QString level = clean;
    for (;;) {
        struct stat st;
        if (::stat(Native(level).constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                result.error = ENOTDIR;
                result.failedAt = level;
                return result;
            }
            break;
        }
        if (errno != ENOENT) {
            result.error = errno;
            result.failedAt = level;
            return result;
        }
        missing.prepend(level);
        const qsizetype slash = level.lastIndexOf(QLatin1Char('/'));
        // For "/a/b" where only "/" exists, missing becomes "/a" then "/a/b". The slash found at
        // index 0 in "/a" ends the walk, and a relative path stops at its first level, where the
        // result is -1.
        if (slash <= 0) break;  // the root, or a relative path's first level
        level = level.left(slash);
    }

    for (const QString& path : std::as_const(missing)) {
        bool made = false;
        const int error = MakeFolder(Native(path), made);
        if (error == 0) {
            if (made) result.created << path;  // else made by someone else meanwhile
            continue;
        }
        // EEXIST from MakeFolder means a non-folder is in the way, which is reported as ENOTDIR,
        // as the upward walk reports it.
        result.error = error == EEXIST ? ENOTDIR : error;
        result.failedAt = path;
        return result;
    }
    result.ok = true;
    return result;
}
