// Batches of a running watch: each is one pass with one journal, a stop in the middle of one
// leaves nothing half-filed, undo takes back the last, and each shows its desktop notifications.

#include "PrivateBus.h"
#include "WatchFixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

using namespace clitest;
using namespace testsupport;

namespace {

// Collects the entries TreeOf lists below root whose names end in lowercase ".epub", as paths in
// the form TreeOf gives them; any other file, and any folder, is left out.
QStringList EpubsBelow(const QString& root)
{
    QStringList books;
    for (const QString& entry : TreeOf(root))
        if (entry.endsWith(".epub")) books << entry;
    return books;
}

TEST_F(WatchTest, SigtermDuringAPassLeavesNothingHalfFiledAndTheJournalWhole)
{
    // A thousand books keep the pass busy long enough for SIGTERM to land while it is still
    // filing; if it finished first, the assertion on the line count below fails.
    constexpr int kBooks = 1000;
    for (int i = 0; i < kBooks; ++i) Book(QString("shelf%1/b%2.epub").arg(i % 10).arg(i), QString("Title %1").arg(i));
    auto watch = StartWatch({"--move"});
    // Waiting for the first filed line makes sure the pass has started filing before the signal is
    // sent.
    ASSERT_GE(watch->WaitForLines(1).size(), 1) << watch->Err().toStdString();
    const int status = watch->Stop(SIGTERM);
    ASSERT_EQ(status, 0) << watch->Err().toStdString();
    const QStringList lines = watch->Lines();
    ASSERT_LT(lines.size(), kBooks) << "the pass ended before the signal came";
    EXPECT_TRUE(watch->Err().contains("stopped")) << watch->Err().toStdString();

    // Every book is in one place or the other, whole, and never under a temporary name.
    const QStringList filed = EpubsBelow(m_out);
    // Each stdout line stands for one filed book, so the books under m_out must match the lines
    // one for one.
    EXPECT_EQ(filed.size(), lines.size());
    // Together with the books left under m_in, no book is lost or doubled: 1000 in all.
    EXPECT_EQ(filed.size() + EpubsBelow(m_in).size(), kBooks);
    for (const QString& entry : TreeOf(m_out))
        EXPECT_FALSE(QFileInfo(entry).fileName().startsWith('.')) << entry.toStdString();

    // The journal names each filed book, line by line, and nothing else.
    ASSERT_EQ(Journals().size(), 1);
    // A stopped pass still has exactly one journal, asserted just above.
    QFile journal(JournalPath(Journals().first()));
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    const QList<QByteArray> records = journal.readAll().split('\n');
    // Splitting on '\n' leaves an empty last element only when the file ends in a newline:
    // "a\nb\n" gives "a", "b", "", while a record cut off mid-write leaves text there.
    ASSERT_TRUE(records.last().isEmpty()) << "the journal's last line is cut off";
    int books = 0;
    for (const QByteArray& record : records) {
        // Skips the empty tail element that the final newline produces.
        if (record.isEmpty()) continue;
        QJsonParseError error;
        const QJsonObject line = QJsonDocument::fromJson(record, &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << record.toStdString();
        // Only "book" records count; records of any other type are still parsed and must be valid
        // JSON.
        if (line["type"].toString() != "book") continue;
        ++books;
        EXPECT_TRUE(Exists(line["target"].toString())) << record.toStdString();
    }
    // Journal and stdout must agree on how many books the pass filed.
    EXPECT_EQ(books, lines.size());

    // And it can be taken back.
    const CliRun undo = m_cli.Run({"undo"});
    EXPECT_EQ(undo.exitCode, 0) << undo.err.toStdString();
    // The filed books come back and join those never moved, so all 1000 are under m_in again.
    EXPECT_EQ(EpubsBelow(m_in).size(), kBooks);
}

TEST_F(WatchTest, EachBatchIsOnePassThatUndoTakesBackOnItsOwn)
{
    auto watch = StartWatch({"--move"});
    ASSERT_TRUE(watch->WaitUntilWatching()) << watch->Err().toStdString();
    // Books that arrive together: a folder of them moved in at once.
    Staged("first/a.epub", "First A");
    Staged("first/b.epub", "First B");
    // Renaming the whole folder in delivers its books together, which makes them one batch.
    ASSERT_TRUE(QFile::rename(m_stage + "/first", m_in + "/first"));
    // Waiting for both lines before staging the second folder keeps the two batches from merging
    // into one pass.
    ASSERT_EQ(watch->WaitForLines(2).size(), 2) << watch->Err().toStdString();
    Staged("second/a.epub", "Second A");
    Staged("second/b.epub", "Second B");
    Staged("second/c.epub", "Second C");
    ASSERT_TRUE(QFile::rename(m_stage + "/second", m_in + "/second"));
    ASSERT_EQ(watch->WaitForLines(5).size(), 5) << watch->Err().toStdString();
    ASSERT_EQ(watch->Stop(), 0);

    const CliRun list = m_cli.Run({"undo", "--list"});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    const QStringList passes = list.Lines();
    ASSERT_EQ(passes.size(), 2) << list.out.toStdString();
    // Lines of undo --list are tab-separated, with the book count in the third field, so the
    // second batch of three comes before the first batch of two.
    EXPECT_EQ(passes[0].section('\t', 2, 2), "3") << passes[0].toStdString();  // newest first
    EXPECT_EQ(passes[1].section('\t', 2, 2), "2") << passes[1].toStdString();

    // A plain undo takes back only the newest pass: three books return to m_in/second, and the
    // first batch stays filed.
    const CliRun undo = m_cli.Run({"undo"});
    ASSERT_EQ(undo.exitCode, 0) << undo.err.toStdString();
    EXPECT_EQ(undo.Lines().size(), 3);
    for (const char* name : {"a", "b", "c"}) EXPECT_TRUE(Exists(m_in + "/second/" + name + ".epub")) << name;
    EXPECT_TRUE(Exists(m_out + "/Ann Author/Ann Author - First A.epub"));
    EXPECT_TRUE(Exists(m_out + "/Ann Author/Ann Author - First B.epub"));
    EXPECT_FALSE(Exists(m_out + "/Ann Author/Ann Author - Second A.epub"));
}

TEST_F(WatchTest, EachBatchShowsItsDesktopNotificationsInTheMessagesLanguage)
{
    PrivateBus bus;
    if (!bus.Ok()) GTEST_SKIP() << "no dbus-daemon and dbus-monitor to make a session bus";
    // The CLI sends its notifications to the private bus, where bus can read them.
    m_cli.SetEnvironment("DBUS_SESSION_BUS_ADDRESS", bus.Address());
    struct Case {
        Language language;
        QString summary;
    };
    const Case cases[] = {
        {Language::English, "2 books filed into ~/out"},
        {Language::Hungarian, "2 könyv elhelyezve: ~/out"},
    };
    // The bus keeps every notification from every watch, so batches counts how many summaries
    // should exist so far.
    int batches = 0;
    for (const Case& c : cases) {
        m_cli.SetLanguage(c.language);
        WatchRun watch(m_cli, {"--move", "--output", m_out, m_in});
        // The startup message follows the language, so the text to wait for is chosen per case.
        ASSERT_TRUE(watch.WaitForErr(c.language == Language::English ? "watching " : "mappát figyelek"))
            << watch.Err().toStdString();
        const QString batch = QString("batch%1").arg(batches);
        Staged(batch + "/a.epub", batch + " A");
        Staged(batch + "/b.epub", batch + " B");
        ASSERT_TRUE(QFile::rename(m_stage + '/' + batch, m_in + '/' + batch));
        ASSERT_EQ(watch.WaitForLines(2).size(), 2) << watch.Err().toStdString();
        ++batches;
        const QStringList summaries = bus.Summaries(batches);
        ASSERT_EQ(summaries.size(), batches) << bus.Calls().toStdString();
        EXPECT_EQ(summaries.last(), c.summary);
        EXPECT_EQ(watch.Stop(), 0);
    }

    // A batch with a book that cannot be filed names the book filed and, in a notice of its own,
    // the one that failed; --no-notify shows nothing.
    m_cli.SetLanguage(Language::English);
    {
        WatchRun watch(m_cli, {"--move", "--output", m_out, m_in});
        ASSERT_TRUE(watch.WaitUntilWatching()) << watch.Err().toStdString();
        Staged("mixed/good.epub", "Good");
        WriteFile(m_stage + "/mixed/bad.epub", "no book");
        ASSERT_TRUE(QFile::rename(m_stage + "/mixed", m_in + "/mixed"));
        ASSERT_EQ(watch.WaitForLines(2).size(), 2) << watch.Err().toStdString();
        // A mixed batch yields two notices, one for the book filed and one for the book that
        // failed, hence batches + 2.
        const QStringList summaries = bus.Summaries(batches + 2);
        ASSERT_EQ(summaries.size(), batches + 2) << bus.Calls().toStdString();
        EXPECT_EQ(summaries.mid(batches), (QStringList{"“Good” filed", "bad.epub could not be filed"}));
        EXPECT_EQ(watch.Stop(), 0);
        // Removing the unreadable book keeps the next watch, which files books already present
        // first, from trying it again.
        ASSERT_TRUE(QFile::remove(m_in + "/mixed/bad.epub"));
    }
    auto quiet = StartWatch({"--move"});
    ASSERT_TRUE(quiet->WaitUntilWatching());
    Staged("silent/a.epub", "Silent");
    ASSERT_TRUE(QFile::rename(m_stage + "/silent", m_in + "/silent"));
    ASSERT_EQ(quiet->WaitForLines(1).size(), 1) << quiet->Err().toStdString();
    EXPECT_EQ(quiet->Stop(), 0);
    // Asking for one summary more than exist shows the StartWatch run, the --no-notify case, added
    // no notice.
    EXPECT_EQ(bus.Summaries(batches + 3).size(), batches + 2) << bus.Calls().toStdString();
}

}  // namespace
