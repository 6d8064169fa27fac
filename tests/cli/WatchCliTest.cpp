// varnok-cli watch as a real process over real folders: books copied, moved, written slowly and
// downloaded into a watched folder, and the watch stopped, undone and confused on purpose.

#include "WatchFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

using namespace clitest;
using namespace testsupport;

namespace {

TEST_F(WatchTest, BooksCopiedOrMovedInAreFiledOnceEach)
{
    auto watch = StartWatch({});
    ASSERT_TRUE(watch->WaitUntilWatching()) << watch->Err().toStdString();
    EXPECT_TRUE(watch->Err().contains("watching 1 folder; books go to " + m_out)) << watch->Err().toStdString();

    const QString copied = Staged("copied.epub", "Copied Book");
    const QString moved = Staged("moved.epub", "Moved Book");
    ASSERT_EQ(QProcess::execute("cp", {copied, m_in + "/copied.epub"}), 0);
    ASSERT_TRUE(QFile::rename(moved, m_in + "/moved.epub"));

    const QStringList lines = watch->WaitForLines(2);
    ASSERT_EQ(lines.size(), 2) << watch->Err().toStdString();
    QSet<QString> sources;
    for (const QString& line : lines) {
        const QStringList fields = line.split('\t');
        ASSERT_EQ(fields.size(), 4) << line.toStdString();
        EXPECT_EQ(fields[0], "1") << line.toStdString();
        EXPECT_EQ(fields[1], "Ok");
        sources << fields[3];
    }
    EXPECT_EQ(sources, (QSet<QString>{m_in + "/copied.epub", m_in + "/moved.epub"}));
    EXPECT_EQ(ReadFile(m_out + "/Ann Author/Ann Author - Copied Book.epub"), ReadFile(copied));
    EXPECT_TRUE(Exists(m_out + "/Ann Author/Ann Author - Moved Book.epub"));
    // Copied, as organize copies by default: the books stay where they arrived.
    EXPECT_TRUE(Exists(m_in + "/copied.epub"));
    // Nothing more comes of them: the filed books are not taken again.
    EXPECT_EQ(watch->Linger(4 * kQuietMs).size(), 2);
    EXPECT_EQ(watch->Stop(), 0);
}

TEST_F(WatchTest, ABookWrittenInPiecesIsTakenOnlyWhenItIsComplete)
{
    // A slow writer: the book stays open across pauses much longer than the quiet time, then is
    // finished and closed. Nothing may be taken before the close.
    auto watch = StartWatch({"--move"});
    ASSERT_TRUE(watch->WaitUntilWatching()) << watch->Err().toStdString();
    const QByteArray book = ReadFile(Staged("slow.epub", "Slow Book"));
    const QString path = m_in + "/slow.epub";
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const qsizetype third = book.size() / 3;
    for (int piece = 0; piece < 3; ++piece) {
        const QByteArray part = book.mid(piece * third, piece == 2 ? -1 : third);
        ASSERT_EQ(::write(fd, part.constData(), static_cast<size_t>(part.size())), part.size());
        if (piece < 2) {
            EXPECT_TRUE(watch->Linger(3 * kQuietMs).isEmpty()) << "taken while still being written";
        }
    }
    ::close(fd);

    const QStringList lines = watch->WaitForLines(1);
    ASSERT_EQ(lines.size(), 1) << watch->Err().toStdString();
    EXPECT_TRUE(lines[0].startsWith("1\t")) << lines[0].toStdString();
    EXPECT_EQ(ReadFile(m_out + "/Ann Author/Ann Author - Slow Book.epub"), book);
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(watch->Linger(3 * kQuietMs).size(), 1);
    EXPECT_EQ(watch->Stop(), 0);
}

TEST_F(WatchTest, ABookClosedAndWrittenAgainWithinTheQuietTimeIsTakenWhole)
{
    // The writer closes after each piece but comes back within the quiet time: the size and times
    // keep changing, so the book waits until they stay still. The quiet time here is long enough
    // that a busy machine does not stretch a short pause beyond it.
    m_cli.SetEnvironment("VARNOK_WATCH_QUIET_MS", "3000");
    auto watch = StartWatch({"--move"});
    ASSERT_TRUE(watch->WaitUntilWatching()) << watch->Err().toStdString();
    const QByteArray book = ReadFile(Staged("pieces.epub", "Book In Pieces"));
    const QString path = m_in + "/pieces.epub";
    const qsizetype half = book.size() / 2;
    WriteFile(path, book.left(half));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(book.mid(half));
    file.close();

    const QStringList lines = watch->WaitForLines(1);
    ASSERT_EQ(lines.size(), 1) << watch->Err().toStdString();
    EXPECT_TRUE(lines[0].startsWith("1\t")) << lines[0].toStdString();
    EXPECT_EQ(ReadFile(m_out + "/Ann Author/Ann Author - Book In Pieces.epub"), book);
    EXPECT_EQ(watch->Stop(), 0);
}

TEST_F(WatchTest, UnfinishedDownloadsAreLeftUntilTheyGetTheirFinalName)
{
    auto watch = StartWatch({"--move"});
    ASSERT_TRUE(watch->WaitUntilWatching()) << watch->Err().toStdString();
    // What browsers and download tools write while a download runs.
    const QStringList unfinished = {"a.epub.part", "b.epub.crdownload", "c.epub.download",
                                    "d.epub.tmp",  ".e.epub",           "F.EPUB.PART"};
    for (int i = 0; i < unfinished.size(); ++i)
        ASSERT_TRUE(QFile::rename(Staged(QString("u%1.epub").arg(i), QString("Download %1").arg(i)),
                                  m_in + '/' + unfinished[i]));
    // A browser's empty placeholder under the final name, filled in by the rename at the end.
    WriteFile(m_in + "/g.epub", QByteArray());
    ASSERT_TRUE(QFile::rename(Staged("g-data.epub", "Download G"), m_in + "/g.epub.part"));
    EXPECT_TRUE(watch->Linger(4 * kQuietMs).isEmpty())
        << "an unfinished download was taken: " << watch->Lines().join('\n').toStdString();

    for (int i = 0; i < unfinished.size(); ++i)
        ASSERT_TRUE(QFile::rename(m_in + '/' + unfinished[i], m_in + QString("/done%1.epub").arg(i)));
    ASSERT_EQ(
        ::rename(QFile::encodeName(m_in + "/g.epub.part").constData(), QFile::encodeName(m_in + "/g.epub").constData()),
        0);

    const QStringList lines = watch->WaitForLines(unfinished.size() + 1);
    ASSERT_EQ(lines.size(), unfinished.size() + 1) << watch->Err().toStdString();
    for (const QString& line : lines) EXPECT_TRUE(line.startsWith("1\t")) << line.toStdString();
    EXPECT_TRUE(Exists(m_out + "/Ann Author/Ann Author - Download G.epub"));
    EXPECT_EQ(watch->Linger(3 * kQuietMs).size(), lines.size());
    EXPECT_EQ(watch->Stop(), 0);
}

TEST_F(WatchTest, BooksOfEveryFormatAreFiledUnderTheirOwnExtension)
{
    auto watch = StartWatch({"--move"});
    ASSERT_TRUE(watch->WaitUntilWatching()) << watch->Err().toStdString();
    const struct {
        const char* name;
        const char* title;
        const char* filed;  // below out/Ann Author/
    } books[] = {
        {"dune.pdf", "Dune", "Ann Author - Dune.pdf"},
        {"emma.MOBI", "Emma", "Ann Author - Emma.MOBI"},
        {"war.fb2.zip", "War", "Ann Author - War.fb2.zip"},
        {"night.cbr", "Night", "Ann Author - Night.cbr"},
    };
    for (const auto& book : books)
        ASSERT_TRUE(QFile::rename(Staged(book.name, book.title), m_in + '/' + book.name)) << book.name;
    // A PDF still downloading waits for its final name.
    ASSERT_TRUE(QFile::rename(Staged("scan.pdf", "Scan"), m_in + "/scan.pdf.part"));
    ASSERT_EQ(watch->WaitForLines(4).size(), 4) << watch->Err().toStdString();
    EXPECT_EQ(watch->Linger(3 * kQuietMs).size(), 4) << "a download was taken before it was done";
    ASSERT_TRUE(QFile::rename(m_in + "/scan.pdf.part", m_in + "/scan.pdf"));

    const QStringList lines = watch->WaitForLines(5);
    ASSERT_EQ(lines.size(), 5) << watch->Err().toStdString();
    for (const QString& line : lines) EXPECT_TRUE(line.startsWith("1\t")) << line.toStdString();
    for (const auto& book : books) {
        EXPECT_TRUE(Exists(m_out + "/Ann Author/" + book.filed)) << book.filed;
        EXPECT_FALSE(Exists(m_in + '/' + book.name)) << book.name;
    }
    EXPECT_TRUE(Exists(m_out + "/Ann Author/Ann Author - Scan.pdf"));
    EXPECT_EQ(watch->Stop(), 0);
}

TEST_F(WatchTest, FoldersMovedInOrMadeLaterAreWatchedWithTheirBooks)
{
    auto watch = StartWatch({"--move"});
    ASSERT_TRUE(watch->WaitUntilWatching()) << watch->Err().toStdString();
    // A folder with books, and a folder below it, moved in at once.
    Staged("series/one.epub", "One");
    Staged("series/two.epub", "Two");
    Staged("series/extra/three.epub", "Three");
    ASSERT_TRUE(QFile::rename(m_stage + "/series", m_in + "/series"));
    ASSERT_EQ(watch->WaitForLines(3).size(), 3) << watch->Err().toStdString();

    // Folders made afterwards, deep down, and a book copied into the deepest.
    ASSERT_TRUE(QDir().mkpath(m_in + "/new/deeper/still"));
    ASSERT_EQ(QProcess::execute("cp", {Staged("four.epub", "Four"), m_in + "/new/deeper/still/four.epub"}), 0);
    const QStringList lines = watch->WaitForLines(4);
    ASSERT_EQ(lines.size(), 4) << watch->Err().toStdString();
    for (const QString& line : lines) EXPECT_TRUE(line.startsWith("1\t")) << line.toStdString();
    for (const char* title : {"One", "Two", "Three", "Four"})
        EXPECT_TRUE(Exists(m_out + "/Ann Author/Ann Author - " + title + ".epub")) << title;
    EXPECT_EQ(watch->Stop(), 0);
}

TEST_F(WatchTest, AnUnreadableBookIsTriedAgainOnlyWhenItChanges)
{
    auto watch = StartWatch({"--move"});
    ASSERT_TRUE(watch->WaitUntilWatching()) << watch->Err().toStdString();
    const QString path = m_in + "/broken.epub";
    WriteFile(path, "this is no zip archive");
    QStringList lines = watch->WaitForLines(1);
    ASSERT_EQ(lines.size(), 1) << watch->Err().toStdString();
    EXPECT_TRUE(lines[0].startsWith("4\t")) << lines[0].toStdString();
    EXPECT_TRUE(Exists(path));

    // Opened for writing and closed without a change: still the same unreadable book.
    {
        QFile same(path);
        ASSERT_TRUE(same.open(QIODevice::ReadWrite));
    }
    EXPECT_EQ(watch->Linger(4 * kQuietMs).size(), 1) << "the unreadable book was tried again unchanged";

    // Saved anew as a good book: taken again and filed.
    const QString good = Staged("good.epub", "Mended Book");
    ASSERT_EQ(::rename(QFile::encodeName(good).constData(), QFile::encodeName(path).constData()), 0);
    lines = watch->WaitForLines(2);
    ASSERT_EQ(lines.size(), 2) << watch->Err().toStdString();
    EXPECT_TRUE(lines[1].startsWith("1\t")) << lines[1].toStdString();
    EXPECT_TRUE(Exists(m_out + "/Ann Author/Ann Author - Mended Book.epub"));
    EXPECT_EQ(watch->Stop(), 0);
}

TEST_F(WatchTest, AnOutputFolderInsideTheWatchedFolderIsNotWatched)
{
    m_out = m_in + "/Library";
    auto watch = StartWatch({});
    ASSERT_TRUE(watch->WaitUntilWatching()) << watch->Err().toStdString();
    EXPECT_TRUE(watch->Err().contains("lies inside")) << watch->Err().toStdString();
    ASSERT_EQ(QProcess::execute("cp", {Staged("a.epub", "Inside"), m_in + "/a.epub"}), 0);
    ASSERT_EQ(watch->WaitForLines(1).size(), 1) << watch->Err().toStdString();
    // The copy that lands in the output folder is not taken as a new arrival.
    EXPECT_EQ(watch->Linger(4 * kQuietMs).size(), 1) << watch->Lines().join('\n').toStdString();
    EXPECT_TRUE(Exists(m_out + "/Ann Author/Ann Author - Inside.epub"));
    EXPECT_EQ(watch->Stop(), 0);
}

TEST_F(WatchTest, BooksAlreadyThereAreFiledFirstUnlessNewOnly)
{
    Book("old/one.epub", "Old One");
    Book("two.epub", "Old Two");
    {
        auto watch = StartWatch({"--new-only"});
        ASSERT_TRUE(watch->WaitUntilWatching()) << watch->Err().toStdString();
        EXPECT_TRUE(watch->Linger(4 * kQuietMs).isEmpty());
        ASSERT_EQ(QProcess::execute("cp", {Staged("new.epub", "New"), m_in + "/new.epub"}), 0);
        const QStringList lines = watch->WaitForLines(1);
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].endsWith(m_in + "/new.epub")) << lines[0].toStdString();
        EXPECT_EQ(watch->Stop(), 0);
    }
    auto watch = StartWatch({"--move"});
    const QStringList lines = watch->WaitForLines(3);
    ASSERT_EQ(lines.size(), 3) << watch->Err().toStdString();
    // The new book was filed (copied) by the first watch already.
    QStringList outcomes;
    for (const QString& line : lines) outcomes << line.section('\t', 0, 0);
    outcomes.sort();
    EXPECT_EQ(outcomes, (QStringList{"1", "1", "3"}));
    EXPECT_FALSE(Exists(m_in + "/two.epub"));
    EXPECT_TRUE(Exists(m_out + "/Ann Author/Ann Author - Old One.epub"));
    EXPECT_EQ(watch->Stop(), 0);
}

