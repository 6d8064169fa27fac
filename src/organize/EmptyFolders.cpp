#include "organize/EmptyFolders.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

std::string Utf8(const QString& text) { return text.toStdString(); }

// path without its final "/" (but "/" stays "/").
QString WithoutFinalSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

// Removes one folder that must exist and be empty; a refusal by the system is passed over.
void RemoveFolder(const QString& path, const std::function<void(const QString&)>& removed)
{
    const QByteArray native = Native(path);
    // A link that leads to a folder names an existing folder (only the folder the user named can
    // be one: the walk itself never enters links). rmdir refuses a link, and that refusal is
    // passed over below like any other, so the link and what it leads to both stay.
    struct stat st;
    if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw std::runtime_error("The folder is gone or is not a folder: " + Utf8(path));
    if (!IsFolderEmpty(path)) throw std::runtime_error("The folder is not empty: " + Utf8(path));
    if (::rmdir(native.constData()) == 0) {
        if (removed) removed(path);
        return;
    }
    // Missing rights, a busy mount point, a read-only file system, or a file that appeared
    // just now: the folder stays, and the walk goes on.
}

struct Entry {
    QString name;
    bool folder;
};

// The visible entries of path (names not beginning with "."), with whether each is a real folder
// (a link to a folder is not one). nullopt-like false when the folder cannot be listed.
bool ListVisible(const QString& path, std::vector<Entry>& entries)
{
    const QByteArray native = Native(path);
    DIR* dir = ::opendir(native.constData());
    if (!dir) return false;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) break;
        if (entry->d_name[0] == '.') continue;
        bool folder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st;
            folder = ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        entries.push_back({QFile::decodeName(entry->d_name), folder});
    }
    ::closedir(dir);
    return true;
}

bool Clean(const QString& path, const std::function<void(const QString&)>& removed)
{
    // The names are read first and the listing closed, so that removals do not disturb it and
    // a deep tree does not hold a listing open per level.
    std::vector<Entry> entries;
    const bool listed = ListVisible(path, entries);
    const QString prefix = path == QLatin1String("/") ? path : path + QLatin1Char('/');
    for (const Entry& entry : entries) {
        if (!entry.folder) continue;
        const QString sub = prefix + entry.name;
        if (IsFolderEmpty(sub)) {
            RemoveFolder(sub, removed);
            continue;
        }
        Clean(sub, removed);
        // Still there and empty only when its own removal was refused; one more try.
        if (IsFolderEmpty(sub)) Clean(sub, removed);
    }
    if (IsFolderEmpty(path)) RemoveFolder(path, removed);
    return listed;
}

}  // namespace

bool IsFolderEmpty(const QString& path)
{
    const QByteArray native = Native(path);
    DIR* dir = ::opendir(native.constData());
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

bool DeleteEmptyFolders(const QString& path, const std::function<void(const QString& removed)>& removed)
{
    // An empty text would otherwise mean the current folder, a relative one some folder that
    // depends on where the program was started.
    if (path.isEmpty()) throw std::invalid_argument("No folder given for the removal of empty folders");
    if (!path.startsWith(QLatin1Char('/')))
        throw std::invalid_argument("Not a full folder path: " + Utf8(path));
    return Clean(WithoutFinalSlash(path), removed);
}
