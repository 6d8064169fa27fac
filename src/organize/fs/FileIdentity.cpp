/*
 * Records a file's device, inode, size, modification time and change time from stat. Equality
 * needs the same device and inode, the same size, and both times equal to the nanosecond.
 */
#include "organize/fs/FileIdentity.h"

namespace {

bool SameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

FileIdentity FileIdentity::Of(const struct stat& st)
{
    FileIdentity identity;
    identity.device = st.st_dev;
    identity.inode = st.st_ino;
    identity.size = st.st_size;
    identity.modified = st.st_mtim;
    identity.changed = st.st_ctim;
    return identity;
}

bool FileIdentity::operator==(const FileIdentity& other) const
{
    return SameFile(other) && size == other.size && SameTime(modified, other.modified) &&
        SameTime(changed, other.changed);
}
