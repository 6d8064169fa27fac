// A book saved anew while the pass copies or moves it: nothing is published, the source stays as
// the change left it, and the row says why.

#include "organize/pass/OrganizePass.h"

#include "EpubBuilder.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace testsupport;

namespace {

// The detail expected for every change except Change::None, whatever the placement and seam.
const QString kChanged = QStringLiteral("the book changed while it was being copied");

// The path as bytes in the local file-name encoding, for the POSIX calls below.
QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// The ways a book is saved anew. Each changes the file at path and returns what it holds then.
enum class Change { None, RenamedOver, RewrittenInPlace, Truncated, Grown };

// Text for SCOPED_TRACE; "?" is reached only by a value outside the enum.
const char* NameOf(Change change)
{
    switch (change) {
    case Change::None: return "unchanged";
    case Change::RenamedOver: return "saved beside and renamed over";
    case Change::RewrittenInPlace: return "rewritten in place, same size, times put back";
    case Change::Truncated: return "truncated";
    case Change::Grown: return "grown";
    }
    return "?";
}

QByteArray Apply(Change change, const QString& path)
{
    // The current bytes are read first, so Change::None returns the file as it is.
    QByteArray data = ReadFile(path);
    switch (change) {
    case Change::None: break;
    case Change::RenamedOver: {
        const QString beside = path + QStringLiteral(".saving");
        fixtures::BookSpec spec;
        spec.title = QStringLiteral("Saved Anew");
        fixtures::WriteBook(beside, spec);
        data = ReadFile(beside);
        // rename replaces the directory entry, so the path now names a different file from the one
        // the pass opened, with other bytes.
        EXPECT_EQ(::rename(Native(beside).constData(), Native(path).constData()), 0);
        break;
    }
    case Change::RewrittenInPlace: {
        struct stat before {};
        EXPECT_EQ(::stat(Native(path).constData(), &before), 0);
        // Flips 64 bytes from a third of the way in by XOR with 0x5a; the size stays the same, and
        // the 256 KiB of padding keeps the range inside the file.
        for (qsizetype i = data.size() / 3; i < data.size() / 3 + 64; ++i) data[i] = static_cast<char>(data[i] ^ 0x5a);
        const int fd = ::open(Native(path).constData(), O_WRONLY);
        EXPECT_GE(fd, 0);
        // Writes the whole buffer over the same file from offset 0, so the inode is the same as
        // before.
        EXPECT_EQ(::pwrite(fd, data.constData(), static_cast<size_t>(data.size()), 0), data.size());
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        EXPECT_EQ(::futimens(fd, times), 0);
        ::close(fd);
        struct stat after {};
        EXPECT_EQ(::stat(Native(path).constData(), &after), 0);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        break;
    }
    case Change::Truncated:
        // The file and the returned bytes are both cut to half the old size.
        data.truncate(data.size() / 2);
        EXPECT_EQ(::truncate(Native(path).constData(), data.size()), 0);
        break;
    case Change::Grown: {
        // Appends 4,096 bytes of 'x'; the QFile closes when it goes out of scope, before Apply
        // returns.
        const QByteArray more(4096, 'x');
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::Append));
        file.write(more);
        data += more;
        break;
    }
    }
    return data;
}

// Which transfer hook runs the change: before the copy is published, or before a moved source is
// removed.
enum class Seam { BeforePublish, BeforeSourceRemoved };

struct Placement {
    const char* name;
    bool move;
    bool otherFileSystem;  // the output folder lies on a file system of its own
};

class ChangedSource : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_in = m_dir.filePath(QStringLiteral("in"));
        ASSERT_TRUE(QDir().mkpath(m_in));
    }

    QTemporaryDir m_dir;
    QString m_in;
};