TEST_F(WatchTest, SigintAndSigtermEndAnIdleWatchWithStatusZero)
{
    for (const int sig : {SIGINT, SIGTERM}) {
        auto watch = StartWatch({});
        ASSERT_TRUE(watch->WaitUntilWatching()) << watch->Err().toStdString();
        EXPECT_EQ(watch->Stop(sig), 0) << "signal " << sig << ": " << watch->Err().toStdString();
    }
}

TEST_F(WatchTest, AVanishedFolderIsReportedOnceAndWatchedAgainWhenBack)
{
    auto watch = StartWatch({"--move"});
    ASSERT_TRUE(watch->WaitUntilWatching()) << watch->Err().toStdString();
    const QString away = m_dir.filePath("away");
    ASSERT_TRUE(QFile::rename(m_in, away));
    ASSERT_TRUE(watch->WaitForErr("is gone")) << watch->Err().toStdString();
    // Books dropped where the folder was gone are not its books.
    ASSERT_TRUE(QFile::rename(Staged("while-away.epub", "While Away"), away + "/while-away.epub"));
    watch->Linger(2 * kQuietMs);

    ASSERT_TRUE(QFile::rename(away, m_in));
    ASSERT_TRUE(watch->WaitForErr("is back")) << watch->Err().toStdString();
    // Back, its books are filed as at the start, and it is watched again.
    ASSERT_EQ(watch->WaitForLines(1).size(), 1) << watch->Err().toStdString();
    ASSERT_EQ(QProcess::execute("cp", {Staged("after.epub", "After"), m_in + "/after.epub"}), 0);
    const QStringList lines = watch->WaitForLines(2);
    ASSERT_EQ(lines.size(), 2) << watch->Err().toStdString();
    EXPECT_TRUE(Exists(m_out + "/Ann Author/Ann Author - While Away.epub"));
    EXPECT_TRUE(Exists(m_out + "/Ann Author/Ann Author - After.epub"));
    EXPECT_EQ(watch->Err().count("is gone"), 1) << watch->Err().toStdString();
    EXPECT_EQ(watch->Stop(), 0);
}

