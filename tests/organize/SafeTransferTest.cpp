/*
 * Exercises CopyNoReplace and MoveNoReplace on real folders. Most tests run both through the
 * kModes table and then check the returned status, the errno it carries and exactly what the
 * target folder holds afterwards. The fixture gives each test fresh in and out folders under one
 * temporary directory. ScratchMount, PermissionsApply and SetUnnamedOpenForTesting set up small,
 * read-only, second or refusing file systems, and a test skips where such a setup cannot be made.
 * Across the cases, a transfer never replaces what stands at the target, leaves no partial or
 * temporary file when it fails, and keeps the source whenever it does not succeed.
 */
#include "organize/transfer/SafeTransfer.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <fcntl.h>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace testsupport;

namespace {

using Transfer = TransferResult (*)(const QString&, const QString&);

// keepsSource tells the checks whether the source must still exist after a successful transfer:
// true for a copy, false for a move.
struct Mode {
    const char* name;
    Transfer transfer;
    bool keepsSource;
};

// Tests loop over this table, so each rule is checked for copy and for move alike.
const Mode kModes[] = {{"copy", &CopyNoReplace, true}, {"move", &MoveNoReplace, false}};

// The result of stat is ignored and st starts zeroed, so a missing path reads as inode 0 and
// device 0 instead of stopping the test.
struct stat StatOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

class SafeTransfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both folders lie under one temporary directory and so normally on one file system, where
        // a move between them can be a plain rename.
        ASSERT_TRUE(m_dir.isValid());
        m_in = m_dir.filePath(QStringLiteral("in"));
        m_out = m_dir.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(m_in));
        ASSERT_TRUE(QDir().mkpath(m_out));
    }
    // Writes the data under the in folder. A move removes its source, so each loop iteration calls
    // this again to recreate it.
    QString Source(const QString& name, const QByteArray& data)
    {
        const QString path = m_in + QLatin1Char('/') + name;
        WriteFile(path, data);
        return path;
    }

    QTemporaryDir m_dir;
    QString m_in, m_out;
};

TEST_F(SafeTransfer, CopiesAndMovesCompleteFilesUnderTheTargetName)
{
    // 3 MiB plus 17 bytes is not a multiple of any usual buffer size, so a copy that drops or pads
    // its last partial block fails the byte comparison.
    const QByteArray data = Noise(3 * 1024 * 1024 + 17);
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        const QString source = Source(QStringLiteral("book.epub"), data);
        // Both the access and modification times are set to 1,000,000,000 seconds, so the check
        // below shows the target's mtime was carried over rather than set fresh by the write.
        const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(source).constData(), old, 0), 0);
        const ino_t sourceInode = StatOf(source).st_ino;
        const QString target = m_out + QStringLiteral("/") + mode.name + QStringLiteral(".epub");

        const TransferResult result = mode.transfer(source, target);

        ASSERT_EQ(result.status, TransferStatus::Done) << FaultText(result.fault, true).toStdString();
        EXPECT_EQ(ReadFile(target), data);
        EXPECT_EQ(StatOf(target).st_mtim.tv_sec, 1000000000);
        EXPECT_EQ(Exists(source), mode.keepsSource);
        if (mode.keepsSource) {
            EXPECT_EQ(ReadFile(source), data);
            EXPECT_TRUE(result.copied);  // the pass must flush this file system
        } else {
            // Within one file system a move is a rename: same file, nothing copied.
            EXPECT_EQ(StatOf(target).st_ino, sourceInode);
            EXPECT_FALSE(result.copied);
        }
    }
    // The copy and the move land side by side under different names, and nothing else, such as a
    // leftover temporary file, may remain.
    EXPECT_EQ(TreeOf(m_out), (QStringList{QStringLiteral("copy.epub"), QStringLiteral("move.epub")}));
}

