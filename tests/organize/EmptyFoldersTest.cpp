/*
 * Exercises IsFolderEmpty and DeleteEmptyFolders on small trees built with Make in temporary
 * folders, then compares what remains through the test support's TreeOf and Exists. Each
 * DeleteEmptyFolders call takes a callback that collects the folders it reports. The tests then
 * check that every reported folder is gone and was reported after everything below it. Further
 * tests cover temporary files left by passes, reserved names, symbolic links, relative paths,
 * roots that cannot be listed, removals the system refuses, and names that are not valid UTF-8.
 */
#include "organize/fs/EmptyFolders.h"
#include "organize/fs/TemporaryFiles.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <stdexcept>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

// Entries ending in "/" are folders, the rest files.
void Make(const QString& root, const QStringList& entries)
{
    for (const QString& entry : entries) {
        const QString path = root + QLatin1Char('/') + entry;
        if (entry.endsWith(QLatin1Char('/')))
            QDir().mkpath(path);
        else {
            // The file's folder is made before the file is written: for "file/x" the part up to
            // the last slash gives root/file.
            QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
            WriteFile(path, "x");
        }
    }
}

// A folder counts as empty only if it lists with no entries at all, a dot file included.
TEST(IsFolderEmpty, OnlyAListableFolderWithNothingInItIsEmpty)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // "file" is a folder holding one file, "hidden" holds only a dot file, and "sub" holds only a
    // subfolder, so none of them is empty.
    Make(dir.path(), {"empty/", "file/x", "hidden/.x", "sub/inner/"});
    // "empty/" shows a final slash changes nothing, while "missing" and the plain file "file/x"
    // count as not empty because neither can be listed as a folder.
    const std::pair<const char*, bool> cases[] = {
        {"empty", true}, {"empty/", true},   {"file", false},   {"hidden", false},
        {"sub", false},  {"missing", false}, {"file/x", false},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(IsFolderEmpty(dir.filePath(QString::fromUtf8(name))), expected) << name;
}

// One tree for DeleteEmptyFolders: the entries Make builds below the root, and the entries TreeOf
// must give afterwards.
struct TreeCase {
    const char* what;
    QStringList before;
    QStringList after;  // entries left below the root; the root itself is gone when rootGone
    bool rootGone;
};

TEST(DeleteEmptyFolders, RemovesEmptyFoldersBottomUpAndKeepsWhatHoldsAnything)
{
    // In the dot-folder case ".cache/empty" survives even though it is empty, because the walk
    // never enters ".cache"; "a/" beside it goes.
    const TreeCase cases[] = {
        {"a tree of empty folders goes entirely, the named folder too", {"a/b/c/", "a/d/", "e/"}, {}, true},
        {"a file at any depth keeps its folders; empty siblings go",
         {"a/b/c/book.epub", "a/empty/", "a/b/also/empty/", "x/"},
         {"a", "a/b", "a/b/c", "a/b/c/book.epub"},
         false},
        {"a folder whose name starts with a dot is neither visited nor removed",
         {".keep/", ".cache/empty/", "a/"},
         {".cache", ".cache/empty", ".keep"},
         false},
        {"a folder holding only a hidden file stays, with its parents",
         {"p/q/.hidden", "b/c/"},
         {"p", "p/q", "p/q/.hidden"},
         false},
        {"a lone file keeps the named folder", {"book.epub", "d/"}, {"book.epub"}, false},
    };
    for (const TreeCase& c : cases) {
        // Each case also runs on root + "/", so the reported folders, the root among them, must
        // come back in their slash-less form.
        for (const bool finalSlash : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (finalSlash ? " (path with a final slash)" : ""));
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            // The root is a subfolder of the temporary folder, so it can be removed itself while
            // Exists(root) still tells whether that happened.
            const QString root = dir.filePath(QStringLiteral("out"));
            QDir().mkpath(root);
            Make(root, c.before);
            QStringList removed;
            EXPECT_TRUE(DeleteEmptyFolders(finalSlash ? root + QLatin1Char('/') : root,
                                           [&](const QString& folder) { removed << folder; }));
            EXPECT_EQ(Exists(root), !c.rootGone);
            if (!c.rootGone) {
                EXPECT_EQ(TreeOf(root), c.after);
            }
            // Each removal is reported once, a folder after everything below it.
            for (qsizetype i = 0; i < removed.size(); ++i) {
                EXPECT_FALSE(Exists(removed[i])) << removed[i].toStdString();
                // A later entry must not lie below an earlier one: ["a/b/c", "a/b", "a"] passes,
                // but ["a", "a/b"] fails because "a/b" starts with "a/".
                for (qsizetype j = i + 1; j < removed.size(); ++j)
                    EXPECT_FALSE(removed[j].startsWith(removed[i] + QLatin1Char('/')))
                        << removed[i].toStdString() << " reported before " << removed[j].toStdString();
            }
            // When the root goes, it must be the last folder reported, spelled exactly as root
            // without its final slash.
            if (c.rootGone) {
                ASSERT_FALSE(removed.isEmpty());
                EXPECT_EQ(removed.last(), root);
            }
        }
    }
}

