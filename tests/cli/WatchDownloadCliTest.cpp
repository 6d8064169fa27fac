// Books that are still being downloaded: a torrent client makes the file at its final size, writes
// its pieces out of order (the archive's directory, at the tail, among the first) and closes the
// file between them; other tools keep it open until they are done. The watch takes such a book only
// once it is whole and closed, in copy and move mode, onto the same file system or another, and
// organize refuses a book that is still open for writing.

#include "WatchFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <fcntl.h>
#include <memory>
#include <unistd.h>

using namespace clitest;
using namespace testsupport;

namespace {

// A file written the way a download tool writes it, piece by piece at the pieces' own places.
class Download {
public:
    Download(const QString& path, const QByteArray& book) : m_path(path), m_book(book)
    {
        // Made at its final size, all zeros, as a client that reserves the space does.
        m_fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (m_fd >= 0 && ::ftruncate(m_fd, m_book.size()) != 0) Close();
    }
    ~Download() { Close(); }
    bool Ok() const { return m_fd >= 0; }
    // Writes bytes [from, to) of the book in their place.
    bool Write(qsizetype from, qsizetype to)
    {
        if (m_fd < 0 && !Reopen()) return false;
        return ::pwrite(m_fd, m_book.constData() + from, static_cast<size_t>(to - from), from) == to - from;
    }
    void Close()
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    bool Reopen()
    {
        m_fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CLOEXEC);
        return m_fd >= 0;
    }
    QString m_path;
    QByteArray m_book;
    int m_fd = -1;
};

class WatchDownloadTest : public WatchTest,
                          public ::testing::WithParamInterface<std::tuple<bool /*move*/, bool /*other file system*/>> {
protected:
    // The output folder on another file system where one can be had; empty when none can.
    QString OtherFileSystem()
    {
        m_mount = std::make_unique<ScratchMount>(m_dir.filePath("other"), 64 * 1024 * 1024);
        if (m_mount->Ok()) return m_dir.filePath("other") + "/out";
        m_shared = std::make_unique<QTemporaryDir>("/dev/shm/varnok-test-XXXXXX");
        if (m_shared->isValid() && QStorageInfo(m_shared->path()).device() != QStorageInfo(m_in).device())
            return m_shared->path() + "/out";
        return {};
    }
    std::unique_ptr<ScratchMount> m_mount;
    std::unique_ptr<QTemporaryDir> m_shared;
};

TEST_P(WatchDownloadTest, AnOutOfOrderDownloadIsTakenOnlyWhenWholeAndClosed)
{
    const auto [move, otherFileSystem] = GetParam();
    if (otherFileSystem) {
        m_out = OtherFileSystem();
        if (m_out.isEmpty()) GTEST_SKIP() << "no second file system here";
    }
    auto watch = StartWatch(move ? QStringList{"--move"} : QStringList{});
    ASSERT_TRUE(watch->WaitUntilWatching()) << watch->Err().toStdString();
    const QByteArray book = ReadFile(Staged("dl.epub", "Downloaded Book"));
    const QString path = m_in + "/dl.epub";
    const QString filed = m_out + "/Ann Author/Ann Author - Downloaded Book.epub";
    const qsizetype quarter = book.size() / 4;

    Download download(path, book);
    ASSERT_TRUE(download.Ok());
    // The tail first, with the archive's directory: the book opens and its metadata reads, but
    // the rest is zeros.
    ASSERT_TRUE(download.Write(3 * quarter, book.size()));
    download.Close();
    EXPECT_TRUE(watch->Linger(5 * kQuietMs).isEmpty()) << "taken with three quarters of zeros";
    // A piece from the middle, closed again.
    ASSERT_TRUE(download.Write(quarter, 2 * quarter));
    download.Close();
    EXPECT_TRUE(watch->Linger(5 * kQuietMs).isEmpty()) << "taken with half of it zeros";
    EXPECT_FALSE(Exists(filed));
    // The last pieces; the file stays open a while after them.
    ASSERT_TRUE(download.Write(0, quarter));
    ASSERT_TRUE(download.Write(2 * quarter, 3 * quarter));
    EXPECT_TRUE(watch->Linger(3 * kQuietMs).isEmpty()) << "taken while still open for writing";
    download.Close();

    const QStringList lines = watch->WaitForLines(1);
    ASSERT_EQ(lines.size(), 1) << watch->Err().toStdString();
    EXPECT_TRUE(lines[0].startsWith("1\t")) << lines[0].toStdString();
    EXPECT_EQ(ReadFile(filed), book);
    EXPECT_EQ(Exists(path), !move);
    EXPECT_EQ(watch->Linger(3 * kQuietMs).size(), 1) << watch->Lines().join('\n').toStdString();
    EXPECT_EQ(watch->Stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, WatchDownloadTest, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "Move" : "Copy") +
                                 (std::get<1>(info.param) ? "ToAnotherFileSystem" : "");
                         });

// A watch started while a download is open for writing, its bytes all there: the search at the
// start meets it, and it waits for its writer to close it.
TEST_F(WatchTest, ABookFoundOpenForWritingAtTheStartWaitsForItsWriter)
{
    const QByteArray book = ReadFile(Staged("open.epub", "Open Book"));
    const QString path = m_in + "/open.epub";
    Download download(path, book);
    ASSERT_TRUE(download.Ok());
    ASSERT_TRUE(download.Write(0, book.size()));

    auto watch = StartWatch({"--move"});
    ASSERT_TRUE(watch->WaitUntilWatching()) << watch->Err().toStdString();
    EXPECT_TRUE(watch->Linger(5 * kQuietMs).isEmpty()) << "taken while open for writing";
    EXPECT_TRUE(Exists(path));
    download.Close();
    const QStringList lines = watch->WaitForLines(1);
    ASSERT_EQ(lines.size(), 1) << watch->Err().toStdString();
    EXPECT_TRUE(lines[0].startsWith("1\t")) << lines[0].toStdString();
    EXPECT_EQ(ReadFile(m_out + "/Ann Author/Ann Author - Open Book.epub"), book);
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(watch->Stop(), 0);
}

// organize meets a book that a program still writes: it is not taken, and says why.
TEST_F(WatchTest, OrganizeLeavesABookThatIsStillOpenForWriting)
{
    const QByteArray bytes = ReadFile(Staged("open.epub", "Open Book"));
    const QString path = m_in + "/open.epub";
    Download download(path, bytes);
    ASSERT_TRUE(download.Ok());
    ASSERT_TRUE(download.Write(0, bytes.size()));
    const CliRun run = m_cli.Run({"organize", "--move", "--output", m_out, path});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.startsWith("4\t")) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains("another program is still writing the book")) << run.err.toStdString();
    EXPECT_EQ(ReadFile(path), bytes);
    EXPECT_FALSE(Exists(m_out + "/Ann Author"));
    download.Close();
    EXPECT_EQ(m_cli.Run({"organize", "--move", "--output", m_out, path}).exitCode, 0);
    EXPECT_EQ(ReadFile(m_out + "/Ann Author/Ann Author - Open Book.epub"), bytes);
}

}  // namespace
