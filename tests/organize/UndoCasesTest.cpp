// Undo against what happens to a library between a pass and its undo: each case is a real pass, a
// change made to the tree afterwards, and the state the undo must leave (every file's bytes and
// every link's text at every path, the reason of each book, and whether the pass counts as undone).

#include "FormatBooks.h"
#include "TestSupport.h"
#include "UndoTestSupport.h"

#include "organize/journal/JournalFile.h"
#include "organize/fs/TemporaryFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace testsupport;
using namespace undotest;

namespace {

// The text is stored as given, so a relative text such as "../out/C" resolves from the link's own
// folder. It returns false instead of asserting, so each caller decides how to check.
bool Link(const QString& text, const QString& at)
{
    return ::symlink(QFile::encodeName(text).constData(), QFile::encodeName(at).constData()) == 0;
}

// One run of the test below: make the books, run the pass, apply change, take a snapshot, do a dry
// undo and then a real undo, and compare reasons, tree and journal against the case.
struct UndoCase {
    const char* name;
    // When false, the pass copies and the sources stay in place.
    bool move;
    bool keepNames;  // no renaming: a book keeps its file name in the collection
    // Makes the books (in/a.epub and in/b.epub unless the case says otherwise); returns the rows.
    std::function<QStringList(Library&)> books;
    // What the user (or a tool) does between the pass and the undo.
    std::function<void(Library&)> change;
    // ReasonsByName of the undo rows must equal this map exactly, so a book missing here must
    // produce no row.
    QMap<QString, UndoReason> reasons;  // by the source's file name
    // The tree the undo must leave, from the tree just before the undo.
    std::function<Tree(const Library&, Tree)> expected;
    // Whether the journal's record ends marked undone. The test also requires summary.left to be
    // zero exactly when this is true.
    bool undone;
};

QStringList TwoBooks(Library& library)
{
    return {library.Book("a.epub", "A"), library.Book("b.epub", "B")};
}

// Paths relative to the library where a TwoBooks pass with AuthorLevel puts a.epub and b.epub. The
// cases use them to change a copy and to edit the expected tree.
const QString kCopyA = "out/C/C - A.epub";
const QString kCopyB = "out/C/C - B.epub";

const QList<UndoCase>& Cases()
{
    // A function-local static, built on the first call and shared by every later one.
    static const QList<UndoCase> cases{
        {"a copy pass with nothing changed",
         false,
         false,
         TwoBooks,
         [](Library&) {},
         {{"a.epub", UndoReason::CopyDeleted}, {"b.epub", UndoReason::CopyDeleted}},
         [](const Library&, Tree tree) {
             // Both copies are deleted, and the folders holding them are removed too, so the tree
             // is back to what it was before the pass.
             tree.remove(kCopyA);
             tree.remove(kCopyB);
             tree.remove("out/C");
             tree.remove("out");
             return tree;
         },
         true},
        {"the source made a link to its copy (a de-duplication tool)",
         false,
         false,
         TwoBooks,
         [](Library& l) {
             // in/a.epub becomes a link to its own copy, so deleting the copy would leave the
             // source dangling. Undo reports SameFile and keeps the copy, and only b's copy goes.
             QFile::remove(l.Path("in/a.epub"));
             ASSERT_TRUE(Link(l.Path(kCopyA), l.Path("in/a.epub")));
         },
         {{"a.epub", UndoReason::SameFile}, {"b.epub", UndoReason::CopyDeleted}},
         [](const Library&, Tree tree) {
             tree.remove(kCopyB);
             return tree;
         },
         true},
        {"the source made a second hard link of its copy",
         false,
         false,
         TwoBooks,
         [](Library& l) {
             QFile::remove(l.Path("in/a.epub"));
             // A hard link shares the copy's inode, so undo meets the same file at both paths,
             // just as with the symbolic link above.
             ASSERT_EQ(::link(QFile::encodeName(l.Path(kCopyA)).constData(),
                              QFile::encodeName(l.Path("in/a.epub")).constData()),
                       0);
         },
         {{"a.epub", UndoReason::SameFile}, {"b.epub", UndoReason::CopyDeleted}},
         [](const Library&, Tree tree) {
             tree.remove(kCopyB);
             return tree;
         },
         true},
        {"the source folder replaced by a link to the collection (copy)",
         false,
         true,
         [](Library& l) { return QStringList{l.Book("C/a.epub", "A")}; },
         [](Library& l) {
             // With names kept, the pass copied in/C/a.epub to out/C/a.epub. in/C now links to
             // ../out/C, so the source path reaches the collection file, and the tree must stay
             // exactly as it is.
             ASSERT_TRUE(QDir(l.Path("in/C")).removeRecursively());
             ASSERT_TRUE(Link("../out/C", l.Path("in/C")));
         },
         {{"a.epub", UndoReason::SameFile}},
         [](const Library&, Tree tree) { return tree; },
         true},
        {"the source folder replaced by a link to the collection (move)",
         true,
         true,
         [](Library& l) { return QStringList{l.Book("C/a.epub", "A")}; },
         [](Library& l) {
             // The same change under a move: moving the book back would move it onto itself, so
             // the tree stays unchanged here too.
             ASSERT_TRUE(QDir(l.Path("in/C")).removeRecursively());
             ASSERT_TRUE(Link("../out/C", l.Path("in/C")));
         },
         {{"a.epub", UndoReason::SameFile}},
         [](const Library&, Tree tree) { return tree; },
         true},
        {"another book filed at the target since",
         true,
         false,
         TwoBooks,
         [](Library& l) {
             // Removing before writing puts a new file with other bytes at a's target. Undo leaves
             // it as BookChanged, and out/C stays because it still holds that file.
             QFile::remove(l.Path(kCopyA));
             WriteFile(l.Path(kCopyA), Noise(6703, 3));
         },
         {{"a.epub", UndoReason::BookChanged}, {"b.epub", UndoReason::MovedBack}},
         [](const Library&, Tree tree) {
             // Only b returns, with the bytes its collection file had just before the undo.
             tree.insert("in/b.epub", tree.value(kCopyB));
             tree.remove(kCopyB);
             return tree;
         },
         true},
        {"a copy changed in the collection",
         false,
         false,
         TwoBooks,
         [](Library& l) { WriteFile(l.Path(kCopyA), ReadFile(l.Path(kCopyA)) + "annotated"); },
         {{"a.epub", UndoReason::CopyChanged}, {"b.epub", UndoReason::CopyDeleted}},
         [](const Library&, Tree tree) {
             // a's changed copy stays, and so does out/C, since it is not empty.
             tree.remove(kCopyB);
             return tree;
         },
         true},
        {"a copy whose time differs from the journal",
         false,
         false,
         TwoBooks,
         [](Library& l) {
             // Access time is left alone (UTIME_OMIT) and the modification time is set to
             // 1,000,000 seconds after the epoch. The bytes are the same, so the time alone makes
             // the copy count as changed.
             const struct timespec times[2] = {{0, UTIME_OMIT}, {1'000'000, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(l.Path(kCopyA)).constData(), times, 0), 0);
         },
         {{"a.epub", UndoReason::CopyChanged}, {"b.epub", UndoReason::CopyDeleted}},
         [](const Library&, Tree tree) {
             tree.remove(kCopyB);
             return tree;
         },
         true},
        {"books of other formats moved, one of them annotated in the collection since",
         true,
         false,
         [](Library& l) {
             // Books in formats other than epub, so the rows are absolute paths built here instead
             // of by Book.
             QDir().mkpath(l.Path("in"));
             QStringList rows;
             for (const auto& [name, title] : {std::pair("a.pdf", "A"), std::pair("b.fb2.zip", "B")}) {
                 rows << l.Path(QStringLiteral("in/") + QLatin1String(name));
                 fixtures::WriteAnyBook(rows.last(), {QLatin1String(title), QStringLiteral("C"), {}, {}});
             }
             return rows;
         },
         [](Library& l) { WriteFile(l.Path("out/C/C - A.pdf"), ReadFile(l.Path("out/C/C - A.pdf")) + "% note\n"); },
         {{"a.pdf", UndoReason::BookChanged}, {"b.fb2.zip", UndoReason::MovedBack}},
         [](const Library&, Tree tree) {
             // The double extension .fb2.zip carries over to the target's name.
             tree.insert("in/b.fb2.zip", tree.value("out/C/C - B.fb2.zip"));
             tree.remove("out/C/C - B.fb2.zip");
             return tree;
         },
         true},
        {"another file put at a moved book's source path",
         true,
         false,
         TwoBooks,
         [](Library& l) { WriteFile(l.Path("in/a.epub"), "mine"); },
         {{"a.epub", UndoReason::SourceTaken}, {"b.epub", UndoReason::MovedBack}},
         [](const Library&, Tree tree) {
             // Undo leaves the user's "mine" file untouched and keeps a in the collection under
             // SourceTaken. b still moves back.
             tree.insert("in/b.epub", tree.value(kCopyB));
             tree.remove(kCopyB);
             return tree;
         },
         true},
        {"the book's own bytes at its source path (a move cut short)",
         true,
         false,
         TwoBooks,
         [](Library& l) {
             // The copy gets the same bytes and then the same access and modification times, so
             // the source path holds exactly what the move put in the collection. Undo then counts
             // a as MovedBack and drops the collection file.
             QFile::copy(l.Path(kCopyA), l.Path("in/a.epub"));
             struct stat st;
             ASSERT_EQ(::stat(QFile::encodeName(l.Path(kCopyA)).constData(), &st), 0);
             const struct timespec times[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(l.Path("in/a.epub")).constData(), times, 0), 0);
         },
         {{"a.epub", UndoReason::MovedBack}, {"b.epub", UndoReason::MovedBack}},
         [](const Library&, Tree tree) {
             // in/a.epub already holds a's bytes, so only b's path is added to the expected tree.
             tree.insert("in/b.epub", tree.value(kCopyB));
             tree.remove(kCopyA);
             tree.remove(kCopyB);
             tree.remove("out/C");
             tree.remove("out");
             return tree;
         },
         true},
        {"a moved link",
         true,
         false,
         [](Library& l) {
             // The link text is relative to in/, so it points at in/shelf/a.epub, and the row the
             // pass gets is the link's path.
             l.Book("shelf/a.epub", "A");
             Link("shelf/a.epub", l.Path("in/a.epub"));
             return QStringList{l.Path("in/a.epub")};
         },
         [](Library&) {},
         {{"a.epub", UndoReason::LinkBack}},
         [](const Library&, Tree tree) {
             // Undo makes the link again with its old text, which the tree records as "-> " plus
             // that text. Everything the pass put under out is removed.
             tree.insert("in/a.epub", "-> shelf/a.epub");
             tree.remove(kCopyA);
             tree.remove("out/C");
             tree.remove("out");
             return tree;
         },
         true},
        {"a moved link whose file changed since",
         true,
         false,
         [](Library& l) {
             l.Book("shelf/a.epub", "A");
             Link("shelf/a.epub", l.Path("in/a.epub"));
             return QStringList{l.Path("in/a.epub")};
         },
         [](Library& l) { WriteFile(l.Path("in/shelf/a.epub"), "rewritten"); },
         {{"a.epub", UndoReason::LinkTargetChanged}},
         [](const Library&, Tree tree) {
             // The link comes back, but the collection file stays, because the shelf file it
             // pointed to no longer matches.
             tree.insert("in/a.epub", "-> shelf/a.epub");
             return tree;
         },
         true},
        {"a copy whose source is gone",
         false,
         false,
         TwoBooks,
         [](Library& l) { QFile::remove(l.Path("in/a.epub")); },
         {{"a.epub", UndoReason::SourceGone}, {"b.epub", UndoReason::CopyDeleted}},
         [](const Library&, Tree tree) {
             // a's copy becomes the only one left and stays in the collection, so the pass does
             // not count as undone.
             tree.remove(kCopyB);
             return tree;
         },
         false},
        // Where a drive cannot rename without replacing (FAT through FUSE), undo holds the source's
        // name with a reservation while it moves a book back; a kill leaves it there.
        {"a killed undo's reservation at a source's place",
         true,
         false,
         TwoBooks,
         [](Library& l) {
             int fd = -1;
             // ReserveName returns 0 on success and gives back an open descriptor. Closing it
             // leaves the reservation at in/a.epub, as a killed undo would, and undo must still
             // move a back over it.
             ASSERT_EQ(ReserveName(QFile::encodeName(l.Path("in/a.epub")), fd), 0);
             ::close(fd);
         },
         {{"a.epub", UndoReason::MovedBack}, {"b.epub", UndoReason::MovedBack}},
         [](const Library&, Tree tree) {
             tree.insert("in/a.epub", tree.value(kCopyA));
             tree.insert("in/b.epub", tree.value(kCopyB));
             tree.remove(kCopyA);
             tree.remove(kCopyB);
             tree.remove("out/C");
             tree.remove("out");
             return tree;
         },
         true},
        {"a moved book taken out of the collection",
         true,
         false,
         TwoBooks,
         [](Library& l) { QFile::rename(l.Path(kCopyA), l.Path("elsewhere.epub")); },
         {{"a.epub", UndoReason::NotInCollection}, {"b.epub", UndoReason::MovedBack}},
         [](const Library&, Tree tree) {
             // elsewhere.epub stays where the user put it, and out/C is removed because it is
             // empty once b has moved back. a is still owed, so the pass stays not undone.
             tree.insert("in/b.epub", tree.value(kCopyB));
             tree.remove(kCopyB);
             tree.remove("out/C");
             tree.remove("out");
             return tree;
         },
         false},
    };
    return cases;
}

