// Cases where the dry run once foretold something else than the real pass did. Each runs dry,
// then for real on the same files, and the two must agree row by row.

#include "organize/journal/JournalFile.h"
#include "organize/pass/OrganizePass.h"
#include "organize/undo/PassUndo.h"

#include "EpubBuilder.h"
#include "RecordingRows.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace testsupport;

namespace {

QByteArray N(const QString& path)
{
    return QFile::encodeName(path);
}

struct Row {
    int outcome = 0;
    QString target;
    QString detail;
};

std::vector<Row> RowsOf(const std::vector<RowResult>& results)
{
    std::vector<Row> rows;
    for (const RowResult& result : results) rows.push_back({OutcomeCode(result.outcome), result.target, result.detail});
    return rows;
}

class DryRunTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_in = m_dir.filePath(QStringLiteral("in")) + QLatin1Char('/');
        m_out = m_dir.filePath(QStringLiteral("out")) + QLatin1Char('/');
        m_journals = m_dir.filePath(QStringLiteral("journals"));
        QDir().mkpath(m_in);
        QDir().mkpath(m_out);
    }
    QString Book(const QString& name, const QString& title, const QString& creator)
    {
        fixtures::BookSpec spec;
        spec.title = title;
        spec.creator = creator;
        fixtures::WriteBook(m_in + name, spec);
        return m_in + name;
    }
    std::vector<Row> Pass(const QStringList& rows, const OrganizeOptions& options, bool dry, QString outputDir = {})
    {
        OrganizePass pass(outputDir.isEmpty() ? m_out : outputDir, true);
        pass.SetDryRun(dry);
        pass.SetJournalFolder(m_journals);
        RecordingRows host(rows, options);
        pass.Run(host);
        return RowsOf(host.done);
    }
    // Dry, then real: the same rows, the same outcomes and targets. Returns the real rows.
    std::vector<Row> DryThenReal(const QStringList& rows, const OrganizeOptions& options, const QString& outputDir = {})
    {
        const QStringList before = TreeOf(m_dir.path());
        const std::vector<Row> dry = Pass(rows, options, true, outputDir);
        EXPECT_EQ(TreeOf(m_dir.path()), before) << "the dry run changed nothing";
        const std::vector<Row> real = Pass(rows, options, false, outputDir);
        EXPECT_EQ(dry.size(), real.size());
        for (size_t i = 0; i < std::min(dry.size(), real.size()); ++i) {
            SCOPED_TRACE("row " + std::to_string(i) + ": dry " + dry[i].detail.toStdString() + " / real " +
                         real[i].detail.toStdString());
            EXPECT_EQ(dry[i].outcome, real[i].outcome);
            EXPECT_EQ(dry[i].target, real[i].target);
        }
        return real;
    }
    static std::vector<int> Outcomes(const std::vector<Row>& rows)
    {
        std::vector<int> codes;
        for (const Row& row : rows) codes.push_back(row.outcome);
        return codes;
    }

    QTemporaryDir m_dir;
    QString m_in, m_out, m_journals;
};

OrganizeOptions Moving(bool move = true)
{
    OrganizeOptions options;
    options.Move = move;
    return options;
}

TEST_F(DryRunTable, AMovedBookAndALinkToItAreOneFile)
{
    for (const bool linkFirst : {false, true}) {
        SCOPED_TRACE(linkFirst ? "the link first" : "the book first");
        QDir(m_out).removeRecursively();
        QDir().mkpath(m_out);
        const QString book = Book(QStringLiteral("dune.epub"), QStringLiteral("Dune"), QStringLiteral("Herbert"));
        const QString link = m_in + QStringLiteral("also dune.epub");
        QFile::remove(link);
        ASSERT_EQ(::symlink(N(book).constData(), N(link).constData()), 0);
        // The same book named once more through a path that takes a detour.
        const QString detour = m_in + QStringLiteral("../in/./dune.epub");

        const QStringList rows = linkFirst ? QStringList{link, book} : QStringList{book, link, detour};
        const std::vector<Row> real = DryThenReal(rows, Moving());
        // A moved link files the book it leads to, which stays where it was: the book's own row
        // then finds it filed. A moved book leaves its link leading nowhere.
        EXPECT_EQ(Outcomes(real), linkFirst ? (std::vector<int>{1, 3}) : (std::vector<int>{1, 4, 4}));
        QFile::remove(book);
        QFile::remove(link);
    }
}

