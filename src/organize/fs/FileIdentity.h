#pragma once
// Which file a path names, and whether it is still the file it was. Files are judged by identity,
// not by path: a book saved anew is written beside and renamed over (another inode), or rewritten
// in place (the same inode with a new change time, which no program can set back).

#include <QtGlobal>

#include <sys/stat.h>
#include <sys/types.h>

// A file time in milliseconds since the epoch, as journals record it.
inline qint64 Milliseconds(const struct timespec& time)
{
    return static_cast<qint64>(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};
    struct timespec changed {};

    static FileIdentity Of(const struct stat& st);

    // The same file, however it is named now.
    bool SameFile(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
    // The same file with the same size and times: nothing was written to it in between.
    bool operator==(const FileIdentity& other) const;
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};