TEST_F(SafeTransfer, NeverReplacesWhatStandsAtTheTarget)
{
    const QByteArray book = Noise(200 * 1024, 2);
    const QByteArray existing("the file that was there first");
    for (const Mode& mode : kModes) {
        // Each mode is tried onto a regular file and onto a symlink whose target does not exist. A
        // dangling link still counts as something standing at the target.
        for (const bool danglingLink : {false, true}) {
            SCOPED_TRACE(std::string(mode.name) + (danglingLink ? " onto a dangling link" : " onto a file"));
            const QString source = Source(QStringLiteral("book.epub"), book);
            const QString target = m_out + QStringLiteral("/taken.epub");
            // Clears the previous iteration's file or link so that this one can be made fresh.
            QFile::remove(target);
            if (danglingLink)
                ASSERT_EQ(::symlink("nowhere/at/all", QFile::encodeName(target).constData()), 0);
            else
                WriteFile(target, existing);

            EXPECT_EQ(mode.transfer(source, target).status, TransferStatus::TargetExists);

            EXPECT_EQ(ReadFile(source), book);
            // A dangling link has no content to read, so only the file case compares the target's
            // bytes.
            if (!danglingLink) {
                EXPECT_EQ(ReadFile(target), existing);
            }
            // The link points at nowhere/at/all relative to out. No out/nowhere appearing shows
            // the transfer did not follow the link and create something through it.
            EXPECT_FALSE(Exists(m_dir.filePath(QStringLiteral("out/nowhere"))));
            EXPECT_EQ(TreeOf(m_out), QStringList{QStringLiteral("taken.epub")});
        }
    }
}

TEST_F(SafeTransfer, OfManyRacingForOneTargetExactlyOneWins)
{
    constexpr int kRacers = 4;
    for (const Mode& mode : kModes) {
        for (int round = 0; round < 10; ++round) {
            SCOPED_TRACE(std::string(mode.name) + " round " + std::to_string(round));
            std::vector<QString> sources;
            std::vector<QByteArray> contents;
            for (int i = 0; i < kRacers; ++i) {
                // Each seed is 7 + round × 4 + i; for example, round 2, racer 1 gives 16. Every
                // source therefore has distinct bytes, and the target's content identifies the
                // winner.
                contents.push_back(Noise(256 * 1024, unsigned(round * kRacers + i + 7)));
                sources.push_back(Source(QStringLiteral("racer%1.epub").arg(i), contents.back()));
            }
            const QString target = m_out + QStringLiteral("/shared.epub");
            QFile::remove(target);

            // Threads spin on go until all have started, so the transfers begin as close together
            // as possible.
            std::atomic<bool> go{false};
            // Each status starts as Failed, so a racer that never stored its result is counted
            // neither as the winner nor as TargetExists.
            std::vector<TransferStatus> statuses(kRacers, TransferStatus::Failed);
            std::vector<std::thread> threads;
            for (int i = 0; i < kRacers; ++i)
                threads.emplace_back([&, i] {
                    while (!go) std::this_thread::yield();
                    statuses[i] = mode.transfer(sources[i], target).status;
                });
            go = true;
            for (auto& thread : threads) thread.join();

            int winners = 0, winner = -1;
            for (int i = 0; i < kRacers; ++i) {
                if (statuses[i] == TransferStatus::Done) {
                    ++winners;
                    winner = i;
                } else {
                    // Every loser must report TargetExists, not Failed, and must keep its source
                    // intact even in move mode.
                    EXPECT_EQ(statuses[i], TransferStatus::TargetExists) << "racer " << i;
                    EXPECT_EQ(ReadFile(sources[i]), contents[i]) << "a loser keeps its source";
                }
            }
            // This is an ASSERT because winner stays -1 when nobody won, and indexing contents
            // with it below would be invalid.
            ASSERT_EQ(winners, 1);
            EXPECT_EQ(ReadFile(target), contents[winner]);
            // Only the shared target may remain; no racer's temporary file is left behind.
            EXPECT_EQ(TreeOf(m_out), QStringList{QStringLiteral("shared.epub")});
        }
    }
}

