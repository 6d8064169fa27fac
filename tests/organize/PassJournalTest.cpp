// The pass journal and its undo through the core, as the window uses them.

#include "EpubBuilder.h"
#include "TestSupport.h"
#include "UndoTestSupport.h"

#include "organize/journal/JournalFile.h"
#include "organize/pass/OrganizePass.h"
#include "organize/undo/PassUndo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

using undotest::Rows;

// Each test gets a temporary folder, a journal folder path inside it and an output path that SetUp
// does not create.
class PassJournalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The journal folder is not made here; the first test relies on a dry run leaving it
        // absent.
        m_journals = m_dir.filePath("journal");
        m_out = m_dir.filePath("out") + "/";
    }
    QString Book(const QString& folder, const QString& name, const QString& title)
    {
        fixtures::BookSpec spec;
        spec.title = title;
        spec.creator = "C";
        QDir().mkpath(folder);
        fixtures::WriteBook(folder + "/" + name, spec);
        return folder + "/" + name;
    }
    // Every call builds a new pass on the same output and journal folder, so each call is a pass
    // of its own.
    bool Pass(Rows& rows, bool dryRun = false)
    {
        OrganizePass pass(m_out, true);
        pass.SetDryRun(dryRun);
        pass.SetJournalFolder(m_journals);
        return pass.Run(rows);
    }

    QTemporaryDir m_dir;
    QString m_journals, m_out;
};

// A preview followed by a real copy pass: the undo finds the real pass, deletes the untouched
// copy, keeps the changed one and counts one reason for each.
TEST_F(PassJournalTest, TheWindowsUndoFindsThePassAndCountsEveryReason)
{
    Rows rows;
    rows.rows << Book(m_dir.filePath("in"), "a.epub", "A") << Book(m_dir.filePath("in"), "b.epub", "B");
    ASSERT_TRUE(Pass(rows, true));
    EXPECT_FALSE(QDir(m_journals).exists()) << "a preview writes no journal";
    ASSERT_TRUE(Pass(rows));

    std::optional<PassRecord> last = LastUndoablePass(m_journals);
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->move);
    EXPECT_EQ(last->books.size(), 2);
    // The output folder is listed because SetUp never made it: the pass created it, together with
    // "C/".
    EXPECT_EQ(last->folders, (QStringList{m_out, m_out + "C/"})) << "the output folder too: the pass made it";
    // The copy of B no longer matches what was filed, so the undo keeps it as CopyChanged.
    WriteFile(m_out + "C/C - B.epub", "changed");

    PassUndo undo(*last);
    QList<UndoRow> seen;
    const UndoSummary summary = undo.Run([&](const UndoRow& row) { seen << row; });
    EXPECT_EQ(seen.size(), 2);
    EXPECT_EQ(summary.takenBack, 1);
    EXPECT_EQ(summary.kept, 1);
    EXPECT_EQ(summary.failed, 0);
    EXPECT_EQ(summary.reasons, (std::map<UndoReason, int>{{UndoReason::CopyDeleted, 1}, {UndoReason::CopyChanged, 1}}));
    // No folder is removed: "C/" still holds the kept copy, and the output folder still holds
    // "C/".
    EXPECT_EQ(summary.foldersRemoved, 0) << "the kept copy holds its folder";
    EXPECT_TRUE(summary.error.isEmpty());
    // After the undo, no undoable pass is left.
    EXPECT_FALSE(LastUndoablePass(m_journals)) << "undone once, never twice";
}

TEST_F(PassJournalTest, AMoveWhoseSourceCannotGoIsWithdrawnFromTheJournal)
{
    // The source lies on a read-only file system: the copy is made and recorded, the source
    // will not go, the copy is withdrawn, and so is its journal line.
    const QString locked = m_dir.filePath("locked");
    ScratchMount mount(locked, 16 * 1024 * 1024);
    if (!mount.Ok()) GTEST_SKIP() << mount.Why().toStdString();
    Rows rows;
    rows.options.Move = true;
    rows.rows << Book(locked, "stuck.epub", "Stuck") << Book(m_dir.filePath("in"), "free.epub", "Free");
    // The stuck book is written before the remount, since afterwards nothing on that file system
    // can be created or removed.
    ASSERT_TRUE(mount.RemountReadOnly());
    ASSERT_TRUE(Pass(rows));
    ASSERT_EQ(rows.results.size(), 2);
    EXPECT_EQ(rows.results[0].outcome, Outcome::TransferFailed);
    EXPECT_EQ(rows.results[1].outcome, Outcome::Done);

    const std::optional<PassRecord> last = LastUndoablePass(m_journals);
    ASSERT_TRUE(last);
    // Only the free book's line is left: the line for the stuck move was withdrawn when its source
    // could not be removed.
    ASSERT_EQ(last->books.size(), 1);
    EXPECT_EQ(last->books.first().source, rows.rows[1]);
    EXPECT_TRUE(last->move);
}

}  // namespace