TEST(DeleteEmptyFolders, TemporaryFilesThatAKilledPassLeftGoAndTheirFoldersWithThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // "left" holds only a temporary file a killed pass left, "reserved" only a name a killed pass
    // held on a stick; "busy" and "holding" the same of a pass that still runs; "lookalike" a
    // hidden file that only resembles one, and "similar" a book of a reservation's size.
    Make(dir.path(),
         {"books/left/", "books/reserved/", "books/busy/", "books/holding/", "books/lookalike/.varnok-abc.part",
          "books/kept.epub", "books/similar/"});
    // The descriptor is closed at once, so this temporary file looks like the leftover of a pass
    // that was killed.
    const TemporaryFile left = MakeTemporaryFile(QFile::encodeName(dir.filePath(QStringLiteral("books/left"))));
    ASSERT_GE(left.fd, 0);
    ::close(left.fd);
    // The descriptor stays open until the end of the test, which stands for a pass that is still
    // running.
    const TemporaryFile busy = MakeTemporaryFile(QFile::encodeName(dir.filePath(QStringLiteral("books/busy"))));
    ASSERT_GE(busy.fd, 0);
    // The reservation's descriptor is closed and "held" below stays open, mirroring the left and
    // busy pair for reserved names.
    int reservation = -1;
    ASSERT_EQ(ReserveName(QFile::encodeName(dir.filePath(QStringLiteral("books/reserved/A - B.epub"))), reservation),
              0);
    ::close(reservation);
    int held = -1;
    ASSERT_EQ(ReserveName(QFile::encodeName(dir.filePath(QStringLiteral("books/holding/C - D.epub"))), held), 0);
    // A real file with ordinary content; it must keep its folder even though its size matches that
    // of a reservation.
    const QString similar = dir.filePath(QStringLiteral("books/similar/E - F.epub"));
    {
        QFile file(similar);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(59, 'x'));
    }

    QStringList removed;
    EXPECT_TRUE(DeleteEmptyFolders(dir.path(), [&](const QString& folder) { removed << folder; }));

    // Sibling folders come in no fixed order, so the list is sorted; only "left" and "reserved"
    // may go.
    removed.sort();
    EXPECT_EQ(
        removed,
        (QStringList{dir.filePath(QStringLiteral("books/left")), dir.filePath(QStringLiteral("books/reserved"))}));
    EXPECT_TRUE(Exists(QFile::decodeName(busy.path)));
    EXPECT_TRUE(Exists(dir.filePath(QStringLiteral("books/holding/C - D.epub"))));
    EXPECT_TRUE(Exists(similar));
    EXPECT_TRUE(Exists(dir.filePath(QStringLiteral("books/lookalike/.varnok-abc.part"))));
    ::close(busy.fd);
    ::close(held);
}

TEST(DeleteEmptyFolders, NeverFollowsALinkOutOfTheTree)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Make(dir.path(), {"outside/empty1/", "outside/empty2/", "out/"});
    // The relative target "../outside" resolves from out/ to the sibling folder outside.
    ASSERT_EQ(::symlink("../outside", QFile::encodeName(dir.filePath(QStringLiteral("out/link"))).constData()), 0);
    EXPECT_TRUE(DeleteEmptyFolders(dir.filePath(QStringLiteral("out"))));
    // The link stays and its target's empty folders are untouched, so the walk does not enter the
    // link.
    EXPECT_TRUE(Exists(dir.filePath(QStringLiteral("out/link"))));
    EXPECT_TRUE(IsFolderEmpty(dir.filePath(QStringLiteral("outside/empty1"))));
    EXPECT_TRUE(IsFolderEmpty(dir.filePath(QStringLiteral("outside/empty2"))));
}

// The root is named through a link: folders inside the target are cleaned, but neither the link
// nor the target itself is removed, even when the target ends up empty.
TEST(DeleteEmptyFolders, ANamedFolderReachedThroughALinkIsCleanedButNeitherLinkNorTargetGoes)
{
    const struct {
        const char* what;
        QStringList before;  // below the link's target
        QStringList after;
    } cases[] = {
        {"the target is empty from the start", {}, {}},
        {"the target ends up empty", {"a/b/", "c/"}, {}},
        {"the target keeps a file", {"a/b/book.epub", "c/"}, {"a", "a/b", "a/b/book.epub"}},
    };
    for (const auto& c : cases) {
        for (const bool finalSlash : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (finalSlash ? " (path with a final slash)" : ""));
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString target = dir.filePath(QStringLiteral("library"));
            const QString link = dir.filePath(QStringLiteral("books"));
            QDir().mkpath(target);
            Make(target, c.before);
            // The relative target "library" resolves beside the link, to the folder named target.
            ASSERT_EQ(::symlink("library", QFile::encodeName(link).constData()), 0);

            QStringList removed;
            bool complete = false;
            EXPECT_NO_THROW(complete = DeleteEmptyFolders(finalSlash ? link + QLatin1Char('/') : link,
                                                          [&](const QString& folder) { removed << folder; }));
            EXPECT_TRUE(complete);
            EXPECT_TRUE(QFileInfo(link).isSymLink());
            EXPECT_TRUE(QFileInfo(target).isDir());
            EXPECT_EQ(TreeOf(target), c.after);
            EXPECT_FALSE(removed.contains(link)) << removed.join(QLatin1Char(' ')).toStdString();
        }
    }
}