TEST_F(DryRunTable, AFolderMadeForAFailedBookIsTheOneLaterRowsUse)
{
    // The first book's folder is made, then its name is too long; the second book's author
    // differs only in letter case and so goes into the folder the first one made.
    const QStringList rows{Book(QStringLiteral("a.epub"), QString(300, QLatin1Char('T')), QStringLiteral("Herbert")),
                           Book(QStringLiteral("b.epub"), QStringLiteral("Dune"), QStringLiteral("HERBERT"))};
    const std::vector<Row> real = DryThenReal(rows, OrganizeOptions());
    EXPECT_EQ(Outcomes(real), (std::vector<int>{2, 1}));
    EXPECT_EQ(real[1].target, m_out + QStringLiteral("Herbert/HERBERT - Dune.epub"));
}

TEST_F(DryRunTable, ATargetPathOfExactlyTheSystemsLimitIsTooLong)
{
    // The output folder lies deep enough that the target path with the doubled "/" of the empty
    // series level is 4,096 bytes: one more than the system takes.
    QString deep = m_dir.path();
    while (deep.size() < 3850)
        deep += QLatin1Char('/') + QString(std::min<qsizetype>(200, 3850 - deep.size()), QLatin1Char('d'));
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString output = deep + QLatin1Char('/');
    const QString author = QStringLiteral("Herbert");
    const qsizetype fixed = output.size() + author.size() + 2 + author.size() + 3 + 5;  // "//", " - ", ".epub"
    OrganizeOptions options;
    options.SeriesLevel = true;
    for (const int extra : {0, -1}) {
        SCOPED_TRACE(extra == 0 ? "4,096 bytes" : "4,095 bytes");
        const QString title(4096 + extra - fixed, QLatin1Char('t'));
        ASSERT_LT(title.size(), 256);
        const std::vector<Row> real = DryThenReal({Book(QStringLiteral("long%1.epub").arg(extra), title, author)},
                                                  options, output);
        ASSERT_EQ(real.size(), 1u);
        EXPECT_EQ(N(real[0].target).size(), 4096 + extra);
        EXPECT_EQ(real[0].outcome, extra == 0 ? 2 : 1) << real[0].detail.toStdString();
    }
}

TEST_F(DryRunTable, ABookThatMayNotLeaveItsFolder)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the book and its folder to other users";
    const QString sticky = m_dir.filePath(QStringLiteral("shared")) + QLatin1Char('/');
    QDir().mkpath(sticky);
    ASSERT_EQ(::chmod(N(sticky).constData(), 01777), 0);
    ASSERT_EQ(::chown(N(sticky).constData(), 4242, 4242), 0);
    const QString theirs = sticky + QStringLiteral("theirs.epub");
    fixtures::WriteBook(theirs, {});
    ASSERT_EQ(::chown(N(theirs).constData(), 4243, 4243), 0);

    PermissionsApply asUser;
    if (!asUser.Ok()) GTEST_SKIP() << "cannot drop the rights that override permissions";
    const std::vector<Row> real = DryThenReal({theirs}, Moving());
    ASSERT_EQ(real.size(), 1u);
    EXPECT_EQ(real[0].outcome, 2);
    EXPECT_TRUE(real[0].detail.endsWith(QStringLiteral("Operation not permitted"))) << real[0].detail.toStdString();
    EXPECT_TRUE(Exists(theirs));
}

