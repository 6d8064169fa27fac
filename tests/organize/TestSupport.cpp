/*
 * Small file helpers for the organize tests, plus two guards that change the test process itself.
 * ReadFile, WriteFile, Exists, TreeOf and Noise work on real files and return plain values, so
 * tests can compare whole trees and bytes. ScratchMount moves the process into its own mount
 * namespace the first time one is made, mounts a sized tmpfs there, and lazily detaches it when
 * destroyed. PermissionsApply removes the three capabilities that let root bypass file permission
 * checks from the thread's effective set, and its destructor puts back the effective sets it
 * saved.
 */
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <linux/capability.h>
#include <random>
#include <sched.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, just as an empty file does.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void WriteFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    // A short write also throws, so a test stops at setup instead of checking against half a file.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

bool Exists(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QStringList TreeOf(const QString& root)
{
    QStringList entries;
    // Hidden and System bring in dot files and special files, and Subdirectories makes the walk
    // recursive.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) entries << base.relativeFilePath(it.next());
    // Sorting makes the list independent of the directory walk's order, so two trees can be
    // compared for equality.
    entries.sort();
    return entries;
}

QByteArray Noise(int size, unsigned seed)
{
    // A fixed seed gives the same bytes on every run, so Noise(6703, 3) is always the same 6703
    // bytes. Each byte keeps the low eight bits of one 32-bit draw.
    std::mt19937 random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

namespace {

bool EnterPrivateMountNamespace(QString& why)
{
    // Static, so the namespace is entered once per process and later mounts reuse it.
    static bool entered = false;
    if (entered) return true;
    if (::geteuid() != 0) {
        why = QStringLiteral("needs root to mount a scratch file system");
        return false;
    }
    // Marking / as recursively private stops mounts and unmounts made in the new namespace from
    // reaching the host's namespace.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why = QStringLiteral("cannot make a private mount namespace: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    entered = true;
    return true;
}

}  // namespace

ScratchMount::ScratchMount(const QString& mountPoint, qint64 sizeBytes) : m_mountPoint(mountPoint)
{
    // On failure m_why holds the reason and m_mounted stays false, so Ok() is false and the
    // destructor does nothing.
    if (!EnterPrivateMountNamespace(m_why)) return;
    QDir().mkpath(mountPoint);
    // For example, 16 * 1024 * 1024 gives "size=16777216,mode=0755".
    const QByteArray options = "size=" + QByteArray::number(sizeBytes) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, options.constData()) != 0) {
        m_why = QStringLiteral("cannot mount a tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_mounted = true;
}

ScratchMount::~ScratchMount()
{
    // MNT_DETACH unmounts even while files under the mount point are still open.
    if (m_mounted) ::umount2(QFile::encodeName(m_mountPoint).constData(), MNT_DETACH);
}

bool ScratchMount::RemountReadOnly()
{
    // When nothing was mounted, this returns false without calling mount.
    return m_mounted &&
        ::mount(nullptr, QFile::encodeName(m_mountPoint).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

bool ScratchMount::Resize(qint64 sizeBytes)
{
    const QByteArray options = "size=" + QByteArray::number(sizeBytes);
    return m_mounted &&
        ::mount(nullptr, QFile::encodeName(m_mountPoint).constData(), nullptr, MS_REMOUNT, options.constData()) == 0;
}

namespace {

bool CapGet(__user_cap_data_struct (&data)[2])
{
    // Version 3 fills two data structs covering 64 capability bits, and pid 0 names the calling
    // thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
}

bool CapSet(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

PermissionsApply::PermissionsApply()
{
    __user_cap_data_struct data[2] = {};
    if (!CapGet(data)) return;
    m_effective[0] = data[0].effective;
    m_effective[1] = data[1].effective;
    // All three capability numbers are below 32, so only data[0] needs the mask.
    const unsigned override = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
    // Nothing to drop, as when not root: Ok is set, m_changed stays false, and the destructor
    // leaves the sets alone.
    if ((data[0].effective & override) == 0) {
        m_ok = true;
        return;
    }
    data[0].effective &= ~override;
    // Only the effective set is lowered and the permitted set is kept, so the destructor can raise
    // the bits again.
    m_ok = m_changed = CapSet(data);
}

PermissionsApply::~PermissionsApply()
{
    if (!m_changed) return;
    __user_cap_data_struct data[2] = {};
    // The sets are read again so that only the effective words change back to the saved values.
    if (!CapGet(data)) return;
    data[0].effective = m_effective[0];
    data[1].effective = m_effective[1];
    CapSet(data);
}

}  // namespace testsupport
