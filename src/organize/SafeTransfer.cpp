#include "organize/SafeTransfer.h"

#include "organize/NativePath.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// A file descriptor that closes itself.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { Reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    // Closes now and reports close's result (a network file system may report a write error here).
    int Close()
    {
        const int result = m_fd >= 0 ? ::close(m_fd) : 0;
        m_fd = -1;
        return result;
    }
    void Reset()
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

QByteArray ParentFolder(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return QByteArrayLiteral(".");
    if (slash == 0) return QByteArrayLiteral("/");
    return path.left(slash);
}

TransferResult Fail(int error, Msg what)
{
    TransferResult result;
    result.status = TransferStatus::Failed;
    result.error = error;
    result.fault = Fault{what, {}, error};
    return result;
}

void NoteSource(TransferResult& result, const struct stat& source)
{
    result.sourceSize = source.st_size;
    result.sourceMtimeMs = static_cast<qint64>(source.st_mtim.tv_sec) * 1000 + source.st_mtim.tv_nsec / 1000000;
}

TransferResult Exists()
{
    TransferResult result;
    result.status = TransferStatus::TargetExists;
    result.error = EEXIST;
    result.fault = Fault{Msg::FaultTargetExists, {}, 0};
    return result;
}

bool PathTaken(const QByteArray& path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

// The process's file-creation mask, read without changing it (umask() would, for a moment).
mode_t CurrentUmask()
{
    static const mode_t mask = [] {
        mode_t value = 022;
        if (FILE* status = std::fopen("/proc/self/status", "re")) {
            char line[256];
            while (std::fgets(line, sizeof line, status))
                if (std::strncmp(line, "Umask:", 6) == 0) value = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8));
            std::fclose(status);
        }
        return value;
    }();
    return mask;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Copies all of in (from offset 0) into out, which is empty. Returns 0 or an errno value.
int CopyData(int in, int out)
{
    // A reflink shares the blocks: no data moves at all.
    if (::ioctl(out, FICLONE, in) == 0) return 0;

    bool fastPath = true;
    off_t copied = 0;
    while (fastPath) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
        if (n > 0) {
            copied += n;
            continue;
        }
        if (n == 0) return 0;
        if (errno == EINTR) continue;
        // Kernels and file systems that cannot do it in-kernel: fall back to reads and writes,
        // but only while nothing has been written yet.
        if (copied == 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP
                            || errno == EBADF || errno == EPERM))
            fastPath = false;
        else
            return errno;
    }

    if (::lseek(in, 0, SEEK_SET) < 0 || ::lseek(out, 0, SEEK_SET) < 0 || ::ftruncate(out, 0) < 0) return errno;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n == 0) return 0;
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (!WriteAll(out, buffer.data(), static_cast<size_t>(n))) return errno;
    }
}

enum class Publish { Done, Exists, Failed };

// Gives the complete file at temp the name target, never replacing anything there.
Publish PublishNoReplace(const QByteArray& temp, const QByteArray& target, int& error)
{
    if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return Publish::Done;
    error = errno;
    if (error == EEXIST) return Publish::Exists;
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP) return Publish::Failed;
    // No no-replace rename here: a hard link fails when the name is taken, just as well.
    if (::link(temp.constData(), target.constData()) != 0) {
        error = errno;
        return error == EEXIST ? Publish::Exists : Publish::Failed;
    }
    ::unlink(temp.constData());
    return Publish::Done;
}

std::function<int(int)>& UnnamedOpenOverride()
{
    static std::function<int(int)> open;
    return open;
}

// An unnamed file in the folder, which the kernel frees if it is never given a name: a crash at
// any moment leaves nothing behind. -1 with errno set when the file system refuses.
int OpenUnnamed(int folder)
{
    if (UnnamedOpenOverride()) return UnnamedOpenOverride()(folder);
    return ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
}

// Whether a refusal of an unnamed file means that this file system has none (old kernels open
// the folder itself and say EISDIR), rather than that no file can be made here at all.
bool UnnamedUnsupported(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}

// Gives the unnamed file fd the name target; linkat never replaces a name.
Publish LinkUnnamed(int fd, const QByteArray& target, int& error)
{
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, self, AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0) return Publish::Done;
    error = errno;
    if (error == ENOENT) {
        // No /proc: linking the descriptor itself needs a capability, but may be permitted.
        if (::linkat(fd, "", AT_FDCWD, target.constData(), AT_EMPTY_PATH) == 0) return Publish::Done;
        error = errno;
    }
    return error == EEXIST ? Publish::Exists : Publish::Failed;
}

