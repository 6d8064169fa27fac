// A batch of a running watch taken back by undo stays taken back: the watch does not file the
// books again, neither while it runs nor when it is started again, until a book changes.

#include "WatchFixture.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <thread>

using namespace clitest;
using namespace testsupport;

namespace {

class WatchUndoTest : public WatchTest {
protected:
    // Five books moved into the watched folder at once, filed as one batch.
    QStringList FileABatch(WatchRun& watch)
    {
        QStringList books;
        for (const char* name : {"a", "b", "c", "d", "e"}) {
            Staged(QString("batch/%1.epub").arg(name), QString("Book %1").arg(name).toUpper());
            books << m_in + QString("/batch/%1.epub").arg(name);
        }
        EXPECT_TRUE(QFile::rename(m_stage + "/batch", m_in + "/batch"));
        EXPECT_EQ(watch.WaitForLines(5).size(), 5) << watch.Err().toStdString();
        for (const QString& book : books) EXPECT_FALSE(Exists(book)) << book.toStdString();
        return books;
    }
    void Undo(const QStringList& books)
    {
        const CliRun undo = m_cli.Run({"undo"});
        ASSERT_EQ(undo.exitCode, 0) << undo.err.toStdString();
        for (const QString& book : books) ASSERT_TRUE(Exists(book)) << book.toStdString();
    }
    // Long enough for the watch to have filed a book that arrived: many quiet times.
    static constexpr int kLongerThanABatchMs = 10 * kQuietMs;

    // File times tick every few milliseconds: a change right after undo must be seen as one.
    static void NextClockTick() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }
};

TEST_F(WatchUndoTest, AnUndoneBatchIsNotFiledAgainWhileTheWatchRunsUntilABookChanges)
{
    auto watch = StartWatch({"--move"});
    ASSERT_TRUE(watch->WaitUntilWatching()) << watch->Err().toStdString();
    const QStringList books = FileABatch(*watch);
    Undo(books);
    EXPECT_EQ(watch->Linger(kLongerThanABatchMs).size(), 5) << watch->Err().toStdString();
    for (const QString& book : books) EXPECT_TRUE(Exists(book)) << book.toStdString();
    EXPECT_EQ(Journals().size(), 1);

    // A book written anew, and one moved out and in again, are new arrivals; the others stay.
    NextClockTick();
    Staged("rewritten.epub", "Rewritten");
    WriteFile(books[0], ReadFile(m_stage + "/rewritten.epub"));
    ASSERT_TRUE(QFile::rename(books[1], m_stage + "/away.epub"));
    ASSERT_TRUE(QFile::rename(m_stage + "/away.epub", books[1]));
    const QStringList lines = watch->WaitForLines(7);
    ASSERT_EQ(lines.size(), 7) << watch->Err().toStdString();
    EXPECT_TRUE(lines[5].startsWith("1\t") && lines[6].startsWith("1\t")) << lines.join('\n').toStdString();
    EXPECT_TRUE(Exists(m_out + "/Ann Author/Ann Author - Rewritten.epub"));
    EXPECT_TRUE(Exists(m_out + "/Ann Author/Ann Author - BOOK B.epub"));
    EXPECT_FALSE(Exists(books[0]));
    EXPECT_FALSE(Exists(books[1]));
    for (const QString& book : books.mid(2)) EXPECT_TRUE(Exists(book)) << book.toStdString();
    EXPECT_EQ(watch->Linger(4 * kQuietMs).size(), 7);
    EXPECT_EQ(watch->Stop(), 0);
}

TEST_F(WatchUndoTest, AnUndoneBatchIsNotFiledAgainWhenTheWatchStartsAgain)
{
    QStringList books;
    {
        auto watch = StartWatch({"--move"});
        ASSERT_TRUE(watch->WaitUntilWatching()) << watch->Err().toStdString();
        books = FileABatch(*watch);
        ASSERT_EQ(watch->Stop(), 0);
    }
    Undo(books);
    // A book changed while no watch ran is new when the next one starts.
    NextClockTick();
    Staged("changed.epub", "Changed Meanwhile");
    WriteFile(books[4], ReadFile(m_stage + "/changed.epub"));

    for (int start = 0; start < 2; ++start) {
        auto watch = StartWatch({"--move"});
        ASSERT_TRUE(watch->WaitUntilWatching()) << watch->Err().toStdString();
        const QStringList lines = watch->Linger(kLongerThanABatchMs);
        EXPECT_EQ(lines.size(), start == 0 ? 1 : 0) << lines.join('\n').toStdString();
        EXPECT_EQ(watch->Stop(), 0);
        for (const QString& book : books.mid(0, 4)) EXPECT_TRUE(Exists(book)) << book.toStdString();
    }
    EXPECT_FALSE(Exists(books[4]));
    EXPECT_TRUE(Exists(m_out + "/Ann Author/Ann Author - Changed Meanwhile.epub"));
}

}  // namespace
