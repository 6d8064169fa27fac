// A pass or an undo killed right after any step of any book, in turn: the undo that follows leaves
// every book once, at its source path, with its original bytes, and nothing of the pass in the
// collection. The kill is a child process that ends at once (no clean-up runs), as SIGKILL would.

#include "TestSupport.h"
#include "UndoTestSupport.h"

#include "organize/undo/InterruptedPasses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace testsupport;
using namespace undotest;

namespace {

constexpr int kKilled = 77;

// Runs work in a child that ends right after its kill-th step; true when it ended there, false
// when the work was done before.
bool KilledAfterStep(int kill, const std::function<void()>& work)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        int steps = 0;
        SetStepHookForTesting([&](const char*) {
            if (++steps == kill) ::_exit(kKilled);
        });
        work();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "the child crashed";
    return WIFEXITED(status) && WEXITSTATUS(status) == kKilled;
}

struct Scenario {
    const char* name;
    bool move;
    bool acrossFileSystems;
};

class UndoKill : public ::testing::TestWithParam<Scenario> {
protected:
    // A library of three books, one listed through a link, with its collection on another file
    // system when the scenario says so.
    bool Prepare(Library& library, Rows& rows, std::unique_ptr<ScratchMount>& mount)
    {
        if (GetParam().acrossFileSystems) {
            QDir().mkpath(library.Out());
            mount = std::make_unique<ScratchMount>(library.Out(), 16 * 1024 * 1024);
            if (!mount->Ok()) return false;
        }
        rows.rows << library.Book("a.epub", "A") << library.Book("sub/b.epub", "B");
        library.Book("shelf/c.epub", "C3");
        ::symlink("shelf/c.epub", QFile::encodeName(library.Path("in/c.epub")).constData());
        rows.rows << library.Path("in/c.epub");
        rows.options.Move = GetParam().move;
        return true;
    }
};

TEST_P(UndoKill, APassKilledAfterAnyStepIsUndoneToTheLastByte)
{
    bool killed = true;
    for (int kill = 1; killed && kill < 40; ++kill) {
        SCOPED_TRACE(kill);
        Library library;
        Rows rows;
        std::unique_ptr<ScratchMount> mount;
        if (!Prepare(library, rows, mount)) GTEST_SKIP() << mount->Why().toStdString();
        const Tree original = library.Snapshot();
        killed = KilledAfterStep(kill, [&] { library.Pass(rows); });
        if (library.LastJournal().isEmpty()) {
            EXPECT_EQ(Describe(library.Snapshot()), Describe(original));
            continue;
        }
        const UndoSummary summary = library.Undo();
        EXPECT_TRUE(summary.AllTakenBack()) << summary.error.toStdString();
        EXPECT_EQ(Describe(library.Snapshot()), Describe(original));
    }
    EXPECT_FALSE(killed) << "the pass ran to its end at last";
}

TEST_P(UndoKill, AnUndoKilledAfterAnyStepIsFinishedByTheNext)
{
    bool killed = true;
    for (int kill = 1; killed && kill < 40; ++kill) {
        SCOPED_TRACE(kill);
        Library library;
        Rows rows;
        std::unique_ptr<ScratchMount> mount;
        if (!Prepare(library, rows, mount)) GTEST_SKIP() << mount->Why().toStdString();
        const Tree original = library.Snapshot();
        library.Pass(rows);
        killed = KilledAfterStep(kill, [&] { library.Undo(); });
        const UndoSummary summary = library.Undo();
        if (killed) {
            EXPECT_TRUE(summary.AllTakenBack()) << summary.error.toStdString();
        } else {
            EXPECT_EQ(summary.stopped, UndoSummary::Stop::Undone) << "the first undo finished";
        }
        EXPECT_EQ(Describe(library.Snapshot()), Describe(original));
    }
    EXPECT_FALSE(killed) << "the undo ran to its end at last";
}