enum class TempKind { Unnamed, Named };

// Copies in into a new temporary file in folder and publishes it as target. With
// TempKind::Unnamed, fallback is set (and nothing is changed) when the file system cannot give
// the file a name that way, so that the caller can try a named temporary file instead.
TransferResult CopyThroughTemporary(int in, const struct stat& sourceStat, int folder, const QByteArray& folderPath,
                                    const QByteArray& targetPath, bool durable, TempKind kind, bool& fallback)
{
    fallback = false;
    QByteArray tempPath;
    Fd out;
    if (kind == TempKind::Unnamed) {
        out = Fd(OpenUnnamed(folder));
        if (!out.Valid()) {
            if (UnnamedUnsupported(errno)) {
                fallback = true;
                return {};
            }
            return Fail(errno, Msg::FaultCreateFileInTarget);
        }
    } else {
        // Hidden, so that a crash mid-copy leaves nothing that looks like a book.
        tempPath = folderPath + (folderPath.endsWith('/') ? "" : "/") + ".varnok-XXXXXX.part";
        out = Fd(::mkostemps(tempPath.data(), 5, O_CLOEXEC));
        if (!out.Valid()) return Fail(errno, Msg::FaultCreateFileInTarget);
    }

    auto abandon = [&](int error, Msg what) {
        out.Reset();
        if (!tempPath.isEmpty()) ::unlink(tempPath.constData());
        return Fail(error, what);
    };

    if (const int error = CopyData(in, out.Get())) return abandon(error, Msg::FaultCopy);
    // Keep what a library cares about: permissions and the modification time.
    ::fchmod(out.Get(), sourceStat.st_mode & 0777 & ~CurrentUmask());
    const struct timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
    ::futimens(out.Get(), times);
    if (durable) {
        if (::fdatasync(out.Get()) != 0) return abandon(errno, Msg::FaultFlush);
    } else {
        // The pass flushes the whole file system at its end; starting the write-back of this file
        // now lets the disk work while the next books are read, so that flush has little left.
        ::sync_file_range(out.Get(), 0, 0, SYNC_FILE_RANGE_WRITE);
    }

    int error = 0;
    if (kind == TempKind::Unnamed) {
        switch (LinkUnnamed(out.Get(), targetPath, error)) {
        case Publish::Done:
            break;
        case Publish::Exists:
            return Exists();
        case Publish::Failed:
            if (error == ENOENT || error == EPERM) {
                // The file system has unnamed files, but this process cannot name one.
                fallback = true;
                return {};
            }
            return abandon(error, Msg::FaultNameTarget);
        }
        if (out.Close() != 0) {
            const int closeError = errno;
            ::unlink(targetPath.constData());
            return Fail(closeError, Msg::FaultCopy);
        }
    } else {
        if (out.Close() != 0) return abandon(errno, Msg::FaultCopy);
        switch (PublishNoReplace(tempPath, targetPath, error)) {
        case Publish::Done:
            break;
        case Publish::Exists:
            ::unlink(tempPath.constData());
            return Exists();
        case Publish::Failed:
            ::unlink(tempPath.constData());
            return Fail(error, Msg::FaultNameTarget);
        }
    }
    if (durable && ::fsync(folder) != 0) {
        const int syncError = errno;
        ::unlink(targetPath.constData());
        return Fail(syncError, Msg::FaultFlush);
    }

    TransferResult result;
    result.status = TransferStatus::Done;
    result.copied = true;
    result.kind = TransferKind::Copied;
    return result;
}

