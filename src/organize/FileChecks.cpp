#include "organize/FileChecks.h"

#include "organize/NativePath.h"

#include <QByteArray>

#include <xxhash.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A descriptor that is closed when it goes out of scope.
class Fd {
public:
    explicit Fd(const QString& path) : m_fd(::open(Native(path).constData(), O_RDONLY | O_CLOEXEC)) {}
    ~Fd()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Reads up to size bytes; fewer only at the end of the file. -1 on error.
ssize_t ReadFull(int fd, char* buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buffer + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace

ExistingFile CompareWithExisting(const QString& book, const QString& existing)
{
    const Fd a(book), b(existing);
    struct stat sa {}, sb {};
    if (a.get() < 0 || b.get() < 0 || ::fstat(a.get(), &sa) != 0 || ::fstat(b.get(), &sb) != 0)
        return ExistingFile::Unknown;
    if (!S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode)) return ExistingFile::Unknown;
    if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) return ExistingFile::SameBook;
    if (sa.st_size != sb.st_size) return ExistingFile::DifferentFile;
    constexpr size_t kChunk = 1 << 16;
    QByteArray x(kChunk, Qt::Uninitialized), y(kChunk, Qt::Uninitialized);
    for (;;) {
        const ssize_t nx = ReadFull(a.get(), x.data(), kChunk);
        const ssize_t ny = ReadFull(b.get(), y.data(), kChunk);
        if (nx < 0 || ny < 0) return ExistingFile::Unknown;
        if (nx != ny || std::memcmp(x.constData(), y.constData(), static_cast<size_t>(nx)) != 0)
            return ExistingFile::DifferentFile;
        if (nx == 0) return ExistingFile::SameBook;
    }
}

OpenWriters OtherWriters(int descriptor)
{
    // The system refuses a read lease while any process has the file open for writing; the lease
    // is given back at once. A writer that opens the file in between makes the system signal the
    // lease holder: SIGURG, which does nothing unless handled, rather than SIGIO, which would end
    // this process.
    if (::fcntl(descriptor, F_SETSIG, SIGURG) != 0) return OpenWriters::Unknown;
    if (::fcntl(descriptor, F_SETLEASE, F_RDLCK) != 0) return errno == EAGAIN ? OpenWriters::Some : OpenWriters::Unknown;
    ::fcntl(descriptor, F_SETLEASE, F_UNLCK);
    return OpenWriters::None;
}

std::optional<quint64> ContentHash(int descriptor)
{
    const std::unique_ptr<XXH3_state_t, XXH_errorcode (*)(XXH3_state_t*)> state(XXH3_createState(), XXH3_freeState);
    if (!state || XXH3_64bits_reset(state.get()) != XXH_OK) return std::nullopt;
    constexpr size_t kChunk = 1 << 16;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (off_t offset = 0;;) {
        const ssize_t n = ::pread(descriptor, buffer.data(), kChunk, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        XXH3_64bits_update(state.get(), buffer.constData(), static_cast<size_t>(n));
        offset += n;
    }
    return XXH3_64bits_digest(state.get());
}
