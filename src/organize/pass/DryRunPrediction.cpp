#include "organize/pass/DryRunPrediction.h"

#include "organize/fs/NativePath.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

QByteArray Join(const QByteArray& folder, const QByteArray& name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// A name that every file system takes when it is short enough: printable ASCII without the
// characters FAT and NTFS refuse, not ending in a dot or a space (which FAT drops).
bool Plain(const QByteArray& name)
{
    for (const char c : name) {
        if (c < 0x20 || c > 0x7e) return false;
        switch (c) {
        case '"':
        case '*':
        case ':':
        case '<':
        case '>':
        case '?':
        case '\\':
        case '|': return false;
        default: break;
        }
    }
    return !name.isEmpty() && !name.endsWith('.') && !name.endsWith(' ');
}

// The file system's flags of the file at path (immutable, append-only), 0 when it has none or
// cannot say.
unsigned FlagsOf(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) flags = 0;
    ::close(fd);
    return static_cast<unsigned>(flags);
}

bool Unremovable(unsigned flags)
{
    return (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

// Whether this thread may remove other users' entries from a sticky folder.
bool MayOverrideSticky()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return ::geteuid() == 0;
    return (data[CAP_FOWNER / 32].effective & (1u << (CAP_FOWNER % 32))) != 0;
}

// Whether the file system at folder is one whose names are plain bytes (anything but "/" and NUL,
// up to a length that a lookup tells): the local file systems of Linux itself. Any other, FUSE
// above all, is asked by making the name.
bool NamesAreBytes(const QByteArray& folder)
{
    struct statfs fs;
    if (::statfs(folder.constData(), &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:      // ext2, ext3, ext4
    case 0x58465342UL:  // xfs
    case 0x9123683EUL:  // btrfs
    case 0x01021994UL:  // tmpfs
    case 0xF2F52010UL:  // f2fs
    case 0x2FC12FC1UL:  // zfs
    case 0xCA451A4EUL:  // bcachefs
    case 0x794C7630UL:  // overlayfs (of the above, in practice)
        return true;
    default: return false;
    }
}

QByteArray FolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

QByteArray NameOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

}  // namespace

DryRunPrediction::~DryRunPrediction()
{
    for (auto& [device, probe] : m_probes) {
        if (probe.fd < 0) continue;
        ::rmdir(probe.path.constData());
        ::close(probe.fd);
    }
}

bool DryRunPrediction::EntryOf(const QByteArray& path, EntryKey& key)
{
    struct stat folder;
    if (::stat(FolderOf(path).constData(), &folder) != 0) return false;
    key = EntryKey{folder.st_dev, folder.st_ino, NameOf(path)};
    return true;
}

bool DryRunPrediction::MovedAway(const QByteArray& source) const
{
    if (m_movedEntries.empty()) return false;
    EntryKey key;
    if (EntryOf(source, key) && m_movedEntries.count(key) != 0) return true;
    struct stat st;
    if (::lstat(source.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
    // A link leads nowhere once the file it names has been moved away.
    char* real = ::realpath(source.constData(), nullptr);
    if (!real) return false;
    const QByteArray resolved(real);
    std::free(real);
    return EntryOf(resolved, key) && m_movedEntries.count(key) != 0;
}

void DryRunPrediction::NoteMoved(const QByteArray& source)
{
    EntryKey key;
    if (EntryOf(source, key)) m_movedEntries.insert(key);
}

const DryRunPrediction::Probe& DryRunPrediction::ProbeOn(dev_t device, const QByteArray& folder)
{
    const auto known = m_probes.find(device);
    if (known != m_probes.end()) return known->second;
    Probe& probe = m_probes[device];
    // Named like the temporary files, so that a later pass or clean-empty removes it when a kill
    // leaves it behind (mkdtemp wants the X's last, so the name is drawn here).
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    QByteArray path;
    for (int attempt = 0;; ++attempt) {
        QByteArray name(".varnok-XXXXXX.part");
        for (int i = 8; i < 14; ++i) name[i] = kLetters[random() % (sizeof kLetters - 1)];
        path = Join(folder, name);
        if (::mkdir(path.constData(), 0700) == 0) break;
        if (errno != EEXIST || attempt == 16) return probe;
    }
    probe.fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (probe.fd < 0 || ::flock(probe.fd, LOCK_EX | LOCK_NB) != 0) {
        if (probe.fd >= 0) ::close(probe.fd);
        probe.fd = -1;
        ::rmdir(path.constData());
        return probe;
    }
    probe.path = path;
    return probe;
}

int DryRunPrediction::NameRefusal(const QString& existingFolder, const QString& name)
{
    const QByteArray folder = Native(existingFolder);
    const QByteArray bytes = Native(name);
    const long limit = ::pathconf(folder.constData(), _PC_NAME_MAX);
    if (Plain(bytes) && (limit <= 0 || bytes.size() <= limit)) return 0;

    // A lookup tells a name that is too long without making anything, in the file system's own
    // measure (255 bytes on ext4, 255 UTF-16 units on NTFS and exFAT).
    struct stat st;
    const QByteArray there = Join(folder, bytes);
    if (::lstat(there.constData(), &st) == 0) return 0;
    if (errno == ENAMETOOLONG) return ENAMETOOLONG;
    // A plain name past the limit the system gives, which the lookup did not call too long:
    // fusefat looks such a name up as missing and then refuses to make it. Only a file system
    // whose names are bytes is taken at its lookup's word.
    if (NamesAreBytes(folder)) return 0;

    if (::stat(folder.constData(), &st) != 0) return 0;  // the writability check tells the rest
    const auto key = std::make_pair(st.st_dev, bytes);
    const auto answered = m_answers.find(key);
    if (answered != m_answers.end()) return answered->second;
    // The probe folder lives only for this one question, so the dry run leaves nothing behind.
    const Probe& probe = ProbeOn(st.st_dev, folder);
    if (probe.path.isEmpty()) return 0;
    const QByteArray trial = Join(probe.path, bytes);
    int error = 0;
    if (::mkdir(trial.constData(), 0700) == 0)
        ::rmdir(trial.constData());
    else if (errno != EEXIST)
        error = errno;
    ::rmdir(probe.path.constData());
    ::close(probe.fd);
    m_probes.erase(st.st_dev);
    m_answers.emplace(key, error);
    return error;
}

int DryRunPrediction::SourceRemovalRefusal(const QByteArray& source)
{
    struct stat book, folder;
    const QByteArray folderPath = FolderOf(source);
    if (::lstat(source.constData(), &book) != 0 || ::stat(folderPath.constData(), &folder) != 0) return 0;
    if (!S_ISLNK(book.st_mode) && Unremovable(FlagsOf(source))) return EPERM;
    if (Unremovable(FlagsOf(folderPath))) return EPERM;
    const uid_t me = ::geteuid();
    if ((folder.st_mode & S_ISVTX) && book.st_uid != me && folder.st_uid != me && !MayOverrideSticky()) return EPERM;
    return 0;
}
