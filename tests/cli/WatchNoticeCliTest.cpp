// What a running watch tells the desktop, caught on a session bus of the test's own: a book by its
// title and where it went, a failure by its file and reason, once per file until the file changes,
// and nothing for a batch that brought no news, however often the watch is started.

#include "PrivateBus.h"
#include "WatchFixture.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <thread>

using namespace clitest;
using namespace testsupport;

namespace {

class WatchNoticeTest : public WatchTest {
protected:
    void SetUp() override
    {
        WatchTest::SetUp();
        if (!bus.Ok()) GTEST_SKIP() << "no dbus-daemon and dbus-monitor to make a session bus";
        m_cli.SetEnvironment("DBUS_SESSION_BUS_ADDRESS", bus.Address());
    }
    // A moving watch of "in" into "out" that shows its notifications.
    std::unique_ptr<WatchRun> NotifyingWatch()
    {
        auto watch = std::make_unique<WatchRun>(m_cli, QStringList{"--move", "--output", m_out, m_in});
        EXPECT_TRUE(watch->WaitUntilWatching()) << watch->Err().toStdString();
        return watch;
    }
    // Moves the staged folder into the watched one, in one step.
    void MoveIn(const QString& folder) { ASSERT_TRUE(QFile::rename(m_stage + '/' + folder, m_in + '/' + folder)); }

    PrivateBus bus;
};

TEST_F(WatchNoticeTest, OneBookIsNamedByItsTitleAndWhereItWentSeveralByTheirTitles)
{
    auto watch = NotifyingWatch();
    Staged("one/lone.epub", "The Lone Book");
    MoveIn("one");
    ASSERT_EQ(watch->WaitForLines(1).size(), 1) << watch->Err().toStdString();
    const QList<PrivateBus::Notification> first = bus.Notifications(1);
    ASSERT_EQ(first.size(), 1) << bus.Calls().toStdString();
    EXPECT_EQ(first[0].summary, "“The Lone Book” filed");
    EXPECT_EQ(first[0].body, "~/out/Ann Author/Ann Author - The Lone Book.epub");

    for (const char* title : {"Alpha", "Beta", "Gamma", "Delta"}) Staged(QString("four/%1.epub").arg(title), title);
    MoveIn("four");
    ASSERT_EQ(watch->WaitForLines(5).size(), 5) << watch->Err().toStdString();
    const QList<PrivateBus::Notification> notices = bus.Notifications(2);
    ASSERT_EQ(notices.size(), 2) << bus.Calls().toStdString();
    EXPECT_EQ(notices[1].summary, "4 books filed into ~/out");
    // Three titles of the four, in the order they were filed, and the one more.
    const QStringList body = notices[1].body.split('\n');
    ASSERT_EQ(body.size(), 4) << notices[1].body.toStdString();
    EXPECT_EQ(body.last(), "and 1 more");
    for (const QString& title : body.mid(0, 3))
        EXPECT_TRUE(QStringList({"Alpha", "Beta", "Gamma", "Delta"}).contains(title)) << title.toStdString();
    EXPECT_EQ(watch->Stop(), 0);
}

TEST_F(WatchNoticeTest, AFailureIsToldOnceByItsFileAndReasonUntilTheFileChanges)
{
    {
        auto watch = NotifyingWatch();
        // A batch of books that cannot be read: one notice each, and no "0 books filed".
        QDir().mkpath(m_stage + "/broken");
        WriteFile(m_stage + "/broken/first.epub", "no book");
        WriteFile(m_stage + "/broken/second.epub", "no book either");
        MoveIn("broken");
        ASSERT_EQ(watch->WaitForLines(2).size(), 2) << watch->Err().toStdString();
        const QList<PrivateBus::Notification> notices = bus.Notifications(2);
        ASSERT_EQ(notices.size(), 2) << bus.Calls().toStdString();
        QStringList summaries;
        for (const PrivateBus::Notification& notice : notices) {
            summaries << notice.summary;
            EXPECT_FALSE(notice.body.isEmpty()) << "the reason";
            // The reason is the one the pass printed for the book.
            EXPECT_TRUE(watch->Err().contains(notice.body)) << notice.body.toStdString() << "\n"
                                                            << watch->Err().toStdString();
        }
        summaries.sort();
        EXPECT_EQ(summaries, (QStringList{"first.epub could not be filed", "second.epub could not be filed"}));
        EXPECT_EQ(watch->Stop(), 0);
    }

    // Started again, the watch tries the same files again and fails again, but that is no news.
    // The book filed after them shows that the watch went past them without a word.
    auto watch = NotifyingWatch();
    ASSERT_EQ(watch->WaitForLines(2).size(), 2) << watch->Err().toStdString();
    Staged("later/good.epub", "Good After");
    MoveIn("later");
    ASSERT_EQ(watch->WaitForLines(3).size(), 3) << watch->Err().toStdString();
    QList<PrivateBus::Notification> notices = bus.Notifications(3);
    ASSERT_EQ(notices.size(), 3) << bus.Calls().toStdString();
    EXPECT_EQ(notices[2].summary, "“Good After” filed");

    // A file that changes and still fails is news again.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    WriteFile(m_in + "/broken/first.epub", "changed, and still no book");
    ASSERT_EQ(watch->WaitForLines(4).size(), 4) << watch->Err().toStdString();
    notices = bus.Notifications(4);
    ASSERT_EQ(notices.size(), 4) << bus.Calls().toStdString();
    EXPECT_EQ(notices[3].summary, "first.epub could not be filed");
    EXPECT_EQ(watch->Stop(), 0);
    EXPECT_EQ(bus.Notifications(5).size(), 4) << bus.Calls().toStdString();
}

}  // namespace
