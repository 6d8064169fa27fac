#pragma once
// Small helpers for tests that work on real files in temporary folders.

#include "ScopedEnv.h"
#include "settings/TextFile.h"
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace settings_test {

inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

inline QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<unreadable>";
    return f.readAll();
}

// Sets an environment variable for the life of the object.
using fixtures::ScopedEnv;

// Makes a folder the current one for the life of the object.
class ScopedCwd {
public:
    explicit ScopedCwd(const QString& path) : m_old(QDir::currentPath()) { QDir::setCurrent(path); }
    ~ScopedCwd() { QDir::setCurrent(m_old); }

private:
    QString m_old;
};

// Lets no file of this process grow past limit bytes, as a full disk would: writes beyond it fail
// (with the signal that would end the process ignored).
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit now = m_old;
        now.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &now);
    }
    ~ScopedFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

// Other limits of the per-user files for the life of the object.
class ScopedTextLimits {
public:
    explicit ScopedTextLimits(const TextLimits& limits) { SetTextLimitsForTesting(limits); }
    ~ScopedTextLimits() { SetTextLimitsForTesting(); }
};

// Each test gets its own temporary folder and its own configuration home inside it.
class TempFolderTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    ScopedEnv config{"XDG_CONFIG_HOME", tmp.path() + "/config"};

    QString Path(const QString& name) const { return tmp.path() + "/" + name; }
    QString Folder(const QString& name) const { return tmp.path() + "/" + name + "/"; }

    QStringList Entries(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
};

}  // namespace settings_test
