/*
 * Wraps POSIX descriptors for reading and compares open files. ForReading opens with close-on-exec
 * and can refuse a final symbolic link, Is checks by device and inode that the descriptor still
 * names a file seen earlier, and Close or Reset releases it. ReadFully repeats pread until the
 * requested count or the end of the file. CompareBytes checks both sizes with fstat, then reads
 * both files through ReadFully in 64 KiB chunks at the same offsets, so neither descriptor's
 * position is used.
 */
#include "organize/fs/Descriptor.h"

#include "organize/fs/NativePath.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

UniqueFd UniqueFd::ForReading(const QString& path, bool followLinks)
{
    return UniqueFd(::open(Native(path).constData(), O_RDONLY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW)));
}

bool UniqueFd::Is(const struct stat& st) const
{
    struct stat now;
    return m_fd >= 0 && ::fstat(m_fd, &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino;
}

int UniqueFd::Close()
{
    // The descriptor is marked invalid even when close fails, so the destructor's Reset never
    // closes it a second time.
    const int result = m_fd >= 0 ? ::close(m_fd) : 0;
    m_fd = -1;
    return result;
}

void UniqueFd::Reset()
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

ssize_t ReadFully(int fd, char* buffer, size_t size, off_t offset)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, buffer + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        // A zero read is the end of the file, so the count returned is shorter than size.
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

Bytes CompareBytes(int a, int b)
{
    struct stat sa, sb;
    if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0) return Bytes::Unreadable;
    if (sa.st_size != sb.st_size) return Bytes::Different;
    constexpr size_t kChunk = 1 << 16;
    const std::unique_ptr<char[]> x(new char[kChunk]), y(new char[kChunk]);
    for (off_t offset = 0;;) {
        const ssize_t nx = ReadFully(a, x.get(), kChunk, offset);
        // The second file is not read when the first failed, so errno still gives the first file's
        // error.
        const ssize_t ny = nx < 0 ? 0 : ReadFully(b, y.get(), kChunk, offset);
        if (nx < 0 || ny < 0) return Bytes::Unreadable;
        // Unequal counts at equal fstat sizes mean that one file changed length during the
        // comparison.
        if (nx != ny || std::memcmp(x.get(), y.get(), static_cast<size_t>(nx)) != 0) return Bytes::Different;
        // Two 100000-byte files take a 65536-byte chunk, then a 34464-byte chunk, then a zero
        // read, which ends the loop as Same.
        if (nx == 0) return Bytes::Same;
        offset += nx;
    }
}
