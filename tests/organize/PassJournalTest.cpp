// The pass journal and its undo through the core, as the window uses them.

#include "EpubBuilder.h"
#include "TestSupport.h"

#include "organize/JournalFile.h"
#include "organize/OrganizePass.h"
#include "organize/PassUndo.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class Rows : public OrganizeHost {
public:
    QStringList rows;
    OrganizeOptions options;
    QList<RowResult> results;

    int RowCount() const override { return static_cast<int>(rows.size()); }
    std::optional<QString> RowPath(int row) const override { return rows.at(row); }
    OrganizeOptions Options() const override { return options; }
    bool StopRequested() const override { return false; }
    void RowDone(int, const RowResult& result) override { results << result; }
};

class PassJournalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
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
    EXPECT_EQ(last->folders, (QStringList{m_out, m_out + "C/"})) << "the output folder too: the pass made it";
    WriteFile(m_out + "C/C - B.epub", "changed");

    PassUndo undo(*last);
    QList<UndoRow> seen;
    const UndoSummary summary = undo.Run([&](const UndoRow& row) { seen << row; });
    EXPECT_EQ(seen.size(), 2);
    EXPECT_EQ(summary.takenBack, 1);
    EXPECT_EQ(summary.kept, 1);
    EXPECT_EQ(summary.failed, 0);
    EXPECT_EQ(summary.reasons, (std::map<UndoReason, int>{{UndoReason::CopyDeleted, 1}, {UndoReason::CopyChanged, 1}}));
    EXPECT_EQ(summary.foldersRemoved, 0) << "the kept copy holds its folder";
    EXPECT_TRUE(undo.MarkError().isEmpty());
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
    ASSERT_TRUE(mount.RemountReadOnly());
    ASSERT_TRUE(Pass(rows));
    ASSERT_EQ(rows.results.size(), 2);
    EXPECT_EQ(rows.results[0].outcome, Outcome::TransferFailed);
    EXPECT_EQ(rows.results[1].outcome, Outcome::Done);

    const std::optional<PassRecord> last = LastUndoablePass(m_journals);
    ASSERT_TRUE(last);
    ASSERT_EQ(last->books.size(), 1);
    EXPECT_EQ(last->books.first().source, rows.rows[1]);
    EXPECT_TRUE(last->move);
}

}  // namespace
