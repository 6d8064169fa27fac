#include "organize/journal/JournalWriter.h"

#include "organize/fs/NativePath.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int LockFile(int fd, bool wait)
{
    for (;;) {
        if (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) return 0;
        if (errno != EINTR) return errno;
    }
}

// A file in folder without a name, locked and holding firstLine; -1 when the file system has no
// unnamed files (or another step failed: error says why).
int UnnamedLockedFile(const QByteArray& folder, const QByteArray& firstLine, int& error)
{
    const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    error = LockFile(fd, true);
    if (error == 0 && ::write(fd, firstLine.constData(), static_cast<size_t>(firstLine.size())) != firstLine.size())
        error = errno ? errno : EIO;
    if (error != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

JournalWriter::~JournalWriter()
{
    Close();
}

void JournalWriter::Fail(Msg what, const QString& path, int error)
{
    if (m_error.IsEmpty()) m_error = Fault{what, path, error};
}

bool JournalWriter::Create(const QString& folder, const QString& stem, const QByteArray& firstLine)
{
    m_folder = folder;
    const QByteArray nativeFolder = Native(folder);
    auto name = [&](int attempt) {
        return folder + QLatin1Char('/') + stem + (attempt ? QStringLiteral("-%1").arg(attempt) : QString()) +
            QStringLiteral(".jsonl");
    };

    int error = 0;
    int fd = UnnamedLockedFile(nativeFolder, firstLine, error);
    if (fd >= 0) {
        // linkat never replaces a name: the first free one is the journal's.
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString path = name(attempt);
            if (::linkat(AT_FDCWD, self, AT_FDCWD, Native(path).constData(), AT_SYMLINK_FOLLOW) == 0) {
                m_fd = fd;
                m_path = path;
                // Reopened for appending: O_TMPFILE files cannot be opened with O_APPEND.
                ::lseek(m_fd, 0, SEEK_END);
                return true;
            }
            error = errno;
            if (error != EEXIST) break;
        }
        ::close(fd);
        if (error != ENOENT && error != EPERM && error != EXDEV) {
            Fail(Msg::FaultCreateJournal, folder, error);
            return false;
        }
    }

    // No unnamed files here: a hidden name first, locked, then renamed without replacing.
    QByteArray hidden = nativeFolder + "/.journal-XXXXXX";
    fd = ::mkostemp(hidden.data(), O_CLOEXEC | O_APPEND);
    if (fd < 0) {
        Fail(Msg::FaultCreateJournal, folder, errno);
        return false;
    }
    error = LockFile(fd, true);
    if (error == 0 && ::write(fd, firstLine.constData(), static_cast<size_t>(firstLine.size())) != firstLine.size())
        error = errno ? errno : EIO;
    for (int attempt = 0; error == 0 && attempt < 100; ++attempt) {
        const QString path = name(attempt);
        if (::renameat2(AT_FDCWD, hidden.constData(), AT_FDCWD, Native(path).constData(), RENAME_NOREPLACE) == 0) {
            m_fd = fd;
            m_path = path;
            return true;
        }
        error = errno;
        if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
            // No no-replace rename: a hard link fails on a taken name just as well.
            if (::link(hidden.constData(), Native(path).constData()) == 0) {
                ::unlink(hidden.constData());
                m_fd = fd;
                m_path = path;
                return true;
            }
            error = errno;
        }
        if (error == EEXIST) error = 0;
    }
    ::unlink(hidden.constData());
    ::close(fd);
    Fail(Msg::FaultCreateJournal, folder, error ? error : EEXIST);
    return false;
}

namespace {

// An undo marks itself with a write lock on the journal's first byte (an open-file-description
// lock, which neither meets the flock nor ends with another descriptor of the process), so that
// an undo that finds the journal locked can say who holds it.
struct flock FirstByte(short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    return lock;
}

bool UndoHolds(int fd)
{
    struct flock lock = FirstByte(F_WRLCK);
    return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

}  // namespace

JournalWriter::Opened JournalWriter::Open(const QString& path, bool wait, bool* undoRunning)
{
    Close();
    m_path = path;
    m_folder = QFileInfo(path).path();
    m_folderSynced = true;  // the journal's name is on the disk since its pass
    const int fd = ::open(Native(path).constData(), O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        Fail(Msg::FaultOpenJournal, path, errno);
        return Opened::Failed;
    }
    int error = LockFile(fd, wait);
    // A listing takes a shared lock for a moment: that is no reason to refuse.
    for (int attempt = 0; error == EWOULDBLOCK && attempt < 20 && !UndoHolds(fd); ++attempt) {
        ::usleep(10 * 1000);
        error = LockFile(fd, false);
    }
    if (error == EWOULDBLOCK) {
        if (undoRunning) *undoRunning = UndoHolds(fd);
        ::close(fd);
        return Opened::Busy;
    }
    if (error != 0) {
        ::close(fd);
        Fail(Msg::FaultOpenJournal, path, error);
        return Opened::Failed;
    }
    struct flock mark = FirstByte(F_WRLCK);
    ::fcntl(fd, F_OFD_SETLK, &mark);
    m_fd = fd;
    return Opened::Locked;
}

bool JournalWriter::Append(const QByteArray& lines)
{
    if (m_fd < 0 || Failed()) return false;
    qsizetype done = 0;
    while (done < lines.size()) {
        const ssize_t written = ::write(m_fd, lines.constData() + done, static_cast<size_t>(lines.size() - done));
        if (written < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            Fail(Msg::FaultWriteJournal, m_path, error);
            // A full disk takes part of a line: what was written of it goes again, so that the
            // journal ends on a whole line and undo reads it as its pass left it.
            if (done > 0) {
                struct stat st;
                if (::fstat(m_fd, &st) == 0 && st.st_size >= done) (void)::ftruncate(m_fd, st.st_size - done);
            }
            return false;
        }
        done += written;
    }
    return true;
}

bool JournalWriter::Truncate(qint64 size)
{
    if (m_fd < 0 || Failed()) return false;
    if (::ftruncate(m_fd, size) != 0) {
        Fail(Msg::FaultWriteJournal, m_path, errno);
        return false;
    }
    return true;
}

bool JournalWriter::Sync()
{
    if (m_fd < 0) return !Failed();
    if (::fdatasync(m_fd) != 0) {
        Fail(Msg::FaultSyncJournal, m_path, errno);
        return false;
    }
    if (!m_folderSynced) {
        const int dir = ::open(Native(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        m_folderSynced = true;
    }
    return !Failed();
}

void JournalWriter::Close()
{
    // Closing the last descriptor releases the flock.
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}
