/*
 * Runs OrganizePass over books written into the fixture's input folder and checks what each row
 * gets back: its outcome, status text, displayed target and the folder tree left under the output
 * folder. Some tests drive a whole pass through Run with a ListHost, whose RowDone callback lets a
 * test change the rows, options, stop flag or files between rows. Others call OrganizeFile on one
 * book with chosen options, with or without a dry run. Tests that need a small or separate file
 * system mount one with ScratchMount and skip when it cannot be made.
 */
#include "organize/pass/OrganizePass.h"

#include "EpubBuilder.h"
#include "PassFixture.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace testsupport;

namespace {

using passtest::kErrorWithFile;
using passtest::kExists;
using passtest::kOk;
using passtest::kUnreadable;
using passtest::ListHost;
using passtest::OrganizePassTest;

// Five rows: one good book listed twice, a zip with no container, a file that is not a zip, and a
// file without the epub extension; every row must be reported, in order.
TEST_F(OrganizePassTest, EachRowEndsWithItsOutcomeStatusAndOutputColumn)
{
    const QString good = Book(QStringLiteral("good.epub"),
                              Spec(QStringLiteral("Egy: Kettő?"), QStringLiteral("Kiss Anna")));
    const QString broken = m_in + QStringLiteral("broken.EPUB");
    // The upper-case ".EPUB" still counts as a book, so this row becomes Unreadable, while
    // notes.txt further down gets Outcome::None and no status at all.
    fixtures::WriteZip(broken, {{QStringLiteral("mimetype"), "application/epub+zip"}});  // no container
    const QString notZip = m_in + QStringLiteral("text.epub");
    WriteFile(notZip, "not an archive at all");
    const QString notBook = m_in + QStringLiteral("notes.txt");
    WriteFile(notBook, "x");

    ListHost host;
    host.rows = {good, good, broken, notZip, notBook};
    // The second argument true selects the English status texts; StatusTextsFollowTheLanguage
    // passes false and gets the Hungarian ones.
    OrganizePass pass(m_dir.filePath(QStringLiteral("out")), true);  // a missing final "/" is added
    EXPECT_TRUE(pass.Run(host));

    // The default layout is "Creator/Creator - Title.epub", and ':' and '?' are replaced by '_',
    // so "Egy: Kettő?" becomes "Egy_ Kettő_".
    const QString target = m_out + QStringLiteral("Kiss Anna/Kiss Anna - Egy_ Kettő_.epub");
    const struct {
        Outcome outcome;
        QString status;
        bool displaySet;
    } expected[] = {
        {Outcome::Done, kOk, true},
        {Outcome::TargetExists, kExists + QStringLiteral(": the same book is there already"), true},  // listed twice
        {Outcome::Unreadable, kUnreadable, false},
        {Outcome::Unreadable, kUnreadable, false},
        {Outcome::None, QString(), false},
    };
    // Asserted, not expected, so the loop below never indexes past the end of done.
    ASSERT_EQ(host.RowsDone(), (std::vector<int>{0, 1, 2, 3, 4}));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const RowResult& result = host.done[i].second;
        EXPECT_EQ(result.outcome, expected[i].outcome);
        EXPECT_EQ(result.status, expected[i].status);
        EXPECT_EQ(result.displaySet, expected[i].displaySet);
        if (result.displaySet) {
            EXPECT_EQ(result.display, target);
        }
    }
    EXPECT_EQ(ReadFile(target), ReadFile(good));
    EXPECT_TRUE(Exists(good)) << "copy mode keeps the source";
    EXPECT_EQ(TreeOf(m_out), (QStringList{"Kiss Anna", "Kiss Anna/Kiss Anna - Egy_ Kettő_.epub"}));
}

