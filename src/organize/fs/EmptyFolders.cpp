#include "organize/fs/EmptyFolders.h"

#include "organize/fs/NativePath.h"
#include "organize/fs/TemporaryFiles.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using RemovedCallback = std::function<void(const QString&)>;

std::string Text(const QByteArray& path)
{
    return path.toStdString();
}

bool IsEmptyFolder(const QByteArray& path)
{
    DIR* dir = ::opendir(path.constData());
    if (!dir) return false;
    bool empty = true;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        empty = false;
        break;
    }
    ::closedir(dir);
    return empty;
}

// Removes one folder that must exist and be empty; a refusal by the system is passed over.
void RemoveFolder(const QByteArray& path, const RemovedCallback& removed)
{
    // A link that leads to a folder names an existing folder (only the folder the user named can
    // be one: the walk itself never enters links). rmdir refuses a link, and that refusal is
    // passed over below like any other, so the link and what it leads to both stay.
    struct stat st;
    if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw std::runtime_error("The folder is gone or is not a folder: " + Text(path));
    if (!IsEmptyFolder(path)) throw std::runtime_error("The folder is not empty: " + Text(path));
    if (::rmdir(path.constData()) == 0) {
        if (removed) removed(FromNative(path));
        return;
    }
    // Missing rights, a busy mount point, a read-only file system, or a file that appeared
    // just now: the folder stays, and the walk goes on.
}

// The names of the visible real folders in path (names not beginning with "."; a link to a
// folder is not one), of this program's temporary files there, and of the other files, one of
// which may be a reservation. False when the folder cannot be listed. Names stay bytes: a name
// that is not valid UTF-8 would not survive a trip through text.
bool VisibleFolders(const QByteArray& path, std::vector<QByteArray>& folders, std::vector<QByteArray>& temporaries,
                    std::vector<QByteArray>& files)
{
    DIR* dir = ::opendir(path.constData());
    if (!dir) return false;
    while (const dirent* entry = ::readdir(dir)) {
        if (IsTemporaryName(entry->d_name)) temporaries.emplace_back(entry->d_name);
        if (entry->d_name[0] == '.') continue;
        bool folder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st;
            folder = ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        if (folder)
            folders.emplace_back(entry->d_name);
        else if (entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN)
            files.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return true;
}

bool Clean(const QByteArray& path, const RemovedCallback& removed)
{
    // The names are read first and the listing closed, so that removals do not disturb it and
    // a deep tree does not hold a listing open per level.
    std::vector<QByteArray> folders, temporaries, files;
    const bool listed = VisibleFolders(path, folders, temporaries, files);
    // What a killed transfer left here is no content: it goes when no process holds it. A
    // reservation has the name of the book it held; it is told by its size and text.
    if (!temporaries.empty()) ClearStaleTemporaries(path, temporaries);
    const QByteArray prefix = path == "/" ? path : path + '/';
    for (const QByteArray& name : files) ClearStaleReservation(prefix + name);
    for (const QByteArray& name : folders) {
        const QByteArray sub = prefix + name;
        if (IsEmptyFolder(sub)) {
            RemoveFolder(sub, removed);
            continue;
        }
        Clean(sub, removed);
        // Still there and empty only when its own removal was refused; one more try.
        if (IsEmptyFolder(sub)) Clean(sub, removed);
    }
    if (IsEmptyFolder(path)) RemoveFolder(path, removed);
    return listed;
}

}  // namespace

bool IsFolderEmpty(const QString& path)
{
    return IsEmptyFolder(Native(path));
}

bool DeleteEmptyFolders(const QString& path, const std::function<void(const QString& removed)>& removed)
{
    // An empty text would otherwise mean the current folder, a relative one some folder that
    // depends on where the program was started.
    if (path.isEmpty()) throw std::invalid_argument("No folder given for the removal of empty folders");
    if (!path.startsWith(QLatin1Char('/')))
        throw std::invalid_argument("Not a full folder path: " + path.toStdString());
    QByteArray native = Native(path);
    while (native.size() > 1 && native.endsWith('/')) native.chop(1);
    return Clean(native, removed);
}