TEST_F(SafeTransfer, AReadOnlyTargetFolderFailsCleanly)
{
    PermissionsApply permissions;
    // The check only means something where permission bits bind this process, so the test skips
    // where that cannot be arranged.
    if (!permissions.Ok()) GTEST_SKIP() << "cannot give up the permission override";
    const QByteArray book = Noise(64 * 1024, 3);
    // 0555 lets the folder be listed and entered but lets no file be created in it, so both modes
    // must fail with EACCES.
    ASSERT_EQ(::chmod(QFile::encodeName(m_out).constData(), 0555), 0);
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        const QString source = Source(QStringLiteral("book.epub"), book);
        const TransferResult result = mode.transfer(source, m_out + QStringLiteral("/book.epub"));
        EXPECT_EQ(result.status, TransferStatus::Failed);
        EXPECT_EQ(result.error, EACCES) << FaultText(result.fault, true).toStdString();
        EXPECT_EQ(ReadFile(source), book);
        EXPECT_TRUE(TreeOf(m_out).isEmpty());
    }
    ::chmod(QFile::encodeName(m_out).constData(), 0755);
}

TEST_F(SafeTransfer, AMissingSourceFailsWithoutLeavingAnything)
{
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        // The source never existed, so both modes fail with ENOENT and must not create anything at
        // the target first.
        const TransferResult result = mode.transfer(m_in + QStringLiteral("/gone.epub"),
                                                    m_out + QStringLiteral("/x.epub"));
        EXPECT_EQ(result.status, TransferStatus::Failed);
        EXPECT_EQ(result.error, ENOENT);
        EXPECT_TRUE(TreeOf(m_out).isEmpty());
    }
}

TEST_F(SafeTransfer, ATargetFileSystemThatRunsFullLeavesNoPartialFile)
{
    const QString small = m_dir.filePath(QStringLiteral("small"));
    // A 1 MiB scratch file system serves as the target, so the 3 MiB book can never fit.
    ScratchMount mount(small, 1024 * 1024);
    if (!mount.Ok()) GTEST_SKIP() << mount.Why().toStdString();
    const QByteArray book = Noise(3 * 1024 * 1024, 4);  // three times what fits
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        const QString source = Source(QStringLiteral("big.epub"), book);
        const TransferResult result = mode.transfer(source, small + QStringLiteral("/big.epub"));
        EXPECT_EQ(result.status, TransferStatus::Failed);
        EXPECT_EQ(result.error, ENOSPC) << FaultText(result.fault, true).toStdString();
        EXPECT_EQ(ReadFile(source), book) << "the source stays whole";
        // An empty tree shows that whatever was partly written before ENOSPC was removed again.
        EXPECT_TRUE(TreeOf(small).isEmpty()) << TreeOf(small).join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(SafeTransfer, AMoveAcrossFileSystemsCopiesThenRemovesTheSource)
{
    QString other = m_dir.filePath(QStringLiteral("other"));
    ScratchMount mount(other, 16 * 1024 * 1024);
    // Without the rights to mount, a memory file system that is usually there serves as well.
    QTemporaryDir shared(QStringLiteral("/dev/shm/varnok-test-XXXXXX"));
    if (!mount.Ok()) {
        // The test skips when the mount failed and /dev/shm is either unavailable or on the same
        // device as the in folder, since a move there would stay a rename.
        if (!shared.isValid() || StatOf(shared.path()).st_dev == StatOf(m_in).st_dev)
            GTEST_SKIP() << mount.Why().toStdString() << "; no second file system in /dev/shm either";
        other = shared.path();
    }
    // A different st_dev is the point of the test: it forces the copy-then-remove path instead of
    // a rename.
    ASSERT_NE(StatOf(other).st_dev, StatOf(m_in).st_dev);
    const QByteArray book = Noise(2 * 1024 * 1024, 5);
    const QString source = Source(QStringLiteral("book.epub"), book);

    const TransferResult result = MoveNoReplace(source, other + QStringLiteral("/book.epub"));

    ASSERT_EQ(result.status, TransferStatus::Done) << FaultText(result.fault, true).toStdString();
    // Unlike a copy, which returns copied as true and leaves the flush to the pass, a cross-device
    // move has already done its own flush.
    EXPECT_FALSE(result.copied) << "already flushed before the source went";
    EXPECT_EQ(ReadFile(other + QStringLiteral("/book.epub")), book);
    EXPECT_FALSE(Exists(source));
    EXPECT_EQ(TreeOf(other), QStringList{QStringLiteral("book.epub")});
}

TEST_F(SafeTransfer, AMoveWhoseSourceCannotBeRemovedKeepsTheBookOnce)
{
    // The source lies on a read-only file system: the copy succeeds, the removal cannot.
    const QString locked = m_dir.filePath(QStringLiteral("locked"));
    ScratchMount mount(locked, 16 * 1024 * 1024);
    if (!mount.Ok()) GTEST_SKIP() << mount.Why().toStdString();
    const QByteArray book = Noise(512 * 1024, 6);
    const QString source = locked + QStringLiteral("/book.epub");
    WriteFile(source, book);
    // Remounting after the write leaves the source readable but not removable, so the move's final
    // step fails with EROFS.
    ASSERT_TRUE(mount.RemountReadOnly());

    const TransferResult result = MoveNoReplace(source, m_out + QStringLiteral("/book.epub"));

    EXPECT_EQ(result.status, TransferStatus::Failed);
    EXPECT_EQ(result.error, EROFS) << FaultText(result.fault, true).toStdString();
    EXPECT_EQ(ReadFile(source), book);
    // After its copy succeeds and the source cannot be removed, the move takes the copy back, so
    // the book exists only once, at the source.
    EXPECT_TRUE(TreeOf(m_out).isEmpty()) << "the withdrawn copy is gone";
}

}  // namespace