TEST(UndoCases, EachChangeSinceThePassMeetsItsUndo)
{
    // Each case gets a fresh Library, so no case sees another's files or journals.
    for (const UndoCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        Library library;
        ASSERT_TRUE(library.Ok());
        Rows rows;
        rows.rows = c.books(library);
        rows.options.Move = c.move;
        // AuthorLevel gives the out/C/C - title layout that kCopyA and kCopyB name.
        rows.options.AuthorLevel = true;
        if (c.keepNames) rows.options.Rename = RenameMode::Keep;
        library.Pass(rows);
        // A book the pass did not finish would make the case's change and expectations
        // meaningless, so the case stops here.
        for (const RowResult& result : rows.results)
            ASSERT_EQ(result.outcome, Outcome::Done) << result.detail.toStdString();
        c.change(library);
        // The tree after the change: the base the case's expected function edits, and what the dry
        // run must leave untouched.
        const Tree before = library.Snapshot();

        QList<UndoRow> dryRows;
        // The third argument asks for a dry run. It must change nothing and still give the same
        // reasons as the real undo.
        library.Undo(&dryRows, {}, true);
        EXPECT_EQ(Describe(library.Snapshot()), Describe(before)) << "a dry run changes nothing";

        QList<UndoRow> undoRows;
        const UndoSummary summary = library.Undo(&undoRows);
        EXPECT_EQ(summary.stopped, UndoSummary::Stop::None);
        EXPECT_EQ(ReasonsByName(undoRows), c.reasons);
        EXPECT_EQ(ReasonsByName(dryRows), c.reasons) << "the dry run foretells the undo";
        EXPECT_EQ(Describe(library.Snapshot()), Describe(c.expected(library, before)));

        const std::optional<PassRecord> record = ReadJournal(library.LastJournal());
        ASSERT_TRUE(record);
        EXPECT_EQ(record->undone, c.undone);
        // Left on the record counts the books still owed, and must agree with what this undo
        // reported.
        EXPECT_EQ(record->Left(), summary.left);
        EXPECT_EQ(summary.left == 0, c.undone);
    }
}

}  // namespace