// A drive plugged in at stick: a scratch file system mounted there, with the folder Books made on
// it at once.
std::unique_ptr<ScratchMount> PlugIn(const QString& stick)
{
    auto drive = std::make_unique<ScratchMount>(stick, 16 << 20);
    if (drive->Ok()) QDir().mkpath(stick + "/Books");
    return drive;
}

TEST_F(WatchTest, AFolderOnADriveUnpluggedAndPluggedInAgainIsWatchedAgain)
{
    const QString stick = m_dir.filePath("stick");
    auto drive = PlugIn(stick);
    if (!drive->Ok()) GTEST_SKIP() << drive->Why().toStdString();
    const QString books = stick + "/Books";
    WatchRun watch(m_cli, {"--no-notify", "--move", "--output", m_out, books});
    ASSERT_TRUE(watch.WaitUntilWatching()) << watch.Err().toStdString();
    ASSERT_EQ(QProcess::execute("cp", {Staged("before.epub", "Before"), books + "/before.epub"}), 0);
    ASSERT_EQ(watch.WaitForLines(1).size(), 1) << watch.Err().toStdString();

    drive.reset();  // unplugged
    ASSERT_TRUE(watch.WaitForErr("is gone")) << watch.Err().toStdString();
    // Plugged in again: the drive is mounted first, and its folder shows on it.
    drive = PlugIn(stick);
    ASSERT_TRUE(drive->Ok()) << drive->Why().toStdString();
    ASSERT_EQ(QProcess::execute("cp", {Staged("after.epub", "After"), books + "/after.epub"}), 0);
    ASSERT_TRUE(watch.WaitForErr("is back")) << watch.Err().toStdString();
    const QStringList lines = watch.WaitForLines(2);
    ASSERT_EQ(lines.size(), 2) << watch.Err().toStdString();
    EXPECT_TRUE(lines[1].startsWith("1\t")) << lines[1].toStdString();
    EXPECT_TRUE(Exists(m_out + "/Ann Author/Ann Author - After.epub"));
    EXPECT_EQ(watch.Err().count("is gone"), 1) << watch.Err().toStdString();
    EXPECT_EQ(watch.Stop(), 0);
}