// Book and folder lines are written by hand: every character a path may hold, and times before
// and after the epoch, come back from the reader exactly as they went in.
TEST_F(PassJournalTest, AwkwardPathsAndTimesComeBackAsWritten)
{
    struct Case {
        QString source;
        qint64 size;
        qint64 mtimeMs;
    };
    const QList<Case> cases{
        {"/in/plain.epub", 0, 0},
        {"/in/quote\" and back\\slash.epub", 1, 1'700'000'000'123},
        {QString("/in/tab\tline\nreturn\rbell") + QChar(7) + QChar(0x1f) + ".epub", 123456789012, 86'399'999},
        {QString::fromUtf8("/in/Őrült ÁRVÍZTŰRŐ 漢字 \xF0\x9F\x93\x9A.epub"), 42, -1},
        {"/in/before the epoch.epub", 7, -86'400'001},
        {"/in/far ahead.epub", 8, 253'402'300'799'999},  // 9999-12-31T23:59:59.999Z
        {QString("/in/lone ") + QChar(0xdc00) + " and " + QChar(0xd800), 9, 1000},
    };
    const QStringList folders{QString("/out/dir \"q\"\\") + QChar(1) + "/", QString::fromUtf8("/out/Ő/")};

    // The journal is written directly, without a pass, so each field can be given a chosen value.
    PassJournal journal(m_journals);
    OrganizeOptions options;
    options.Move = true;
    journal.SetPass("/out/", options);
    journal.AddFolders(folders);
    for (const Case& c : cases) {
        JournalBook book;
        book.move = true;
        book.source = c.source;
        book.target = c.source + ".target";
        book.size = c.size;
        book.mtimeMs = c.mtimeMs;
        // A negative return from BeginBook counts as failure.
        ASSERT_GE(journal.BeginBook(book), 0);
    }

    QString error;
    const auto record = ReadJournal(journal.Path(), &error);
    ASSERT_TRUE(record) << error.toStdString();
    EXPECT_EQ(record->folders, folders);
    ASSERT_EQ(record->books.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const JournalBook& book = record->books.at(i);
        EXPECT_TRUE(book.move);
        EXPECT_EQ(book.source, cases[i].source);
        EXPECT_EQ(book.target, cases[i].source + ".target");
        EXPECT_EQ(book.size, cases[i].size) << i;
        EXPECT_EQ(book.mtimeMs, cases[i].mtimeMs) << i;
    }
}

// The size and time a book line gives are the source's own, as the copy and the move (rename)
// found it.
TEST_F(PassJournalTest, BookLinesGiveTheSourcesSizeAndTime)
{
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        const QString source = Book(m_dir.filePath(move ? "in-move" : "in-copy"), "b.epub", move ? "Moved" : "Copied");
        const qint64 mtimeMs = 1'234'567'890'321;
        // The access time is left as it was (UTIME_OMIT). The modification time is 1'234'567'890 s
        // and 321'000'456 ns, so the journal must keep 321 ms and drop the extra 456 ns, giving
        // 1'234'567'890'321.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {mtimeMs / 1000, (mtimeMs % 1000) * 1'000'000 + 456}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(source).constData(), times, 0), 0);
        // The size is taken before the pass, because a move removes the source.
        const qint64 size = QFileInfo(source).size();

        Rows rows;
        rows.rows << source;
        rows.options.Move = move;
        ASSERT_TRUE(Pass(rows));
        ASSERT_EQ(rows.results.size(), 1);
        ASSERT_EQ(rows.results[0].outcome, Outcome::Done);

        const auto last = LastUndoablePass(m_journals);
        ASSERT_TRUE(last);
        ASSERT_EQ(last->books.size(), 1);
        EXPECT_EQ(last->books[0].source, source);
        EXPECT_EQ(last->books[0].size, size);
        EXPECT_EQ(last->books[0].mtimeMs, mtimeMs);
        // The pass's move flag must match the mode that was used, in both runs.
        EXPECT_EQ(last->move, move);
    }
}
