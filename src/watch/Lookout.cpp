#include "watch/Lookout.h"

#include "watch/InotifyEvents.h"
#include "organize/fs/NativePath.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsFolder(const QString& path)
{
    struct stat st;
    return ::stat(Native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

Lookout::Lookout()
{
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, &Lookout::ReadEvents);
    }
    // The kernel marks the mount table with a priority event whenever a file system is mounted
    // or unmounted; the mark is taken by the wait that sees it.
    m_mountsFd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (m_mountsFd >= 0) {
        m_mountsNotifier = std::make_unique<QSocketNotifier>(m_mountsFd, QSocketNotifier::Exception);
        connect(m_mountsNotifier.get(), &QSocketNotifier::activated, this, &Lookout::MountsChanged);
    }
}

Lookout::~Lookout()
{
    m_notifier.reset();
    m_mountsNotifier.reset();
    if (m_fd >= 0) ::close(m_fd);
    if (m_mountsFd >= 0) ::close(m_mountsFd);
}

void Lookout::Await(const QStringList& folders)
{
    if (m_fd < 0) return;
    // The watches still wanted are kept all along (adding a watch that is there gives its own
    // descriptor back): a folder made while they were given up and made anew would go unseen.
    QList<int> watches;
    for (const QString& folder : folders) {
        // The nearest folder above that is there, watched; the folder below it on the way is
        // looked at once more after that, as it may have been made in between, unseen by the
        // watch: then the watch goes one deeper. Bounded, should folders come and go meanwhile.
        const qsizetype depth = folder.count(QLatin1Char('/'));
        for (qsizetype tries = 0; tries <= 2 * depth; ++tries) {
            QString above = folder;
            QString below;
            for (;;) {
                const qsizetype slash = above.lastIndexOf(QLatin1Char('/'));
                below = above;
                above = slash <= 0 ? QStringLiteral("/") : above.left(slash);
                if (IsFolder(above) || above == QLatin1String("/")) break;
            }
            const int wd = ::inotify_add_watch(m_fd, Native(above).constData(),
                                               IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
            if (wd >= 0 && !watches.contains(wd)) watches << wd;
            if (below == folder || !IsFolder(below)) break;
        }
    }
    for (const int wd : std::as_const(m_watches))
        if (!watches.contains(wd)) ::inotify_rm_watch(m_fd, wd);
    m_watches = watches;
}

void Lookout::ReadEvents()
{
    bool folders = false;
    DrainInotify(m_fd, [&](const struct inotify_event& event) {
        // Only folders matter; the folder above going away means looking higher up.
        if ((event.mask & IN_ISDIR) || (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_Q_OVERFLOW))) folders = true;
    });
    if (folders) emit FoldersChanged();
}