namespace {

// Where the file system has no unnamed temporary files, a hidden named one serves, and it goes
// again whatever happens.
TEST_F(SafeTransfer, ACopyWorksWhereUnnamedTemporaryFilesAreRefused)
{
    const QByteArray book = Noise(300 * 1024, 7);
    const struct {
        const char* what;
        int error;
        TransferStatus status;
    } cases[] = {
        {"the file system has none", EOPNOTSUPP, TransferStatus::Done},
        {"an old kernel opens the folder instead", EISDIR, TransferStatus::Done},
        {"no file can be made in the folder", EACCES, TransferStatus::Failed},
    };
    int calls = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every unnamed temporary open fails with this case's errno. EOPNOTSUPP and EISDIR must
        // lead to the hidden named fallback, while EACCES must come back as the failure itself.
        SetUnnamedOpenForTesting([&, error = c.error](int) {
            ++calls;
            errno = error;
            return -1;
        });
        const QString source = Source(QStringLiteral("book.epub"), book);
        const QString target = m_out + QStringLiteral("/book.epub");
        const TransferResult result = CopyNoReplace(source, target);
        // The override is reset before any check, so it never outlives this case or reaches later
        // tests.
        SetUnnamedOpenForTesting({});
        EXPECT_EQ(result.status, c.status) << FaultText(result.fault, true).toStdString();
        if (c.status == TransferStatus::Done) {
            EXPECT_EQ(ReadFile(target), book);
            EXPECT_EQ(TreeOf(m_out), QStringList{QStringLiteral("book.epub")}) << "no temporary file is left";
        } else {
            EXPECT_EQ(result.error, c.error);
            EXPECT_TRUE(TreeOf(m_out).isEmpty());
        }
        EXPECT_EQ(ReadFile(source), book);
        // Clears the target for the next case. A copy leaves the source in place, and Source
        // rewrites it anyway.
        QFile::remove(target);
    }
    // Three calls, one per case, show that each case tried the unnamed open before any fallback.
    EXPECT_EQ(calls, 3);
}

}  // namespace

