// A pass killed mid-copy leaves nothing behind: a real varnok-cli organize --move, killed with
// SIGKILL while it copies a large book to another file system.

#include "EpubBuilder.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

// True once the process holds an open file on the file system of folder: the copy's temporary.
bool WritesInto(qint64 pid, dev_t device)
{
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(fds).entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
        struct stat st;
        if (::stat(QFile::encodeName(fds + QLatin1Char('/') + fd).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
            st.st_dev == device)
            return true;
    }
    return false;
}

TEST(KilledPass, AMoveKilledMidCopyLeavesTheSourceWholeAndTheTargetFolderEmpty)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString collection = dir.filePath(QStringLiteral("collection"));
    ScratchMount mount(collection, qint64(512) * 1024 * 1024);
    if (!mount.Ok()) GTEST_SKIP() << mount.Why().toStdString();
    struct stat mounted;
    ASSERT_EQ(::stat(QFile::encodeName(collection).constData(), &mounted), 0);

    fixtures::BookSpec spec;
    spec.title = QStringLiteral("Big");
    spec.creator = QStringLiteral("Author");
    spec.padding = Noise(192 * 1024 * 1024, 9);
    const QString book = dir.filePath(QStringLiteral("big.epub"));
    fixtures::WriteBook(book, spec);
    const QByteArray original = ReadFile(book);
    spec.padding.clear();

    QProcess process;
    process.start(QStringLiteral(VARNOK_CLI_PATH),
                  {QStringLiteral("organize"), QStringLiteral("--move"), QStringLiteral("--output"), collection, book});
    ASSERT_TRUE(process.waitForStarted());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool copying = false;
    while (!copying && process.state() == QProcess::Running && std::chrono::steady_clock::now() < deadline)
        copying = WritesInto(process.processId(), mounted.st_dev);
    if (copying) ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
    process.waitForFinished(60000);
    ASSERT_TRUE(copying) << "the copy was never seen running";
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);

    EXPECT_EQ(ReadFile(book), original) << "the source holds its original bytes";
    // The author's folder may have been made; nothing else is there, not even a hidden file.
    for (const QString& entry : TreeOf(collection)) {
        EXPECT_TRUE(QFileInfo(collection + QLatin1Char('/') + entry).isDir()) << entry.toStdString();
    }
}

}  // namespace
