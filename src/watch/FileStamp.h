#pragma once
// What a file is like on disk, for telling whether it changed: which file (device, inode), its
// size and its modification and change times to the nanosecond.

#include <QtGlobal>

#include <sys/stat.h>
#include <sys/types.h>

struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    qint64 mtimeNs = 0;
    qint64 ctimeNs = 0;

    static FileStamp Of(const struct stat& st)
    {
        return FileStamp{st.st_dev, st.st_ino, st.st_size, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                         qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
    }
    bool operator==(const FileStamp&) const = default;
};