TEST_F(ChangedSource, NothingIsPublishedAndTheSourceStaysAsTheChangeLeftIt)
{
    const QString otherFileSystem = m_dir.filePath(QStringLiteral("other"));
    // A file system of 64 MiB of its own at "other"; if it cannot be mounted, the
    // cross-file-system placement is dropped, and the test is skipped only after the other
    // placements have run.
    ScratchMount mount(otherFileSystem, 64 * 1024 * 1024);
    std::vector<Placement> placements = {{"copy", false, false}, {"move on one file system", true, false}};
    if (mount.Ok()) placements.push_back({"move across file systems", true, true});

    const Change changes[] = {Change::None, Change::RenamedOver, Change::RewrittenInPlace, Change::Truncated,
                              Change::Grown};
    int round = 0;
    for (const Placement& placement : placements) {
        for (const Seam seam : {Seam::BeforePublish, Seam::BeforeSourceRemoved}) {
            // Only a move across file systems has a published copy beside a source still there.
            if (seam == Seam::BeforeSourceRemoved && !placement.otherFileSystem) continue;
            for (const Change change : changes) {
                SCOPED_TRACE(
                    std::string(placement.name) +
                    (seam == Seam::BeforePublish ? ", before publishing, " : ", before removing the source, ") +
                    NameOf(change));
                // Each round gets its own numbered output folder and source file, so no round
                // meets what an earlier one left behind.
                const QString output = (placement.otherFileSystem ? otherFileSystem
                                                                  : m_dir.filePath(QStringLiteral("out"))) +
                    QStringLiteral("/%1").arg(++round);
                ASSERT_TRUE(QDir().mkpath(output));
                const QString source = m_in + QStringLiteral("/book%1.epub").arg(round);
                fixtures::BookSpec spec;
                spec.title = QStringLiteral("Old");
                spec.creator = QStringLiteral("C");
                spec.padding = QByteArray(256 * 1024, 'p');
                fixtures::WriteBook(source, spec);
                const QByteArray original = ReadFile(source);

                OrganizePass pass(output, true);
                int met = 0;
                QByteArray left = original;
                auto act = [&] {
                    ++met;
                    left = Apply(change, source);
                };
                TransferSeams seams;
                (seam == Seam::BeforePublish ? seams.beforePublish : seams.beforeSourceRemoved) = act;
                pass.SetTransferSeamsForTesting(seams);
                OrganizeOptions options;
                options.Move = placement.move;
                const RowResult result = pass.OrganizeFile(source, options);
                pass.Flush();

                // Exactly one call shows the chosen hook lies on the path this placement takes.
                EXPECT_EQ(met, 1) << "the seam is on the way";
                // The target is built from creator "C" and title "Old".
                const QString target = output + QStringLiteral("/C/C - Old.epub");
                if (change == Change::None) {
                    EXPECT_EQ(result.outcome, Outcome::Done) << result.detail.toStdString();
                    EXPECT_EQ(ReadFile(target), original);
                    // A copy leaves the source in place; a move removes it.
                    EXPECT_EQ(Exists(source), !placement.move);
                    continue;
                }
                EXPECT_EQ(result.outcome, Outcome::TransferFailed);
                EXPECT_EQ(result.detail, kChanged);
                EXPECT_EQ(result.status, QStringLiteral("Error with file "));
                EXPECT_FALSE(Exists(target)) << "nothing under the target name";
                // Only the author folder "C" may be left in the output, with nothing in it.
                EXPECT_EQ(TreeOf(output), QStringList{QStringLiteral("C")}) << "no copy and no temporary file";
                EXPECT_EQ(ReadFile(source), left) << "the source stays as the change left it";
            }
        }
    }
    // Reported at the end, so the copy and same-file-system cases have already been checked.
    if (!mount.Ok()) GTEST_SKIP() << "no second file system: " << mount.Why().toStdString();
}

// A book read ahead while the row before it is filed, then saved anew with the same size and its
// times put back, is read again at its turn: it is filed under its new title with its new bytes.
TEST_F(ChangedSource, ABookSavedAnewAfterItWasReadAheadIsReadAgain)
{
    const auto storedBook = [](const QString& path, const QString& title) {
        fixtures::BookSpec spec;
        spec.title = title;
        spec.creator = QStringLiteral("C");
        std::vector<fixtures::ZipEntry> entries = fixtures::BookEntries(spec);
        for (fixtures::ZipEntry& entry : entries) entry.method = fixtures::Method::Stored;
        fixtures::WriteZip(path, entries);
    };
    const QString first = m_in + QStringLiteral("/first.epub");
    const QString second = m_in + QStringLiteral("/second.epub");
    storedBook(first, QStringLiteral("First"));
    storedBook(second, QStringLiteral("Old Title"));
    const QString saved = m_in + QStringLiteral("/saved.epub");
    storedBook(saved, QStringLiteral("New Title"));
    const QByteArray newBytes = ReadFile(saved);
    ASSERT_EQ(newBytes.size(), ReadFile(second).size());

    // A host with two rows and default options that records each finished row's result in order.
    struct Host : OrganizeHost {
        QStringList rows;
        std::vector<RowResult> done;
        int RowCount() const override { return static_cast<int>(rows.size()); }
        std::optional<QString> RowPath(int row) const override { return rows.at(row); }
        OrganizeOptions Options() const override { return {}; }
        bool StopRequested() const override { return false; }
        void RowDone(int, const RowResult& result) override { done.push_back(result); }
    } host;
    host.rows = {first, second};
    const QString output = m_dir.filePath(QStringLiteral("out"));
    OrganizePass pass(output, true);
    bool rewritten = false;
    TransferSeams seams;
    // Runs only at the first call, while the first book is filed: after the pause it writes the
    // new bytes over the second book in place and puts its times back, so size and times match
    // what was read ahead.
    seams.beforePublish = [&] {
        if (rewritten) return;
        rewritten = true;
        // Time for the worker to read the second book, as it would while a large book is copied.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        struct stat before {};
        ASSERT_EQ(::stat(Native(second).constData(), &before), 0);
        const int fd = ::open(Native(second).constData(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, newBytes.constData(), static_cast<size_t>(newBytes.size()), 0), newBytes.size());
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::futimens(fd, times), 0);
        ::close(fd);
    };
    pass.SetTransferSeamsForTesting(seams);
    ASSERT_TRUE(pass.Run(host));

    ASSERT_EQ(host.done.size(), 2u);
    // done[1] is the second book; it must be filed under the title it has now, not the one read
    // ahead.
    EXPECT_EQ(host.done[1].outcome, Outcome::Done) << host.done[1].detail.toStdString();
    EXPECT_EQ(host.done[1].target, output + QStringLiteral("/C/C - New Title.epub"));
    EXPECT_EQ(ReadFile(output + QStringLiteral("/C/C - New Title.epub")), newBytes);
    EXPECT_FALSE(Exists(output + QStringLiteral("/C/C - Old Title.epub")));
}

}  // namespace