// The current folder is moved to the temporary folder, so "rel" would resolve to a real empty tree
// if relative paths were accepted.
TEST(DeleteEmptyFolders, RefusesAnEmptyOrRelativePathBeforeRemovingAnything)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Make(dir.path(), {"rel/empty/"});
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    EXPECT_THROW(DeleteEmptyFolders(QString()), std::invalid_argument);
    EXPECT_THROW(DeleteEmptyFolders(QStringLiteral("rel")), std::invalid_argument);
    EXPECT_THROW(DeleteEmptyFolders(QStringLiteral("rel/empty/")), std::invalid_argument);
    QDir::setCurrent(previous);
    // The current folder is restored first, then the check confirms that rel/empty survived all
    // three refused calls.
    EXPECT_TRUE(IsFolderEmpty(dir.filePath(QStringLiteral("rel/empty"))));
}

TEST(DeleteEmptyFolders, AFolderThatCannotBeListedRemovesNothingAndReportsIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Make(dir.path(), {"file"});
    // A missing root and a root that is a regular file both return false, and the file is left in
    // place.
    EXPECT_FALSE(DeleteEmptyFolders(dir.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(DeleteEmptyFolders(dir.filePath(QStringLiteral("file"))));
    EXPECT_TRUE(Exists(dir.filePath(QStringLiteral("file"))));
}

TEST(DeleteEmptyFolders, ARemovalTheSystemRefusesIsPassedOver)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.filePath(QStringLiteral("out"));
    Make(root, {"guarded/empty/", "free/"});
    const QByteArray guarded = QFile::encodeName(root + QStringLiteral("/guarded"));
    // Mode 0555 makes "guarded" unwritable, so removing "empty" inside it is refused.
    ASSERT_EQ(::chmod(guarded.constData(), 0555), 0);
    bool complete = false;
    {
        // The refusal only holds once the permission override is given up; if that fails, the mode
        // is restored and the test is skipped.
        PermissionsApply permissions;
        if (!permissions.Ok()) {
            ::chmod(guarded.constData(), 0755);
            GTEST_SKIP() << "cannot give up the permission override";
        }
        complete = DeleteEmptyFolders(root);
    }
    ::chmod(guarded.constData(), 0755);
    EXPECT_TRUE(complete);
    // A refused removal still counts as a complete pass: "free" goes, "guarded" keeps its child
    // and so stays as well.
    EXPECT_EQ(TreeOf(root), (QStringList{"guarded", "guarded/empty"}));
}

}  // namespace

namespace {

TEST(DeleteEmptyFolders, NamesThatAreNotValidUtf8GoLikeAnyOther)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Latin-1 names, as an old archive or another system leaves them: not valid UTF-8.
    const QByteArray root = QFile::encodeName(dir.path());
    // The names are raw bytes (Latin-1), so they are built as byte arrays and made with mkdir
    // rather than through QString.
    const QByteArray outer = root + "/Szab\xf3 G\xe9za";
    const QByteArray inner = outer + "/\xe9vek \xff";
    const QByteArray kept = root + "/K\xe9pek";
    for (const QByteArray& folder : {outer, inner, kept}) ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    const QByteArray book = kept + "/k\xf6nyv.epub";
    // Text cannot give these bytes back, so the file is made from its bytes.
    ASSERT_EQ(::close(::open(book.constData(), O_CREAT | O_WRONLY, 0644)), 0);

    int removed = 0;
    // Only the count of reports is checked, since the reported QString forms of these bytes are
    // not compared.
    EXPECT_TRUE(DeleteEmptyFolders(dir.path(), [&](const QString&) { ++removed; }));
    struct stat st;
    EXPECT_NE(::lstat(inner.constData(), &st), 0);
    EXPECT_NE(::lstat(outer.constData(), &st), 0);
    EXPECT_EQ(::lstat(kept.constData(), &st), 0) << "a folder holding a file stays";
    // Two reports: the inner folder, then the outer one it leaves empty.
    EXPECT_EQ(removed, 2);

    // QTemporaryDir cannot name these bytes either: what is left goes by its bytes.
    ::unlink(book.constData());
    ::rmdir(kept.constData());
}

}  // namespace
