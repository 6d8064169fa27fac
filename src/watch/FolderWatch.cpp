#include "watch/FolderWatch.h"

#include "watch/InotifyEvents.h"
#include "organize/fs/NativePath.h"
#include "organize/model/TargetPath.h"

#include <QSocketNotifier>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// What a watched folder reports: books closed after writing, moved in or out, or deleted; folders
// made or moved in or out; and the folder itself going away.
constexpr uint32_t kFolderEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE |
    IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

bool EndsWithNoCase(const QByteArray& name, const char* suffix)
{
    const qsizetype length = static_cast<qsizetype>(std::strlen(suffix));
    return name.size() >= length && name.right(length).compare(suffix, Qt::CaseInsensitive) == 0;
}

bool Hidden(const QByteArray& name)
{
    return name.startsWith('.');
}

// A book format's name (IsBookPath). The kernel gives names as bytes; the extensions are ASCII,
// so what is not UTF-8 in the rest of the name changes nothing.
bool IsBookName(const QByteArray& name)
{
    return IsBookPath(QString::fromUtf8(name));
}

}  // namespace

bool IsFinishedBookName(const QByteArray& name)
{
    if (Hidden(name)) return false;
    for (const char* unfinished : {".part", ".crdownload", ".download", ".tmp"})
        if (EndsWithNoCase(name, unfinished)) return false;
    return IsBookName(name);
}

FolderWatch::FolderWatch(WatchClock& clock) : m_clock(clock), m_syncedAt(clock.WallMs())
{
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        m_initError = errno;
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &FolderWatch::ReadEvents);
}

FolderWatch::~FolderWatch()
{
    m_notifier.reset();
    if (m_fd >= 0) ::close(m_fd);
}

void FolderWatch::SkipFolder(const QString& folder)
{
    m_skippedPaths << folder + QLatin1Char('/');
    struct stat st;
    if (::stat(Native(folder).constData(), &st) == 0) m_skipped.emplace_back(st.st_dev, st.st_ino);
}

bool FolderWatch::Skipped(const QString& folder, const struct stat& st) const
{
    // By path too: a skipped folder made anew is another folder on disk, but still the one meant.
    if (m_skippedPaths.contains(folder)) return true;
    for (const auto& [device, inode] : m_skipped)
        if (st.st_dev == device && st.st_ino == inode) return true;
    return false;
}

int FolderWatch::AddRoot(const QString& root, const Found& found)
{
    if (m_fd < 0) return m_initError;
    const int error = AddTree(root + QLatin1Char('/'), root, true, found);
    if (error == 0) m_roots.push_back(root);
    return error;
}

void FolderWatch::RemoveRoot(const QString& root)
{
    std::erase(m_roots, root);
    RemoveTree(root + QLatin1Char('/'));
}

void FolderWatch::Rescan(const Found& found)
{
    const std::vector<QString> roots = m_roots;
    for (const QString& root : roots) {
        if (AddTree(root + QLatin1Char('/'), root, true, found) != 0) {
            // Gone meanwhile: its own events say so, or they were lost with the overflow.
            RemoveRoot(root);
            emit RootGone(root);
        }
    }
}

