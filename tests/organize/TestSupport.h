#pragma once
// Helpers for the organize tests: real files, small scratch file systems, and a way for a test
// running as root to meet permission checks like any other user.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testsupport {

QByteArray ReadFile(const QString& path);
void WriteFile(const QString& path, const QByteArray& data);
bool Exists(const QString& path);  // lstat: dangling links count
// Every entry below root (relative paths, hidden ones included), sorted.
QStringList TreeOf(const QString& root);
// Bytes that do not compress.
QByteArray Noise(int size, unsigned seed = 1);

// A tmpfs of the given size mounted at mountPoint in a mount namespace private to this test
// process, so nothing leaks to the machine even if the test dies. Needs root; Ok() is false
// otherwise (skip the test then).
class ScratchMount {
public:
    ScratchMount(const QString& mountPoint, qint64 sizeBytes);
    ~ScratchMount();
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;
    bool Ok() const { return m_mounted; }
    QString Why() const { return m_why; }
    bool RemountReadOnly();
    // Gives the file system room again after it was filled.
    bool Resize(qint64 sizeBytes);

private:
    QString m_mountPoint;
    bool m_mounted = false;
    QString m_why;
};

// While alive, the calling thread (the test's) loses the capabilities that let root ignore
// file permissions, so a read-only folder is read-only for it too. Harmless when not root.
class PermissionsApply {
public:
    PermissionsApply();
    ~PermissionsApply();
    PermissionsApply(const PermissionsApply&) = delete;
    PermissionsApply& operator=(const PermissionsApply&) = delete;
    bool Ok() const { return m_ok; }

private:
    bool m_ok = false;
    bool m_changed = false;
    unsigned m_effective[2] = {0, 0};
};

}  // namespace testsupport