// Four things that can stand at the target, each tried with copy and move, with and without a dry
// run: sixteen runs, none of which may change the target or the source.
TEST_F(OrganizePassTest, WhatStandsAtTheTargetDecidesTheOutcome)
{
    const QString book = Book(QStringLiteral("b.epub"), Spec(QStringLiteral("T"), QStringLiteral("C")));
    const QByteArray data = ReadFile(book);
    const QString target = m_out + QStringLiteral("C/C - T.epub");
    const struct {
        const char* what;
        std::function<void()> place;
        Outcome outcome;
        QString status;
    } cases[] = {
        {"a file", [&] { WriteFile(target, "already filed"); }, Outcome::TargetExists,
         kExists + QStringLiteral(": a different file of the same name is there")},
        // Nothing there can be read, so nothing is said of it.
        {"a link that leads nowhere",
         [&] { ASSERT_EQ(::symlink("missing", QFile::encodeName(target).constData()), 0); }, Outcome::TargetExists,
         kExists},
        {"an empty folder", [&] { QDir().mkpath(target); }, Outcome::TransferFailed, kErrorWithFile},
        {"a folder with a file",
         [&] {
             // A folder stands at the target path, and the file inside keeps it from being empty;
             // either way the result is TransferFailed rather than TargetExists.
             QDir().mkpath(target);
             WriteFile(target + QStringLiteral("/inside"), "x");
         },
         Outcome::TransferFailed, kErrorWithFile},
    };
    for (const auto& c : cases) {
        for (const bool move : {false, true}) {
            for (const bool dryRun : {false, true}) {
                SCOPED_TRACE(std::string(c.what) + (move ? ", move" : ", copy") + (dryRun ? ", dry run" : ""));
                // The output is rebuilt for every run, so nothing filed or placed by an earlier
                // run changes the next one; "C" is made first so that only the target entry
                // differs between cases.
                QDir(m_out).removeRecursively();
                QDir().mkpath(m_out + QStringLiteral("C"));
                c.place();
                const QStringList before = TreeOf(m_out);

                // A new pass for each run, so no state carries over from the previous combination.
                OrganizePass pass(m_out, true);
                pass.SetDryRun(dryRun);
                OrganizeOptions options;
                options.Move = move;
                const RowResult result = pass.OrganizeFile(book, options);
                EXPECT_EQ(result.outcome, c.outcome);
                EXPECT_EQ(result.status, c.status);
                EXPECT_TRUE(result.displaySet);
                EXPECT_EQ(result.display, target);
                EXPECT_EQ(TreeOf(m_out), before) << "what stood there is left as it was";
                EXPECT_EQ(ReadFile(book), data) << "the source stays";
            }
        }
    }
}

// The three calls depend on their order: the first files the book, the second finds the same book
// already at the target, and the third names a file that was never written.
TEST_F(OrganizePassTest, StatusTextsFollowTheLanguage)
{
    const QString book = Book(QStringLiteral("b.epub"));
    OrganizePass hungarian(m_out, false);
    EXPECT_EQ(hungarian.OrganizeFile(book, {}).status, kOk);
    EXPECT_EQ(hungarian.OrganizeFile(book, {}).status,
              QStringLiteral("A fajlnev már létezik: ugyanez a könyv már ott van"));
    EXPECT_EQ(hungarian.OrganizeFile(m_in + QStringLiteral("gone.epub"), {}).status,
              QStringLiteral("Epub olvasasi hiba valoszinüleg hibás fajl"));
}

// Creator folder, then a series folder because SeriesLevel is set, then the name in
// title-then-creator order: title T, creator C, series S give "C/S/T - C.epub".
TEST_F(OrganizePassTest, MoveModeFilesTheBookAndTheSourceGoes)
{
    const QString book = Book(QStringLiteral("m.epub"),
                              Spec(QStringLiteral("T"), QStringLiteral("C"), QStringLiteral("S")));
    const QByteArray data = ReadFile(book);
    OrganizeOptions options;
    options.Move = true;
    options.SeriesLevel = true;
    options.Rename = RenameMode::TitleCreator;
    OrganizePass pass(m_out, true);
    const RowResult result = pass.OrganizeFile(book, options);
    EXPECT_EQ(result.outcome, Outcome::Done);
    EXPECT_EQ(result.display, m_out + QStringLiteral("C/S/T - C.epub"));
    EXPECT_EQ(ReadFile(result.target), data);
    // With Move set, the source is gone once the copy is in place.
    EXPECT_FALSE(Exists(book));
}