// Sets or clears a file system flag; false where the file system has none.
bool SetFlag(const QString& path, int flag, bool on)
{
    const int fd = ::open(N(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | flag) : (flags & ~flag);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

TEST_F(DryRunTable, AnImmutableBookOrAnAppendOnlyFolderKeepsTheBook)
{
    const QString folder = m_in + QStringLiteral("kept/");
    QDir().mkpath(folder);
    const struct {
        const char* what;
        QString flagged;  // the file or folder that gets the flag
        int flag;
    } cases[] = {
        {"immutable book", folder + QStringLiteral("book.epub"), FS_IMMUTABLE_FL},
        {"append-only folder", folder, FS_APPEND_FL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString book = Book(QStringLiteral("kept/book.epub"), QStringLiteral("Kept"), QStringLiteral("Author"));
        if (!SetFlag(c.flagged, c.flag, true)) GTEST_SKIP() << "the file system or the rights allow no such flag here";
        const std::vector<Row> real = DryThenReal({book}, Moving());
        SetFlag(c.flagged, c.flag, false);
        ASSERT_EQ(real.size(), 1u);
        EXPECT_EQ(real[0].outcome, 2);
        EXPECT_TRUE(Exists(book));
        QDir(m_out).removeRecursively();
        QDir().mkpath(m_out);
    }
}

TEST_F(DryRunTable, ATargetFolderThatVanishesIsTheReasonGiven)
{
    const QStringList rows{Book(QStringLiteral("a.epub"), QStringLiteral("A"), QStringLiteral("Author")),
                           Book(QStringLiteral("b.epub"), QStringLiteral("B"), QStringLiteral("Author"))};
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        QDir(m_out).removeRecursively();
        QDir().mkpath(m_out);
        OrganizePass pass(m_out, true);
        pass.SetJournalFolder(m_journals);
        RecordingRows host(rows, Moving(move));
        // The drive goes away after the first book.
        host.afterRow = [&](int row) {
            if (row == 0) QDir(m_out).removeRecursively();
        };
        pass.Run(host);
        ASSERT_EQ(host.done.size(), 2u);
        EXPECT_EQ(host.done[1].outcome, Outcome::TransferFailed);
        EXPECT_TRUE(host.done[1].detail.startsWith(QStringLiteral("cannot open the target folder")))
            << host.done[1].detail.toStdString();
        EXPECT_TRUE(Exists(rows[1]));
        if (move) Book(QStringLiteral("a.epub"), QStringLiteral("A"), QStringLiteral("Author"));
    }
}

TEST_F(DryRunTable, FoldersMadeForBooksThatFailedAreTakenBackByUndo)
{
    const QString tooLong(300, QLatin1Char('T'));
    const QString failing = Book(QStringLiteral("long.epub"), tooLong, QStringLiteral("Nobody"));
    const QString fine = Book(QStringLiteral("fine.epub"), QStringLiteral("Fine"), QStringLiteral("Somebody"));
    auto undoLast = [&] {
        const std::optional<PassRecord> record = LastUndoablePass(m_journals);
        EXPECT_TRUE(record.has_value());
        if (!record) return UndoSummary{};
        PassUndo undo(*record);
        return undo.Run([](const UndoRow&) {});
    };

    // Nothing filed: the pass still leaves a journal that knows its folder, and undo removes it.
    EXPECT_EQ(Outcomes(Pass({failing}, OrganizeOptions(), false)), std::vector<int>{2});
    EXPECT_TRUE(Exists(m_out + QStringLiteral("Nobody")));
    const UndoSummary nothingFiled = undoLast();
    EXPECT_EQ(nothingFiled.foldersRemoved, 1);
    EXPECT_EQ(TreeOf(m_out), QStringList());

    // A book filed, then one failed: the journal knows both folders, and undo removes them.
    EXPECT_EQ(Outcomes(Pass({fine, failing}, OrganizeOptions(), false)), (std::vector<int>{1, 2}));
    EXPECT_TRUE(Exists(m_out + QStringLiteral("Nobody")));
    const std::optional<PassRecord> record = LastUndoablePass(m_journals);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->folders, (QStringList{m_out + QStringLiteral("Somebody/"), m_out + QStringLiteral("Nobody/")}));
    const UndoSummary summary = undoLast();
    EXPECT_EQ(summary.takenBack, 1);
    EXPECT_EQ(TreeOf(m_out), QStringList());
}

}  // namespace
