/*
 * Exercises FolderSearch::Search, KindOfBookPath and FindBooks against trees made under a
 * temporary root. The fixture's Run searches that root and turns each reported path into one
 * relative to m_root, checking the prefix. The tests cover which names count as books, the order
 * of reports (a folder's files before its subfolders, each subfolder in full), folders that cannot
 * be listed, folders that vanish mid-search, nested searches, exceptions thrown by the callback,
 * links and loops, and how a path is classified.
 */
#include "organize/fs/FolderSearch.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

class FolderSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The final slash lets mid(m_root.size()) yield paths like "a/a1.epub" with no leading
        // slash.
        m_root = m_dir.path() + QLatin1Char('/');
    }
    void Make(const QStringList& files)
    {
        for (const QString& file : files) {
            const QString path = m_root + file;
            QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
            // For an entry like "shelf.epub/" the part up to the last slash is the folder itself,
            // so only the folder is made.
            if (!file.endsWith(QLatin1Char('/'))) WriteFile(path, "x");
        }
    }
    // Runs a search of the root and gives the found paths relative to it.
    bool Run(FolderSearch& search, QStringList& found, const QString& root = {})
    {
        // An empty root argument means the temporary folder itself, given without a final slash.
        return search.Search(root.isEmpty() ? m_dir.path() : root, [&](const QString& path) {
            EXPECT_TRUE(path.startsWith(m_root)) << path.toStdString();
            found << path.mid(m_root.size());
        });
    }

    QTemporaryDir m_dir;
    QString m_root;
};

TEST_F(FolderSearchTest, ReportsAFoldersFilesBeforeItsSubfoldersDepthFirst)
{
    // Only the six .epub files in any letter case are reported, hidden ones included; "notes.txt",
    // "book.epub.bak", the folder "shelf.epub" and the empty folder are not.
    Make({"r1.epub", "R2.EPUB", ".hidden.epub", "notes.txt", "book.epub.bak", "shelf.epub/", "a/a1.epub",
          "a/deep/d.epub", "m/m1.Epub", "empty/"});
    FolderSearch search;
    QStringList found;
    ASSERT_TRUE(Run(search, found));

    ASSERT_EQ(found.size(), 6) << found.join(QLatin1Char(' ')).toStdString();
    // The root's own files come first, in whatever order the file system lists them.
    QStringList rootFiles = found.mid(0, 3);
    rootFiles.sort();
    EXPECT_EQ(rootFiles, (QStringList{".hidden.epub", "R2.EPUB", "r1.epub"}));
    // Then each subfolder completely, one after the other.
    const QStringList rest = found.mid(3);
    const QStringList aFirst{"a/a1.epub", "a/deep/d.epub", "m/m1.Epub"};
    const QStringList mFirst{"m/m1.Epub", "a/a1.epub", "a/deep/d.epub"};
    // Either subfolder may come first, but "a" is finished whole before "m", and a's own file
    // comes before its subfolder deep.
    EXPECT_TRUE(rest == aFirst || rest == mFirst) << rest.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(search.Running());
}

TEST_F(FolderSearchTest, AFolderThatRefusesListingCountsAsEmpty)
{
    Make({"open/y.epub", "locked/x.epub", "z.epub"});
    const QByteArray locked = QFile::encodeName(m_root + QStringLiteral("locked"));
    // Mode 0 makes listing "locked" fail; the search skips it and still reports itself complete.
    ASSERT_EQ(::chmod(locked.constData(), 0), 0);
    QStringList found;
    bool complete = false;
    {
        PermissionsApply permissions;
        if (!permissions.Ok()) {
            ::chmod(locked.constData(), 0755);
            GTEST_SKIP() << "cannot give up the permission override";
        }
        FolderSearch search;
        complete = Run(search, found);
    }
    ::chmod(locked.constData(), 0755);
    EXPECT_TRUE(complete);
    found.sort();
    EXPECT_EQ(found, (QStringList{"open/y.epub", "z.epub"}));
}

