#pragma once
// What each file system answered when a transfer tried one of its ways of publishing a file,
// kept for the length of a pass. The answers come from errno, never from the file system's type
// name: a FAT stick mounted through FUSE says EINVAL to the no-replace rename and EPERM to hard
// links, the kernel's own FAT driver may say otherwise, and ntfs-3g links but cannot rename
// without replacing. Once a way has been refused on a file system, the later books of the pass
// go straight to the next way.

#include <map>
#include <sys/types.h>

class FileSystemAnswers {
public:
    enum class Answer { Unknown, Yes, No };
    struct Ways {
        Answer unnamedFile = Answer::Unknown;      // O_TMPFILE, and naming it with linkat
        Answer noReplaceRename = Answer::Unknown;  // renameat2 with RENAME_NOREPLACE
        Answer hardLink = Answer::Unknown;         // link(2) of a file of our own
        Answer keepsTimes = Answer::Unknown;       // a filed book keeps its modification time to the millisecond
    };

    Ways& Of(dev_t device) { return m_ways[device]; }

private:
    std::map<dev_t, Ways> m_ways;
};
