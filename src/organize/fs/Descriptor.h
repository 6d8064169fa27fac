#pragma once
// Open files as the core holds them: a descriptor that closes itself, the reading loop that the
// system's short reads call for, and the byte-for-byte comparison of two files.

#include <QString>

#include <sys/stat.h>
#include <sys/types.h>
#include <utility>

// A file descriptor that closes itself.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : m_fd(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }

    // path opened for reading; with followLinks false a symbolic link is not followed (the open
    // fails with ELOOP). Invalid, with errno set, when it cannot be opened.
    static UniqueFd ForReading(const QString& path, bool followLinks = true);

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    // Whether this is the file that st describes: a path may lead to another file by now.
    bool Is(const struct stat& st) const;
    // Closes now and reports close's result (a network file system may report a write error here).
    int Close();
    void Reset();

private:
    int m_fd;
};

// Reads size bytes from offset; fewer only at the end of the file. -1 with errno set on an error;
// an interrupted read is taken up again.
ssize_t ReadFully(int fd, char* buffer, size_t size, off_t offset);

enum class Bytes {
    Same,
    Different,
    Unreadable,  // errno says why
};

// Compares the bytes of two open files from their starts, the sizes first, so that files of
// different sizes are never read. The descriptors' positions are neither used nor moved.
Bytes CompareBytes(int a, int b);
