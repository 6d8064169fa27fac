#pragma once
// A tree of folders watched through one inotify descriptor. The event loop wakes only when the
// kernel has news (a QSocketNotifier on the descriptor): nothing polls. Folders made or moved in
// below a watched folder are watched as they come; hidden folders, links to folders and skipped
// folders (the output folder) are not.

#include "watch/WatchClock.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <sys/stat.h>
#include <sys/types.h>
#include <unordered_map>
#include <utility>
#include <vector>

class QSocketNotifier;

// Whether name is one a book may have once it is complete: a book format's (IsBookPath: *.epub,
// *.pdf, *.fb2.zip...), not hidden, and not one of
// the names browsers and download tools give a download until it is done (.part, .crdownload,
// .download, .tmp).
bool IsFinishedBookName(const QByteArray& name);

class FolderWatch : public QObject {
    Q_OBJECT
public:
    // A book met while folders are added: its path and what stat said of it.
    using Found = std::function<void(const QString& path, const struct stat& st)>;

    // clock: the wall clock that SyncedAt() is read on.
    explicit FolderWatch(WatchClock& clock = WatchClock::System());
    ~FolderWatch() override;
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // errno of the failed inotify_init1, 0 when the descriptor is there.
    int InitError() const { return m_initError; }

    // A folder neither watched nor searched, with everything below it: known by its path (absolute,
    // without a final "/"), and by its identity while it is there.
    void SkipFolder(const QString& folder);

    // Watches root (absolute, without a final "/") and the folders below it, and reports the books
    // in them through found. Returns 0, or the errno of watching root itself; a folder below it
    // that cannot be watched is reported through WatchFailed and left out.
    int AddRoot(const QString& root, const Found& found);
    // Stops watching root and the folders below it.
    void RemoveRoot(const QString& root);
    // Walks every root again: folders missed are watched, and every book is reported.
    void Rescan(const Found& found);

    // Wall-clock time (ms since the epoch) up to which every change has been reported, unless an
    // overflow said otherwise.
    qint64 SyncedAt() const { return m_syncedAt; }
    // How many folders are watched.
    std::size_t FolderCount() const { return m_folders.size(); }

    // Reads and reports what the kernel has queued. The event loop calls it when there is news; a
    // long pass calls it between books, so that the kernel's queue does not overflow meanwhile.
    void ReadEvents();

signals:
    // A book was closed after writing, or moved in under its final name.
    void BookArrived(const QString& path);
    // A book went away (deleted, or moved out or to another name).
    void BookLeft(const QString& path);
    // A book in a folder that was made or moved in below a watched folder.
    void BookFound(const QString& path);
    // The kernel's event queue overflowed: changes since `since` (ms since the epoch) may be lost.
    void Overflowed(qint64 since);
    // A root is no longer there (removed, moved away or unmounted); it is not watched any more.
    void RootGone(const QString& root);
    // A folder could not be watched (errno).
    void WatchFailed(const QString& folder, int error);

private:
    struct Folder {
        QString path;  // ends in "/"
        QString root;  // the root it lies below (or is), without a final "/"
    };

    void HandleEvent(int wd, uint32_t mask, const QByteArray& name);
    // Watches folder (ending in "/") and the folders below it. 0, or the errno of folder itself.
    int AddTree(const QString& folder, const QString& root, bool isRoot, const Found& found);
    void RemoveTree(const QString& folder);
    bool Skipped(const QString& folder, const struct stat& st) const;

    int m_fd = -1;
    WatchClock& m_clock;
    int m_initError = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unordered_map<int, Folder> m_folders;  // watch descriptor -> folder
    std::vector<QString> m_roots;               // without a final "/"
    std::vector<std::pair<dev_t, ino_t>> m_skipped;
    QStringList m_skippedPaths;  // each ends in "/"
    qint64 m_syncedAt = 0;
};