TEST_F(FolderSearchTest, AnyOtherListingErrorEndsTheSearchKeepingWhatWasFound)
{
    Make({"r.epub", "one/a.epub", "two/b.epub"});
    FolderSearch search;
    QStringList found;
    // The subfolders were noted while the root was listed; they vanish before their turn.
    const bool complete = search.Search(m_dir.path(), [&](const QString& path) {
        found << path.mid(m_root.size());
        // Both subfolders are removed at the first report, r.epub, so the search fails when it
        // reaches them.
        QDir(m_root + QStringLiteral("one")).removeRecursively();
        QDir(m_root + QStringLiteral("two")).removeRecursively();
    });
    EXPECT_FALSE(complete);
    EXPECT_EQ(found, QStringList{"r.epub"});

    QStringList none;
    // A root that does not exist also returns false and reports nothing.
    EXPECT_FALSE(Run(search, none, m_root + QStringLiteral("no-such-folder")));
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(FolderSearchTest, ASearchRequestedWhileOneRunsDoesNothing)
{
    Make({"a.epub", "sub/b.epub"});
    FolderSearch search;
    QStringList found;
    int nestedResults = 0;
    const bool complete = search.Search(m_dir.path(), [&](const QString& path) {
        found << path.mid(m_root.size());
        // Running is true only while the callback runs, and false again once Search returns.
        EXPECT_TRUE(search.Running());
        // An event handled inside the callback asks for another search.
        const bool nested = search.Search(m_dir.path(), [&](const QString&) { ++nestedResults; });
        EXPECT_FALSE(nested);
    });
    EXPECT_TRUE(complete);
    EXPECT_EQ(found, (QStringList{"a.epub", "sub/b.epub"}));
    EXPECT_EQ(nestedResults, 0);
    EXPECT_FALSE(search.Running());
    // Afterwards a new search runs normally.
    QStringList again;
    EXPECT_TRUE(Run(search, again));
    EXPECT_EQ(again.size(), 2);
}

TEST_F(FolderSearchTest, AnErrorThrownByTheCallbackEndsTheSearchAndAllowsTheNext)
{
    Make({"a.epub", "sub/b.epub"});
    FolderSearch search;
    // The callback's exception propagates out of Search, yet Running is reset and the same object
    // searches normally afterwards.
    EXPECT_THROW(search.Search(m_dir.path(), [](const QString&) { throw std::runtime_error("handler failed"); }),
                 std::runtime_error);
    EXPECT_FALSE(search.Running());
    QStringList found;
    EXPECT_TRUE(Run(search, found));
    EXPECT_EQ(found, (QStringList{"a.epub", "sub/b.epub"}));
}

TEST_F(FolderSearchTest, LinksAreFollowedButLoopsEnd)
{
    Make({"a/book.epub"});
    // a/loop points back at the root; without loop detection, book.epub would also turn up under
    // a/loop/a.
    ASSERT_EQ(::symlink("..", QFile::encodeName(m_root + QStringLiteral("a/loop")).constData()), 0);
    ASSERT_EQ(::symlink("a/book.epub", QFile::encodeName(m_root + QStringLiteral("link.epub")).constData()), 0);
    ASSERT_EQ(::symlink("missing.epub", QFile::encodeName(m_root + QStringLiteral("dangling.epub")).constData()), 0);
    FolderSearch search;
    QStringList found;
    EXPECT_TRUE(Run(search, found));
    // The file link is reported under its own name, the dangling link not at all, and a/book.epub
    // only once despite the loop.
    EXPECT_EQ(found, (QStringList{"link.epub", "a/book.epub"}));
}

}  // namespace

// An existing folder is a Folder whatever its name; an existing file with a book extension is a
// Book; a missing path or dangling link with one is a MissingBook; anything else is NotABook.
TEST_F(FolderSearchTest, APathStandsForTheBooksOfAFolderOrForABookItself)
{
    Make({"shelf/a.epub",    "shelf/notes.txt",  "shelf/deep/B.EPUB",  "one.Epub",    "notes.txt",
          "box.epub/c.epub", "mixed/a.pdf",      "mixed/b.MOBI",       "mixed/c.azw", "mixed/d.azw3",
          "mixed/e.prc",     "mixed/f.fb2",      "mixed/g.fb2.zip",    "mixed/h.CBZ", "mixed/i.cbr",
          "mixed/j.zip",     "mixed/k.pdf.part", "mixed/l.crdownload", "scan.PDF",    "tale.Fb2.Zip"});
    ASSERT_EQ(::symlink("gone.epub", QFile::encodeName(m_root + QStringLiteral("dangling.epub")).constData()), 0);
    // The table shows which extensions count as books, in any letter case: pdf, mobi, azw, azw3,
    // prc, fb2, fb2.zip, cbz and cbr count, while plain zip, .part and .crdownload do not.
    const struct {
        const char* path;
        BookPathKind kind;
        QStringList books;  // relative to the root, in any order
        bool result;
    } cases[] = {
        {"shelf", BookPathKind::Folder, {"shelf/a.epub", "shelf/deep/B.EPUB"}, true},
        {"box.epub", BookPathKind::Folder, {"box.epub/c.epub"}, true},  // a folder, whatever its name
        {"one.Epub", BookPathKind::Book, {"one.Epub"}, true},
        {"missing.epub", BookPathKind::MissingBook, {"missing.epub"}, true},
        {"mixed",
         BookPathKind::Folder,
         {"mixed/a.pdf", "mixed/b.MOBI", "mixed/c.azw", "mixed/d.azw3", "mixed/e.prc", "mixed/f.fb2", "mixed/g.fb2.zip",
          "mixed/h.CBZ", "mixed/i.cbr"},
         true},
        {"scan.PDF", BookPathKind::Book, {"scan.PDF"}, true},
        {"tale.Fb2.Zip", BookPathKind::Book, {"tale.Fb2.Zip"}, true},
        {"missing.cbr", BookPathKind::MissingBook, {"missing.cbr"}, true},
        {"mixed/j.zip", BookPathKind::NotABook, {}, false},
        {"mixed/k.pdf.part", BookPathKind::NotABook, {}, false},
        {"dangling.epub", BookPathKind::MissingBook, {"dangling.epub"}, true},
        {"notes.txt", BookPathKind::NotABook, {}, false},
        {"nothing", BookPathKind::NotABook, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = m_root + QLatin1String(c.path);
        EXPECT_EQ(KindOfBookPath(path), c.kind);
        FolderSearch search;
        QStringList found;
        // FindBooks reports every book found below a Folder, and the path itself for a Book or
        // MissingBook; for NotABook it reports nothing and returns false.
        EXPECT_EQ(FindBooks(search, path, [&](const QString& book) { found << book.mid(m_root.size()); }), c.result);
        found.sort();
        QStringList expected = c.books;
        expected.sort();
        EXPECT_EQ(found, expected);
    }
}