TEST_F(WatchTest, ADriveReplugAtAnyMomentLeavesItsFolderWatched)
{
    const QString books = m_dir.filePath("stick/Books");
    auto drive = PlugIn(QFileInfo(books).path());
    if (!drive->Ok()) GTEST_SKIP() << drive->Why().toStdString();
    WatchRun watch(m_cli, {"--no-notify", "--move", "--output", m_out, books});
    ASSERT_TRUE(watch.WaitUntilWatching()) << watch.Err().toStdString();
    // Plugged in again at once, before the watch has heard of the unplugging, or just as it says
    // the folder is gone and looks for it: the folder shows on the drive right after it is
    // mounted, while the watch may be between looking for it and watching the folder above.
    for (int round = 1; round <= 12; ++round) {
        const qsizetype gone = watch.Err().count("is gone");
        drive.reset();
        if (round % 2 == 0) {
            ASSERT_TRUE(watch.WaitForErr("is gone", gone + 1)) << watch.Err().toStdString();
        }
        drive = PlugIn(QFileInfo(books).path());
        ASSERT_TRUE(drive->Ok()) << drive->Why().toStdString();
        ASSERT_TRUE(QFileInfo(books).isDir());
        const QString title = QString("Round %1").arg(round);
        ASSERT_EQ(QProcess::execute("cp", {Staged(QString("round%1.epub").arg(round), title), books + "/book.epub"}),
                  0);
        const QStringList lines = watch.WaitForLines(round);
        ASSERT_EQ(lines.size(), round) << "round " << round << ": " << watch.Err().toStdString();
        EXPECT_TRUE(lines.last().startsWith("1\t")) << lines.last().toStdString();
        EXPECT_TRUE(Exists(m_out + "/Ann Author/Ann Author - " + title + ".epub")) << title.toStdString();
    }
    EXPECT_EQ(watch.Stop(), 0);
}

