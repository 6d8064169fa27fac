#include "organize/fs/SourceFile.h"

#include "organize/fs/NativePath.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

// Why a file of this type is no book, or nothing when it is a regular file.
std::optional<Fault> NotABook(mode_t mode)
{
    if (S_ISREG(mode)) return std::nullopt;
    if (S_ISDIR(mode)) return Fault{Msg::FaultSourceIsFolder, {}, 0};
    return Fault{Msg::FaultSourceNotRegular, {}, 0};
}

}  // namespace

SourceFile::~SourceFile()
{
    if (m_fd >= 0) ::close(m_fd);
}

SourceFile::SourceFile(SourceFile&& other) noexcept
    : m_path(std::move(other.m_path)),
      m_fd(std::exchange(other.m_fd, -1)),
      m_status(other.m_status),
      m_error(std::move(other.m_error))
{}

SourceFile& SourceFile::operator=(SourceFile&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_path = std::move(other.m_path);
        m_fd = std::exchange(other.m_fd, -1);
        m_status = other.m_status;
        m_error = std::move(other.m_error);
    }
    return *this;
}

SourceFile SourceFile::Open(const QString& path)
{
    SourceFile file;
    file.m_path = path;
    const QByteArray native = Native(path);
    // Asked before opening: opening a FIFO waits for a writer, and opening a device may do
    // something to it (a tape rewinds).
    struct stat st;
    if (::stat(native.constData(), &st) != 0) {
        file.m_error = Fault{Msg::FaultOpenSource, {}, errno};
        return file;
    }
    if (const std::optional<Fault> why = NotABook(st.st_mode)) {
        file.m_error = *why;
        return file;
    }
    // Should the path be replaced by a FIFO between the question and the opening, O_NONBLOCK
    // keeps the opening from waiting; the type is asked again of what was opened.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        file.m_error = Fault{Msg::FaultOpenSource, {}, errno};
        return file;
    }
    if (::fstat(fd, &file.m_status) != 0) {
        file.m_error = Fault{Msg::FaultReadSource, {}, errno};
        ::close(fd);
        return file;
    }
    if (const std::optional<Fault> why = NotABook(file.m_status.st_mode)) {
        file.m_error = *why;
        ::close(fd);
        return file;
    }
    file.m_fd = fd;
    return file;
}

bool SourceFile::Unchanged() const
{
    if (m_fd < 0) return false;
    // The path naming the same inode sees what the open file sees: one question answers both.
    struct stat now;
    if (::stat(Native(m_path).constData(), &now) != 0) return false;
    return FileIdentity::Of(now) == Identity();
}