namespace {

// A listed link stands for its book, on one file system as across two: the target is a regular
// file with the book's bytes, the link goes and the book it led to stays.
TEST_F(SafeTransfer, AMovedLinkFilesTheBookItLeadsTo)
{
    const QString other = m_dir.filePath(QStringLiteral("other"));
    ScratchMount mount(other, 16 * 1024 * 1024);
    // The out folder is always tried. The scratch mount is added only when it could be made, which
    // also covers the cross-device path.
    QStringList targets{m_out};
    if (mount.Ok()) targets << other;
    const QByteArray book = Noise(256 * 1024, 8);
    const QString real = Source(QStringLiteral("real.epub"), book);
    for (const QString& folder : targets) {
        SCOPED_TRACE(folder.toStdString());
        const QString link = m_in + QStringLiteral("/link.epub");
        // The link target is relative and resolves against the in folder, where real.epub lives.
        // The link is recreated each iteration because the move removes it.
        ASSERT_EQ(::symlink("real.epub", QFile::encodeName(link).constData()), 0);
        const QString target = folder + QStringLiteral("/filed.epub");

        const TransferResult result = MoveNoReplace(link, target);

        ASSERT_EQ(result.status, TransferStatus::Done) << FaultText(result.fault, true).toStdString();
        // Even on one file system the move has to copy, since a rename would move the link itself
        // rather than the book it leads to.
        EXPECT_EQ(result.kind, TransferKind::MovedByCopy);
        struct stat st;
        // lstat rather than stat, so a symlink left at the target would be seen as one and fail
        // S_ISREG.
        ASSERT_EQ(::lstat(QFile::encodeName(target).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(ReadFile(target), book);
        EXPECT_FALSE(Exists(link));
        EXPECT_EQ(ReadFile(real), book);
    }
    // The skip comes only after the same-file-system half has run, so that half still counts while
    // the report shows the cross-device half was missed.
    if (!mount.Ok()) GTEST_SKIP() << "one file system only: " << mount.Why().toStdString();
}

}  // namespace

namespace {

// A move keeps what mv keeps: the mode bits and, for root, owner and group, also when it has to
// copy across file systems. A copy gets the mode bits less the umask and belongs to whoever
// copied, as with cp.
TEST_F(SafeTransfer, AMoveKeepsModeAndOwnerACopyTakesTheUmask)
{
    const QString other = m_dir.filePath(QStringLiteral("other"));
    ScratchMount mount(other, 16 * 1024 * 1024);
    if (!mount.Ok()) GTEST_SKIP() << mount.Why().toStdString();
    // umask can only be read by setting it, so a throwaway value is set and the old mask is put
    // back straight away.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    const QByteArray book = Noise(128 * 1024, 9);
    // A move keeps the source's 0664 and its owner 1234:5678. A copy gets 0664 with the umask bits
    // cleared, for example 0644 under umask 022, and the process's effective ids.
    const struct {
        const char* what;
        bool move;
        QString folder;
        mode_t mode;
        bool sameOwner;
    } cases[] = {
        {"move across file systems", true, other, 0664, true},
        {"move on one file system", true, m_out, 0664, true},
        {"copy across file systems", false, other, 0664 & ~mask, false},
        {"copy on one file system", false, m_out, 0664 & ~mask, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString source = Source(QStringLiteral("book.epub"), book);
        ASSERT_EQ(::chmod(QFile::encodeName(source).constData(), 0664), 0);
        // Ids that differ from the process's own make a kept owner distinguishable from a new one.
        ASSERT_EQ(::chown(QFile::encodeName(source).constData(), 1234, 5678), 0);
        const QString target = c.folder + QStringLiteral("/book.epub");

        const TransferResult result = c.move ? MoveNoReplace(source, target) : CopyNoReplace(source, target);

        ASSERT_EQ(result.status, TransferStatus::Done) << FaultText(result.fault, true).toStdString();
        const struct stat st = StatOf(target);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(st.st_uid, c.sameOwner ? 1234u : ::geteuid());
        EXPECT_EQ(st.st_gid, c.sameOwner ? 5678u : ::getegid());
        // Removes the target so that the next case's transfer into the same folder does not meet
        // TargetExists.
        QFile::remove(target);
    }
}

}  // namespace