// Copies source into a temporary file beside target and publishes it. When durable, the data
// and the new name are on disk before this returns.
TransferResult CopyAndPublish(const QString& source, const QString& target, bool durable)
{
    const QByteArray sourcePath = Native(source);
    const QByteArray targetPath = Native(target);

    Fd in(::open(sourcePath.constData(), O_RDONLY | O_CLOEXEC));
    if (!in.Valid()) return Fail(errno, Msg::FaultOpenSource);
    struct stat sourceStat;
    if (::fstat(in.Get(), &sourceStat) != 0) return Fail(errno, Msg::FaultReadSource);
    if (!S_ISREG(sourceStat.st_mode)) return Fail(EINVAL, Msg::FaultSourceNotRegular);

    if (PathTaken(targetPath)) return Exists();

    const QByteArray folderPath = ParentFolder(targetPath);
    Fd folder(::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.Valid()) return Fail(errno, Msg::FaultOpenTargetFolder);
    struct stat folderStat;
    if (::fstat(folder.Get(), &folderStat) != 0) return Fail(errno, Msg::FaultReadTargetFolder);

    bool fallback = false;
    TransferResult result = CopyThroughTemporary(in.Get(), sourceStat, folder.Get(), folderPath, targetPath, durable,
                                                 TempKind::Unnamed, fallback);
    if (fallback) {
        if (::lseek(in.Get(), 0, SEEK_SET) < 0) return Fail(errno, Msg::FaultReadSource);
        result = CopyThroughTemporary(in.Get(), sourceStat, folder.Get(), folderPath, targetPath, durable,
                                      TempKind::Named, fallback);
    }
    if (result.status == TransferStatus::Done) {
        result.targetDevice = folderStat.st_dev;
        NoteSource(result, sourceStat);
    }
    return result;
}

// The move across file systems: a durable copy, then the source goes. If the source will not
// go, the copy is withdrawn, so the book stays exactly once.
TransferResult MoveByCopy(const QString& source, const QString& target, const std::function<void(const TransferResult&)>& beforeSourceRemoved)
{
    TransferResult result = CopyAndPublish(source, target, true);
    if (result.status != TransferStatus::Done) return result;
    if (beforeSourceRemoved) beforeSourceRemoved(result);
    const QByteArray sourcePath = Native(source);
    if (::unlink(sourcePath.constData()) != 0) {
        const int error = errno;
        const QByteArray targetPath = Native(target);
        ::unlink(targetPath.constData());
        return Fail(error, Msg::FaultRemoveSource);
    }
    result.copied = false;  // already on disk
    result.kind = TransferKind::MovedByCopy;
    return result;
}

}  // namespace

void SetUnnamedOpenForTesting(std::function<int(int folder)> open)
{
    UnnamedOpenOverride() = std::move(open);
}

TransferResult CopyNoReplace(const QString& source, const QString& target)
{
    return CopyAndPublish(source, target, false);
}

TransferResult MoveNoReplace(const QString& source, const QString& target)
{
    return MoveNoReplace(source, target, {});
}

TransferResult MoveNoReplace(const QString& source, const QString& target, const std::function<void(const TransferResult&)>& beforeSourceRemoved)
{
    const QByteArray sourcePath = Native(source);
    const QByteArray targetPath = Native(target);
    struct stat sourceStat;
    if (::lstat(sourcePath.constData(), &sourceStat) != 0) return Fail(errno, Msg::FaultReadSource);
    if (S_ISDIR(sourceStat.st_mode)) return Fail(EISDIR, Msg::FaultSourceIsFolder);
    // A listed link stands for the book it leads to: the collection gets the book itself (a
    // renamed link would lead nowhere from its new folder), and the link is what goes.
    if (S_ISLNK(sourceStat.st_mode)) return MoveByCopy(source, target, beforeSourceRemoved);

    TransferResult done;
    done.status = TransferStatus::Done;
    done.kind = TransferKind::Renamed;
    NoteSource(done, sourceStat);
    if (::renameat2(AT_FDCWD, sourcePath.constData(), AT_FDCWD, targetPath.constData(), RENAME_NOREPLACE) == 0)
        return done;
    int error = errno;
    if (error == EEXIST) return Exists();
    if (error == EXDEV) return MoveByCopy(source, target, beforeSourceRemoved);
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP) return Fail(error, Msg::FaultMove);

    // No no-replace rename on this file system: link the new name, then drop the old one.
    if (::link(sourcePath.constData(), targetPath.constData()) != 0) {
        error = errno;
        if (error == EEXIST) return Exists();
        if (error == EXDEV) return MoveByCopy(source, target, beforeSourceRemoved);
        return Fail(error, Msg::FaultMove);
    }
    if (::unlink(sourcePath.constData()) != 0) {
        error = errno;
        ::unlink(targetPath.constData());
        return Fail(error, Msg::FaultRemoveSource);
    }
    return done;
}

int FlushFileSystem(const QString& folder)
{
    const QByteArray path = Native(folder);
    Fd fd(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.Valid()) return errno;
    return ::syncfs(fd.Get()) == 0 ? 0 : errno;
}