TEST_F(WatchTest, AnOverflowOfTheEventQueueIsMadeGoodByASearch)
{
    auto watch = StartWatch({"--move"});
    ASSERT_TRUE(watch->WaitUntilWatching()) << watch->Err().toStdString();
    // While the watch sleeps, more changes happen in a folder it watches than the kernel queues
    // for it (16384 events by default; each file below makes at least one), and the books come
    // last, when nothing is queued any more.
    ASSERT_EQ(::kill(static_cast<pid_t>(watch->Pid()), SIGSTOP), 0);
    QFile limit("/proc/sys/fs/inotify/max_queued_events");
    const int queued = limit.open(QIODevice::ReadOnly) ? limit.readAll().trimmed().toInt() : 16384;
    for (int i = 0; i <= queued + 100; ++i) {
        const int fd = ::open(QFile::encodeName(m_in + QString("/noise%1.txt").arg(i)).constData(),
                              O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        ::close(fd);
    }
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(QFile::rename(Staged(QString("late%1.epub").arg(i), QString("Late %1").arg(i)),
                                  m_in + QString("/late%1.epub").arg(i)));
    ASSERT_EQ(::kill(static_cast<pid_t>(watch->Pid()), SIGCONT), 0);

    const QStringList lines = watch->WaitForLines(3);
    ASSERT_EQ(lines.size(), 3) << watch->Err().toStdString();
    EXPECT_TRUE(watch->Err().contains("too many changes")) << watch->Err().toStdString();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Exists(m_out + QString("/Ann Author/Ann Author - Late %1.epub").arg(i)));
    EXPECT_EQ(watch->Stop(), 0);
}

}  // namespace
