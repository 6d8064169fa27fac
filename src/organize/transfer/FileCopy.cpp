#include "organize/transfer/FileCopy.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace {

const volatile std::sig_atomic_t* g_cancel = nullptr;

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

}  // namespace

void SetTransferCancelFlag(const volatile std::sig_atomic_t* flag)
{
    g_cancel = flag;
}

bool CopyCancelled()
{
    return g_cancel && *g_cancel != 0;
}

// Copies all of in (from offset 0) into out, which is empty. Reads at explicit offsets: the
// file position of in is not used, so the reader may share the open file. Returns 0 or an errno
// value.
int CopyData(int in, int out)
{
    // A reflink shares the blocks: no data moves at all.
    if (::ioctl(out, FICLONE, in) == 0) return 0;

    // In chunks that take a fraction of a second, so that a stop is heard in time.
    constexpr size_t kChunk = size_t(64) << 20;
    loff_t offset = 0;
    for (;;) {
        if (CopyCancelled()) return EINTR;
        const ssize_t n = ::copy_file_range(in, &offset, out, nullptr, kChunk, 0);
        if (n > 0) continue;
        if (n == 0) return 0;
        if (errno == EINTR) continue;
        // Kernels and file systems that cannot do it in-kernel: fall back to reads and writes,
        // but only while nothing has been written yet.
        if (offset == 0 &&
            (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF ||
             errno == EPERM))
            break;
        return errno;
    }

    if (::lseek(out, 0, SEEK_SET) < 0 || ::ftruncate(out, 0) < 0) return errno;
    std::vector<char> buffer(1 << 20);
    for (off_t at = 0;;) {
        if (CopyCancelled()) return EINTR;
        const ssize_t n = ::pread(in, buffer.data(), buffer.size(), at);
        if (n == 0) return 0;
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (!WriteAll(out, buffer.data(), static_cast<size_t>(n))) return errno;
        at += n;
    }
}