int FolderWatch::AddTree(const QString& start, const QString& root, bool isRoot, const Found& found)
{
    // Watched before it is listed, so that nothing made meanwhile is missed; a folder met twice
    // (through a root inside another) is walked once.
    std::set<std::pair<dev_t, ino_t>> walked;
    std::function<int(const QString&, bool)> walk = [&](const QString& folder, bool top) -> int {
        const QByteArray native = Native(folder);
        const int wd = ::inotify_add_watch(m_fd, native.constData(), kFolderEvents | (top ? 0 : IN_DONT_FOLLOW));
        if (wd < 0) return errno;
        const int dirFd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (top ? 0 : O_NOFOLLOW));
        if (dirFd < 0) {
            const int error = errno;
            if (!top || error != EACCES) {
                ::inotify_rm_watch(m_fd, wd);
                return error;
            }
        }
        m_folders[wd] = Folder{folder, root};
        if (dirFd < 0) return 0;  // a root that may be watched but not listed
        struct stat folderStat;
        if (::fstat(dirFd, &folderStat) != 0 || !walked.emplace(folderStat.st_dev, folderStat.st_ino).second) {
            ::close(dirFd);
            return 0;
        }
        std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(dirFd), &::closedir);
        if (!listing) {
            ::close(dirFd);
            return 0;
        }
        std::vector<QString> subfolders;
        while (const dirent* entry = ::readdir(listing.get())) {
            const QByteArray name(entry->d_name);
            if (name == "." || name == ".." || Hidden(name)) continue;
            const bool maybeFolder = entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN;
            const bool maybeBook = entry->d_type != DT_DIR && IsFinishedBookName(name);
            if (!maybeFolder && !maybeBook) continue;
            struct stat st;
            // Folders are taken as they are, never through a link; books may be links to files.
            if (::fstatat(::dirfd(listing.get()), name.constData(), &st, maybeBook ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (S_ISDIR(st.st_mode)) {
                const QString subfolder = folder + FromNative(name) + QLatin1Char('/');
                if (maybeFolder && !Skipped(subfolder, st)) subfolders.push_back(subfolder);
            } else if (S_ISREG(st.st_mode) && maybeBook && found) {
                found(folder + FromNative(name), st);
            }
        }
        listing.reset();  // one open listing at a time, however deep the tree
        for (const QString& subfolder : subfolders)
            if (const int error = walk(subfolder, false);
                error != 0 && error != ENOENT && error != ENOTDIR && error != ELOOP)
                emit WatchFailed(subfolder.chopped(1), error);
        return 0;
    };
    return walk(start, isRoot);
}

void FolderWatch::RemoveTree(const QString& folder)
{
    for (auto it = m_folders.begin(); it != m_folders.end();) {
        if (it->second.path.startsWith(folder)) {
            ::inotify_rm_watch(m_fd, it->first);
            it = m_folders.erase(it);
        } else {
            ++it;
        }
    }
}

void FolderWatch::ReadEvents()
{
    const qint64 drainStarted = m_clock.WallMs();
    bool overflowed = false;
    DrainInotify(m_fd, [&](const struct inotify_event& event) {
        if (event.mask & IN_Q_OVERFLOW)
            overflowed = true;
        else
            HandleEvent(event.wd, event.mask, event.len > 0 ? QByteArray(event.name) : QByteArray());
    });
    if (overflowed) {
        const qint64 since = m_syncedAt;
        m_syncedAt = drainStarted;
        emit Overflowed(since);
    } else {
        m_syncedAt = drainStarted;
    }
}

void FolderWatch::HandleEvent(int wd, uint32_t mask, const QByteArray& name)
{
    const auto it = m_folders.find(wd);
    if (it == m_folders.end()) return;  // a watch given up a moment ago
    const Folder folder = it->second;
    const bool isRootFolder = folder.path.size() == folder.root.size() + 1;

    if (mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
        if (mask & IN_IGNORED) m_folders.erase(wd);
        // Below a root, the parent's event has said it already; a root has no watched parent.
        if (isRootFolder && std::find(m_roots.begin(), m_roots.end(), folder.root) != m_roots.end()) {
            RemoveRoot(folder.root);
            emit RootGone(folder.root);
        }
        return;
    }
    if (name.isEmpty()) return;
    const QString path = folder.path + FromNative(name);
    if (mask & IN_ISDIR) {
        if (mask & IN_MOVED_FROM) {
            RemoveTree(path + QLatin1Char('/'));
        } else if ((mask & (IN_CREATE | IN_MOVED_TO)) && !Hidden(name)) {
            struct stat st;
            if (::stat(Native(path).constData(), &st) == 0 && Skipped(path + QLatin1Char('/'), st)) return;
            const int error = AddTree(path + QLatin1Char('/'), folder.root, false,
                                      [this](const QString& book, const struct stat&) { emit BookFound(book); });
            if (error != 0 && error != ENOENT && error != ENOTDIR) emit WatchFailed(path, error);
        }
        return;
    }
    if ((mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) && IsFinishedBookName(name))
        emit BookArrived(path);
    else if ((mask & (IN_DELETE | IN_MOVED_FROM)) && IsBookName(name))
        emit BookLeft(path);
}