// The stop flag is raised from the RowDone of row 2; the pass checks it before each following row,
// so rows 3 to 9 are never handled or reported.
TEST_F(OrganizePassTest, TheStopFlagPassesOverTheRemainingRows)
{
    ListHost host;
    for (int i = 0; i < 10; ++i)
        host.rows.push_back(
            Book(QStringLiteral("b%1.epub").arg(i), Spec(QStringLiteral("T%1").arg(i), QStringLiteral("C"))));
    host.afterRow = [&](int row) {
        if (row == 2) host.stop = true;  // pressed while row 2 was handled
    };
    OrganizePass pass(m_out, true);
    pass.Run(host);
    EXPECT_EQ(host.RowsDone(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(TreeOf(m_out + QStringLiteral("C")), (QStringList{"C - T0.epub", "C - T1.epub", "C - T2.epub"}));
}

// Run takes the options from the host again for every row, so the change made after row 0 applies
// to row 1. Row 1 keeps its file name and gets no folder.
TEST_F(OrganizePassTest, OptionsAreReadAfreshForEveryRowAndARowThatIsGoneEndsThePass)
{
    ListHost host;
    for (int i = 0; i < 4; ++i)
        host.rows.push_back(
            Book(QStringLiteral("b%1.epub").arg(i), Spec(QStringLiteral("T%1").arg(i), QStringLiteral("C"))));
    host.afterRow = [&](int row) {
        if (row == 0) {  // changed between rows
            host.options.Rename = RenameMode::Keep;
            host.options.NoFolders = true;
        }
        // From here on RowPath returns nullopt for rows 2 and 3, and the pass ends without
        // reporting either of them.
        if (row == 1) host.goneFrom = 2;  // the list was cleared
    };
    OrganizePass pass(m_out, true);
    pass.Run(host);
    EXPECT_EQ(host.RowsDone(), (std::vector<int>{0, 1}));
    EXPECT_EQ(host.done[0].second.display, m_out + QStringLiteral("C/C - T0.epub"));
    EXPECT_EQ(host.done[1].second.display, m_out + QStringLiteral("b1.epub"));
    // Row 0 was filed under the first options and row 1 under the changed ones; both layouts sit
    // side by side in the output.
    EXPECT_EQ(TreeOf(m_out), (QStringList{"C", "C/C - T0.epub", "b1.epub"}));
}

// Titles and creators made of ".." parts must never produce a path above the output folder. Each
// case must become Unreadable and leave the whole temporary tree unchanged.
TEST_F(OrganizePassTest, MetadataCannotLeadOutOfTheOutputFolder)
{
    // The output is set three levels deep, so that chains of ".." could still land inside the
    // temporary folder, where the tree check would see them.
    m_out = m_dir.filePath(QStringLiteral("deep/er/out/"));
    QDir().mkpath(m_out);
    // The tree is taken before evil.epub is written, so that file is added by hand; the list is
    // sorted to match the order TreeOf returns.
    QStringList expected = TreeOf(m_dir.path()) + QStringList{"in/evil.epub"};
    expected.sort();
    const struct {
        fixtures::BookSpec spec;
        bool titleLevel;
    } cases[] = {
        {Spec(QStringLiteral("../.."), QStringLiteral("Author")), true},
        {Spec(QStringLiteral("Title"), QStringLiteral("..")), false},
        {Spec(QStringLiteral("Title"), QStringLiteral("../../../escaped")), false},
    };
    OrganizePass pass(m_out, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec.title.toStdString() + " / " + c.spec.creator.toStdString());
        const QString book = Book(QStringLiteral("evil.epub"), c.spec);
        OrganizeOptions options;
        // TitleLevel gives the title its own folder level, so the title "../.." in the first case
        // is used as a folder name.
        options.TitleLevel = c.titleLevel;
        const RowResult result = pass.OrganizeFile(book, options);
        EXPECT_EQ(result.outcome, Outcome::Unreadable);
        EXPECT_FALSE(result.displaySet);
        EXPECT_EQ(TreeOf(m_dir.path()), expected);
        // Removing the source after each case keeps the tree equal to expected for the next case,
        // which writes evil.epub again.
        QFile::remove(book);
    }
}

// A dry run with Move set still reports the outcome a real run would have, for a fileable book,
// one whose target is taken and one that is missing. It leaves sources and output exactly as they
// were.
TEST_F(OrganizePassTest, ADryRunTouchesNothing)
{
    const QString a = Book(QStringLiteral("a.epub"), Spec(QStringLiteral("A"), QStringLiteral("C")));
    const QString b = Book(QStringLiteral("b.epub"), Spec(QStringLiteral("B"), QStringLiteral("C")));
    QDir().mkpath(m_out + QStringLiteral("C"));
    WriteFile(m_out + QStringLiteral("C/C - B.epub"), "already filed");
    // The whole temporary folder is taken, so both the sources that a move would remove and the
    // output are checked.
    const QStringList before = TreeOf(m_dir.path());

    OrganizePass pass(m_out, true);
    pass.SetDryRun(true);
    OrganizeOptions move;
    move.Move = true;
    const struct {
        QString source;
        Outcome outcome;
    } cases[] = {
        {a, Outcome::Done}, {b, Outcome::TargetExists}, {m_in + QStringLiteral("missing.epub"), Outcome::Unreadable}};
    for (const auto& c : cases) {
        const RowResult result = pass.OrganizeFile(c.source, move);
        EXPECT_EQ(result.outcome, c.outcome) << c.source.toStdString();
    }
    EXPECT_EQ(TreeOf(m_dir.path()), before);
}

// A 1 MiB file system cannot hold the 3 MiB book: that row fails, and the pass still files the
// next one.
TEST_F(OrganizePassTest, AFullTargetFileSystemFailsTheRowAndThePassGoesOn)
{
    const QString small = m_dir.filePath(QStringLiteral("small"));
    ScratchMount mount(small, 1024 * 1024);
    if (!mount.Ok()) GTEST_SKIP() << mount.Why().toStdString();
    fixtures::BookSpec big = Spec(QStringLiteral("Big"), QStringLiteral("C"));
    big.padding = Noise(3 * 1024 * 1024, 9);
    ListHost host;
    host.rows = {Book(QStringLiteral("big.epub"), big),
                 Book(QStringLiteral("small.epub"), Spec(QStringLiteral("Small"), QStringLiteral("C")))};
    // The output folder has no final '/', so the expected display adds one before "C/".
    OrganizePass pass(small, true);
    EXPECT_TRUE(pass.Run(host));
    ASSERT_EQ(host.done.size(), 2u);
    EXPECT_EQ(host.done[0].second.outcome, Outcome::TransferFailed);
    EXPECT_EQ(host.done[0].second.status, kErrorWithFile);
    EXPECT_EQ(host.done[0].second.display, small + QStringLiteral("/C/C - Big.epub"));
    EXPECT_EQ(host.done[1].second.outcome, Outcome::Done);
    // Only the small book is in the tree: the failed transfer leaves no partial file behind.
    EXPECT_EQ(TreeOf(small), (QStringList{"C", "C/C - Small.epub"}));
    // In copy mode the source of the failed row stays where it was.
    EXPECT_TRUE(Exists(host.rows[0]));
}

// A listed link stands for the book it leads to on every file system: across two, the collection
// gets a regular file with the book's bytes, a move removes the link, and the book stays.
TEST_F(OrganizePassTest, ALinkFiledOnAnotherFileSystemBecomesTheBookItself)
{
    const QString other = m_dir.filePath(QStringLiteral("other"));
    ScratchMount mount(other, 16 * 1024 * 1024);
    if (!mount.Ok()) GTEST_SKIP() << mount.Why().toStdString();
    struct stat inStat {
    }, otherStat{};
    ASSERT_EQ(::stat(QFile::encodeName(m_in).constData(), &inStat), 0);
    ASSERT_EQ(::stat(QFile::encodeName(other).constData(), &otherStat), 0);
    // Confirms the input and the scratch mount really are on different devices, so the filing has
    // to cross file systems.
    ASSERT_NE(inStat.st_dev, otherStat.st_dev);

    QDir().mkpath(m_in + QStringLiteral("real"));
    fixtures::BookSpec spec = Spec(QStringLiteral("Linked"), QStringLiteral("Nagy Béla"));
    spec.padding = Noise(256 * 1024, 4);
    const QString book = Book(QStringLiteral("real/linked.epub"), spec);
    const QByteArray data = ReadFile(book);
    const QString link = m_in + QStringLiteral("link.epub");
    // The relative link target resolves from the folder that holds the link, that is the input
    // folder.
    ASSERT_EQ(::symlink("real/linked.epub", QFile::encodeName(link).constData()), 0);
    const QString target = other + QStringLiteral("/Nagy Béla/Nagy Béla - Linked.epub");

    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        QDir(other + QStringLiteral("/Nagy Béla")).removeRecursively();
        OrganizeOptions options;
        options.Move = move;
        // A dry-run pass makes its prediction before the real pass runs, and that prediction must
        // match the result.
        OrganizePass dry(other, true);
        dry.SetDryRun(true);
        const RowResult predicted = dry.OrganizeFile(link, options);
        OrganizePass pass(other, true);
        const RowResult result = pass.OrganizeFile(link, options);

        EXPECT_EQ(predicted.outcome, Outcome::Done);
        EXPECT_EQ(predicted.display, target);
        EXPECT_EQ(result.outcome, Outcome::Done) << result.detail.toStdString();
        EXPECT_EQ(result.status, kOk);
        EXPECT_EQ(result.display, target);
        struct stat st {};
        // lstat, not stat, so a link at the target would be seen as a link instead of being
        // followed.
        ASSERT_EQ(::lstat(QFile::encodeName(target).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << "a regular file, not a link";
        EXPECT_TRUE(ReadFile(target) == data);
        EXPECT_EQ(Exists(link), !move) << "a move removes the listed link";
        EXPECT_TRUE(ReadFile(book) == data) << "the book the link led to stays";
    }
}

TEST_F(OrganizePassTest, AReadOnlyOutputFolder)
{
    const QString book = Book(QStringLiteral("b.epub"), Spec(QStringLiteral("T"), QStringLiteral("C")));
    // With mode 0555 the output folder takes no new entries, neither a creator folder nor a file.
    ASSERT_EQ(::chmod(QFile::encodeName(m_out).constData(), 0555), 0);
    RowResult needsFolder, straightIn;
    {
        // Per the skip text, PermissionsApply gives up the permission override, without which the
        // 0555 mode might not stop writes; the test skips when it cannot.
        PermissionsApply permissions;
        if (!permissions.Ok()) {
            ::chmod(QFile::encodeName(m_out).constData(), 0755);
            GTEST_SKIP() << "cannot give up the permission override";
        }
        OrganizePass pass(m_out, true);
        // The default options need the folder "C", which cannot be made here.
        needsFolder = pass.OrganizeFile(book, {});
        OrganizeOptions none;
        none.NoFolders = true;
        // NoFolders files straight into the output folder, so only the write of the file itself
        // fails.
        straightIn = pass.OrganizeFile(book, none);
    }
    ::chmod(QFile::encodeName(m_out).constData(), 0755);
    // The folder level cannot be made: the book cannot be filed at all.
    EXPECT_EQ(needsFolder.outcome, Outcome::Unreadable);
    EXPECT_FALSE(needsFolder.displaySet);
    // The folder is there but takes no file: the transfer fails.
    EXPECT_EQ(straightIn.outcome, Outcome::TransferFailed);
    EXPECT_EQ(straightIn.display, m_out + QStringLiteral("C - T.epub"));
    // Neither attempt leaves anything in the output, and the source is kept.
    EXPECT_TRUE(TreeOf(m_out).isEmpty());
    EXPECT_TRUE(Exists(book));
}

}  // namespace

namespace {

// The pass reads the next books while it files the current one; each row still gets the book
// its path names at its turn.
TEST_F(OrganizePassTest, ARowGetsTheBookItsPathNamesAtItsTurn)
{
    // Six books by creator "Old", filed with Move, while files change between rows.
    ListHost host;
    for (int i = 0; i < 6; ++i)
        host.rows.push_back(
            Book(QStringLiteral("b%1.epub").arg(i), Spec(QStringLiteral("T%1").arg(i), QStringLiteral("Old"))));
    // Row 2 names the same path as row 1, whose move has already removed the file by the time row
    // 2 is handled.
    host.rows[2] = host.rows[1];  // listed again: moved away by row 1
    host.options.Move = true;
    host.afterRow = [&](int row) {
        if (row == 0) {
            // Give the books to come time to be read ahead before they change.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        if (row == 2) {
            // Replaced after it was read ahead: row 3 must file the new book.
            fixtures::WriteBook(host.rows[3], Spec(QStringLiteral("Fresh"), QStringLiteral("New")));
            // Gone after it was read ahead: row 4 finds nothing.
            QFile::remove(host.rows[4]);
        }
    };
    OrganizePass pass(m_out, true);
    EXPECT_TRUE(pass.Run(host));

    // Asserted so that the indexes used below exist.
    ASSERT_EQ(host.done.size(), 6u);
    const auto outcome = [&](size_t i) { return host.done[i].second.outcome; };
    EXPECT_EQ(outcome(0), Outcome::Done);
    EXPECT_EQ(outcome(1), Outcome::Done);
    EXPECT_EQ(outcome(2), Outcome::Unreadable) << "the book was moved by row 1";
    EXPECT_EQ(outcome(3), Outcome::Done);
    EXPECT_EQ(host.done[3].second.target, m_out + QStringLiteral("New/New - Fresh.epub"));
    EXPECT_EQ(outcome(4), Outcome::Unreadable);
    EXPECT_EQ(outcome(5), Outcome::Done);
}

}  // namespace
