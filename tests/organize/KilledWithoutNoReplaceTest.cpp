// A pass killed at each step of a transfer onto a file system that has none of the better ways
// of publishing (as FAT and exFAT through FUSE): what it leaves is cleared by the next pass into
// the folder, and by undo, so that the books end up filed once or back where they were.

#include "organize/journal/JournalFile.h"
#include "organize/pass/OrganizePass.h"
#include "organize/undo/PassUndo.h"

#include "EpubBuilder.h"
#include "RecordingRows.h"
#include "RefusingSeams.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

using namespace testsupport;

namespace {

constexpr int kKilled = 77;

class KilledWithoutNoReplace : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_in = m_dir.filePath(QStringLiteral("in")) + QLatin1Char('/');
        m_out = m_dir.filePath(QStringLiteral("out")) + QLatin1Char('/');
        m_journals = m_dir.filePath(QStringLiteral("journals"));
    }

    // Fresh books and an empty collection; returns the books' contents by path.
    std::map<QString, QByteArray> Books()
    {
        QDir(m_in).removeRecursively();
        QDir(m_out).removeRecursively();
        QDir(m_journals).removeRecursively();
        QDir().mkpath(m_in);
        QDir().mkpath(m_out);
        std::map<QString, QByteArray> books;
        const char* const titles[] = {"Dune", "Emma"};
        for (const char* title : titles) {
            fixtures::BookSpec spec;
            spec.title = QString::fromLatin1(title);
            spec.creator = QStringLiteral("Author");
            const QString path = m_in + spec.title + QStringLiteral(".epub");
            fixtures::WriteBook(path, spec);
            books[path] = ReadFile(path);
        }
        return books;
    }

    QStringList Rows(const std::map<QString, QByteArray>& books) const
    {
        QStringList rows;
        for (const auto& [path, data] : books) rows << path;
        return rows;
    }

    // Runs the pass in a child process that ends itself, with no clean-up of any kind, when the
    // first transfer reaches step. Returns whether it got there.
    bool KilledAt(const QStringList& rows, bool move, TransferStep step)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            Refusals refusals;
            OrganizePass pass(m_out, true);
            pass.SetJournalFolder(m_journals);
            pass.SetTransferSeamsForTesting(refusals.Seams([step](TransferStep reached) {
                if (reached == step) ::_exit(kKilled);
            }));
            OrganizeOptions options;
            options.Move = move;
            RecordingRows host(rows, options);
            pass.Run(host);
            ::_exit(0);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
        return WIFEXITED(status) && WEXITSTATUS(status) == kKilled;
    }

    std::vector<RowResult> PassAgain(const QStringList& rows, bool move)
    {
        Refusals refusals;
        OrganizePass pass(m_out, true);
        pass.SetJournalFolder(m_journals);
        pass.SetTransferSeamsForTesting(refusals.Seams());
        OrganizeOptions options;
        options.Move = move;
        RecordingRows host(rows, options);
        pass.Run(host);
        return host.done;
    }

    // Nothing of this program's own anywhere in the tree.
    static void ExpectNoLeftovers(const QString& root)
    {
        for (const QString& entry : TreeOf(root))
            EXPECT_FALSE(entry.contains(QStringLiteral(".varnok-"))) << entry.toStdString();
    }

    QTemporaryDir m_dir;
    QString m_in, m_out, m_journals;
};

struct Case {
    bool move;
    TransferStep step;
    const char* name;
};
// A move within one file system makes no temporary file: it reserves the name and renames.
const Case kCases[] = {
    {false, TransferStep::TemporaryMade, "copy, temporary file made"},
    {false, TransferStep::DataWritten, "copy, data written"},
    {false, TransferStep::NameReserved, "copy, name reserved"},
    {false, TransferStep::Published, "copy, published"},
    {true, TransferStep::NameReserved, "move, name reserved"},
    {true, TransferStep::Published, "move, published"},
};

TEST_F(KilledWithoutNoReplace, TheNextPassClearsWhatTheKillLeftAndFilesEveryBookOnce)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::map<QString, QByteArray> books = Books();
        const QStringList rows = Rows(books);
        ASSERT_TRUE(KilledAt(rows, c.move, c.step));

        const std::vector<RowResult> again = PassAgain(rows, c.move);
        ASSERT_EQ(again.size(), rows.size());
        // The book the kill had published is there already (3, or 4 for a move whose source is
        // gone); every other one is filed now.
        const bool firstFiled = c.step == TransferStep::Published;
        EXPECT_EQ(again[0].outcome, firstFiled ? (c.move ? Outcome::Unreadable : Outcome::TargetExists) : Outcome::Done)
            << again[0].detail.toStdString();
        EXPECT_EQ(again[1].outcome, Outcome::Done) << again[1].detail.toStdString();

        ExpectNoLeftovers(m_dir.path());
        // Each book once in the collection, whole.
        std::map<QByteArray, int> filed;
        for (const QString& entry : TreeOf(m_out))
            if (entry.endsWith(QStringLiteral(".epub"))) ++filed[ReadFile(m_out + entry)];
        for (const auto& [path, data] : books) EXPECT_EQ(filed[data], 1) << path.toStdString();
        EXPECT_EQ(filed.size(), books.size());
    }
}

TEST_F(KilledWithoutNoReplace, UndoTakesThePassBackWithWhatTheKillLeft)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::map<QString, QByteArray> books = Books();
        ASSERT_TRUE(KilledAt(Rows(books), c.move, c.step));

        const std::optional<PassRecord> record = LastUndoablePass(m_journals);
        ASSERT_TRUE(record.has_value());
        PassUndo undo(*record);
        const UndoSummary summary = undo.Run([](const UndoRow& row) {
            EXPECT_EQ(row.outcome, UndoOutcome::TakenBack)
                << row.book.target.toStdString() << ": " << FaultText(row.detail, true).toStdString();
        });
        EXPECT_TRUE(summary.AllTakenBack());

        // The books where they were, unchanged; the collection as empty as before.
        for (const auto& [path, data] : books) EXPECT_EQ(ReadFile(path), data) << path.toStdString();
        EXPECT_EQ(TreeOf(m_out), QStringList());
        ExpectNoLeftovers(m_dir.path());
    }
}

}  // namespace