// A pass killed after any step and run again, as a user would after a crash: every book ends up
// once, whichever step the kill cut. A move to another file system cut short after its copy was
// published is finished before the books are listed again, so that the book is not left both at
// its source and in the collection.
TEST_P(UndoKill, APassKilledAfterAnyStepAndRunAgainLeavesEachBookOnce)
{
    bool killed = true;
    for (int kill = 1; killed && kill < 40; ++kill) {
        SCOPED_TRACE(kill);
        Library library;
        Rows rows;
        std::unique_ptr<ScratchMount> mount;
        if (!Prepare(library, rows, mount)) GTEST_SKIP() << mount->Why().toStdString();
        const Tree original = library.Snapshot();
        killed = KilledAfterStep(kill, [&] { library.Pass(rows); });
        FinishInterruptedPasses(library.Journals());
        Rows again;
        again.options = rows.options;
        for (const QString& row : rows.rows)
            if (QFileInfo::exists(row) || QFileInfo(row).isSymLink()) again.rows << row;
        library.Pass(again);
        const Tree after = library.Snapshot();
        // A and B have bytes of their own (C's source is the file its link leads to, which a move
        // of the link leaves where it is).
        for (const QString& name : {QStringLiteral("in/a.epub"), QStringLiteral("in/sub/b.epub")}) {
            const QByteArray bytes = original.value(name);
            ASSERT_FALSE(bytes.isEmpty()) << name.toStdString();
            const auto copies = std::count(after.cbegin(), after.cend(), bytes);
            EXPECT_EQ(copies, GetParam().move ? 1 : 2) << name.toStdString() << "\n" << Describe(after);
        }
    }
    EXPECT_FALSE(killed) << "the pass ran to its end at last";
}

// A pass killed as it took a book's name on a drive that can neither rename without replacing nor
// link (FAT through FUSE) leaves an empty file under that name: made with O_EXCL, its text not yet
// written. The next run of the pass clears it and files the book; undo, run instead, clears it and
// takes the pass back whole.
TEST(UndoKillReservation, AnEmptyFileLeftAsANameWasTakenIsClearedByTheNextRunAndByUndo)
{
    for (const bool undo : {false, true}) {
        SCOPED_TRACE(undo ? "undo" : "run again");
        Library library;
        Rows rows;
        rows.rows << library.Book("a.epub", "A") << library.Book("b.epub", "B");
        rows.options.Move = true;
        const Tree original = library.Snapshot();
        const QString left = library.Path("out/C/C - B.epub");
        const pid_t pid = ::fork();
        if (pid == 0) {
            int recorded = 0;
            SetStepHookForTesting([&](const char* step) {
                if (std::strcmp(step, "book recorded") != 0 || ++recorded < 2) return;
                const int fd = ::open(QFile::encodeName(left).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                ::_exit(fd >= 0 ? kKilled : 1);
            });
            library.Pass(rows);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kKilled);
        ASSERT_TRUE(QFileInfo(left).isFile());
        ASSERT_EQ(QFileInfo(left).size(), 0);

        if (undo) {
            const UndoSummary summary = library.Undo();
            EXPECT_TRUE(summary.AllTakenBack()) << summary.error.toStdString();
            EXPECT_EQ(Describe(library.Snapshot()), Describe(original));
        } else {
            EXPECT_EQ(FinishInterruptedPasses(library.Journals()), 1);
            Rows again;
            again.rows << library.Path("in/b.epub");
            again.options = rows.options;
            library.Pass(again);
            ASSERT_EQ(again.results.size(), 1);
            EXPECT_EQ(again.results[0].outcome, Outcome::Done) << again.results[0].detail.toStdString();
            EXPECT_EQ(ReadFile(left), original.value("in/b.epub"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, UndoKill,
                         ::testing::Values(Scenario{"Copy", false, false}, Scenario{"Move", true, false},
                                           Scenario{"CopyToAnotherFileSystem", false, true},
                                           Scenario{"MoveToAnotherFileSystem", true, true}),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

}  // namespace
