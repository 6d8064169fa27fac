// The title, author, language and series columns: filled in the background with what the pass
// would use, edited in place for one row or several, and used by the preview and the pass, with
// the book files left byte for byte as they were; the details pane beside the list.

#include "AppTestSupport.h"
#include "ListTestSupport.h"
#include "WindowTests.h"

#include "app/BookItem.h"
#include "app/DetailsPane.h"
#include "app/FileList.h"
#include "app/ListDelegate.h"
#include "organize/journal/JournalFile.h"

#include <QApplication>
#include <QBuffer>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QSet>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>

namespace {

using namespace listtest;

// One in-place edit made through the list's own editor, used by MakeEdit to perform it and by
// ExpectedEdits to predict what the journal records. The order of rows matters: the first gets a
// plain click, the rest get Ctrl-clicks, and the last one becomes the current row whose cell opens
// the editor.
struct Edit {
    QList<int> rows;  // selected when the edit is made; the last one is the row edited
    // One of FileList's title, author, language or series columns. ExpectedEdits treats any other
    // column as Series, so a case must use only these four.
    int column;
    // Replaces the whole cell, because MakeEdit selects the editor's text before typing. The same
    // text is then expected in every selected row's cell and in the journal.
    QString text;
    bool doubleClick;  // else F2
};

// One data row of editsFileTheBooksUnderTheEditedValues: the books to make, the folder and naming
// settings, the edits in order, and where each row must end up.
struct EditCase {
    const char* name;
    // Book i is written as in/book{i}.epub and added in this order, so row i of the list is book
    // i.
    QList<fixtures::BookSpec> books;
    // Set on chknyelv and chkkonvcimmappa before the columns fill. The targets then start with a
    // language folder or gain a title folder, as the language and title cases show.
    bool languageLevel, titleLevel;
    QList<Edit> edits;
    // Joined to the output folder with '/'. Both the preview and the pass must give this path, and
    // after the pass these are the only files below the output folder.
    QStringList targets;  // of each row, below the output folder
    // Set on chksorozat; in the last case it puts the series value as a folder between the author
    // folder and the file.
    bool seriesLevel = false;
    // Passed to RzRadioGroup1's SetItemIndex. Index 1 gives "author - title" file names; the last
    // case uses 2, whose targets put the title first.
    int renameIndex = 1;  // author - title
};

// Built once as a function-local static, so the _data function and the test index the same list
// while QTest carries only an int.
const QList<EditCase>& EditCases()
{
    // Worked examples: the language edit turns "en-US" into "en", so the first book moves from an
    // en-US folder into "en" beside nothing else. The title "Dune: Messiah?" keeps ':' and '?' in
    // the title folder, but the file name shows '_' for each. In "several rows", the third row is
    // not edited and stays under its own author.
    static const QList<EditCase> cases = {
        {"one row",
         {Spec("Dune", "HERBERT, FRANK"), Spec("Other", "Herbert")},
         false,
         false,
         {{{0}, FileList::AuthorColumn, "Frank Herbert", true}},
         {"Frank Herbert/Frank Herbert - Dune.epub", "Herbert/Herbert - Other.epub"}},
        {"several rows at once",
         {Spec("Dune", "HERBERT, FRANK"), Spec("Messiah", "Publisher Ltd, 1 Main St"), Spec("Other", "Herbert")},
         false,
         false,
         {{{0, 1}, FileList::AuthorColumn, "Frank Herbert", false}},
         {"Frank Herbert/Frank Herbert - Dune.epub", "Frank Herbert/Frank Herbert - Messiah.epub",
          "Herbert/Herbert - Other.epub"}},
        {"an empty author filled in",
         {Spec("Névtelen", QString())},
         false,
         false,
         {{{0}, FileList::AuthorColumn, "Kiss Anna", false}},
         {"Kiss Anna/Kiss Anna - Névtelen.epub"}},
        {"a language changed, so the book goes to another language folder",
         {Spec("Dune", "Herbert", "en-US"), Spec("Dűne", "Herbert", "hu")},
         true,
         false,
         {{{0}, FileList::LanguageColumn, "en", true}},
         {"en/Herbert/Herbert - Dune.epub", "hu/Herbert/Herbert - Dűne.epub"}},
        {"a value with characters the file name cannot hold",
         {Spec("Dune", "Herbert")},
         false,
         true,
         {{{0}, FileList::TitleColumn, "Dune: Messiah?", false}},
         {"Herbert/Dune: Messiah?/Herbert - Dune_ Messiah_.epub"}},
        {"a series set on two rows and a title on one, named title first",
         {Spec("Dune", "Herbert"), Spec("Messiah", "Herbert")},
         false,
         false,
         {{{1}, FileList::TitleColumn, "Dune Messiah", true},
          {{0, 1}, FileList::SeriesColumn, "Dune Chronicles", false}},
         {"Herbert/Dune Chronicles/Dune - Herbert.epub", "Herbert/Dune Chronicles/Dune Messiah - Herbert.epub"},
         true,
         2},
    };
    return cases;
}

// The values the case's edits set for a row, as the journal should record them.
MetaEdits ExpectedEdits(const EditCase& c, int row)
{
    // Columns that no edit of this row touches keep MetaEdits' defaults. Comparing with the
    // journal therefore also checks that values that were never edited are not recorded.
    MetaEdits edits;
    // Edits are applied in case order, so a later edit of the same column on the same row
    // overwrites an earlier one, as the list's cell would.
    for (const Edit& edit : c.edits) {
        if (!edit.rows.contains(row)) continue;
        // Maps the edited column to its MetaEdits field, for example AuthorColumn to Creator.
        // Every column not matched here falls through to Series.
        std::optional<QString>* field = edit.column == FileList::TitleColumn ? &edits.Title
            : edit.column == FileList::AuthorColumn                          ? &edits.Creator
            : edit.column == FileList::LanguageColumn                        ? &edits.Language
                                                                             : &edits.Series;
        *field = edit.text;
    }
    return edits;
}

// Makes an edit through the list's own editor: rows selected by clicks (Ctrl-clicks after the
// first), then a double-click or F2 on the last row's cell, the text typed, Enter.
bool MakeEdit(TForm1& form, const Edit& edit)
{
    // As a person pauses between edits: clicks of one edit never make a double-click with the last.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTreeWidget* list = form.RzListView1;
    // A plain click on the first row replaces any selection and Ctrl-clicks add the rest. The
    // selection is then exactly edit.rows, with the last row current.
    for (qsizetype i = 0; i < edit.rows.size(); ++i)
        ClickCell(form, edit.rows[i], edit.column, i == 0 ? Qt::KeyboardModifiers{} : Qt::ControlModifier);
    // The cell the editor must open on: the last listed row, in the edited column.
    const QModelIndex index = list->model()->index(edit.rows.last(), edit.column);
    // The double-click lands on the centre of that cell's visual rectangle; F2 instead acts on the
    // current index, which the last click set.
    if (edit.doubleClick)
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    else
        QTest::keyClick(list, Qt::Key_F2);
    // A double-click opens the editor once the list is done with the click.
    if (!QTest::qWaitFor([&] { return list->indexWidget(index) != nullptr; }, 5000)) return false;
    // Only a QLineEdit editor is accepted. Any other widget, or none, fails the edit instead of
    // typing into the wrong control.
    auto* editor = qobject_cast<QLineEdit*>(list->indexWidget(index));
    if (!editor) return false;
    // Selecting first makes the typed text replace what the book said rather than add to it.
    editor->selectAll();
    QTest::keyClicks(editor, edit.text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The list takes the value and closes the editor once the key press is handled.
    return QTest::qWaitFor([&] { return !list->indexWidget(index); }, 5000);
}

// How the list's delegate draws a cell.
class DelegateProbe : public ListDelegate {
public:
    using ListDelegate::ListDelegate;
    // Calls the delegate's protected initStyleOption to read the font and other options a cell
    // would be drawn with, without painting it.
    QStyleOptionViewItem Look(const QModelIndex& index) const
    {
        QStyleOptionViewItem option;
        initStyleOption(&option, index);
        return option;
    }
};

// Lists every file, hidden ones included, in all subfolders, as full paths. Sorting makes
// comparisons independent of directory order. It is used both to show that the preview wrote
// nothing and that the pass wrote only the targets.
QStringList FilesBelow(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    files.sort();
    return files;
}

}  // namespace

class MetadataTest : public QObject {
    Q_OBJECT

private slots:
    void columnsShowWhatThePassWouldUse();
    void editsFileTheBooksUnderTheEditedValues_data();
    void editsFileTheBooksUnderTheEditedValues();
    void anEditedCellSaysWhatTheBookSays();
    void rowActionsActOnTheCurrentRow();
    void detailsPaneShowsTheBookAndIsRemembered();
};

void MetadataTest::columnsShowWhatThePassWouldUse()
{
    AppTestEnv env;
    // With an English language file that lacks the column keys, the headers below are still
    // expected to read Title, Author, Language and Series.
    QVERIFY(env.WriteEnglishLanguageFile());  // an eng.lng without the new keys
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    fixtures::BookSpec saga = Spec(QStringLiteral("Dune"), QStringLiteral("Herbert"), QStringLiteral("en-US"));
    saga.series = QStringLiteral("Dune Chronicles");
    env.MakeBook(QStringLiteral("in/a.epub"), saga);
    // A file that is not a zip archive: the row that cannot be read.
    env.MakeFile(QStringLiteral("in/b.epub"), "not a zip archive");
    auto form = ShownWindow({env.Root() + QStringLiteral("/in")});
    QVERIFY(form);
    QCOMPARE(form->RzListView1->columnCount(), int(FileList::ColumnCount));
    const QStringList captions{QStringLiteral("Title"), QStringLiteral("Author"), QStringLiteral("Language"),
                               QStringLiteral("Series")};
    // Assumes the four metadata columns sit side by side from TitleColumn, in caption order.
    for (int i = 0; i < 4; ++i) QCOMPARE(form->RzListView1->headerItem()->text(FileList::TitleColumn + i), captions[i]);

    // The columns fill in the background; the cells are read only once filling has stopped, within
    // kFillMs.
    QTRY_VERIFY_WITH_TIMEOUT(!form->MetaColumnsFilling(), kFillMs);
    // The test does not rely on the order the search listed the files in. With exactly two rows,
    // the other row is 1 - good: 0 gives 1, and 1 gives 0.
    const int good = RowPaths(*form).indexOf(env.Root() + QStringLiteral("/in/a.epub"));
    const int bad = 1 - good;
    QCOMPARE(Cell(*form, good, FileList::TitleColumn), QStringLiteral("Dune"));
    QCOMPARE(Cell(*form, good, FileList::AuthorColumn), QStringLiteral("Herbert"));
    QCOMPARE(Cell(*form, good, FileList::LanguageColumn), QStringLiteral("en-US"));
    QCOMPARE(Cell(*form, good, FileList::SeriesColumn), QStringLiteral("Dune Chronicles"));
    // The book that cannot be read says why, where its title would be.
    const QString why = Item(*form, bad)->data(FileList::TitleColumn, BookItem::kUnreadableRole).toString();
    QVERIFY(!why.isEmpty());
    QCOMPARE(Cell(*form, bad, FileList::TitleColumn), why);
    QVERIFY(Cell(*form, bad, FileList::AuthorColumn).isEmpty());
    auto* delegate = dynamic_cast<ListDelegate*>(form->RzListView1->itemDelegate());
    QVERIFY(delegate);
    // Any metadata cell of an unreadable row, here the author, gets a tooltip that prefixes the
    // reason.
    QCOMPARE(delegate->MetaToolTip(form->RzListView1->model()->index(bad, FileList::AuthorColumn)),
             QStringLiteral("The book cannot be read: ") + why);

    // A path edited in place is read again.
    form->RzListView1->topLevelItem(bad)->setText(FileList::SourceColumn, env.Root() + QStringLiteral("/in/a.epub"));
    QTRY_COMPARE_WITH_TIMEOUT(Cell(*form, bad, FileList::TitleColumn), QStringLiteral("Dune"), kFillMs);
    QVERIFY(Dialogs::TakeShown().isEmpty());
}

void MetadataTest::editsFileTheBooksUnderTheEditedValues_data()
{
    QTest::addColumn<int>("index");
    // Each data row is named after its case; only the index is stored.
    for (int i = 0; i < EditCases().size(); ++i) QTest::newRow(EditCases()[i].name) << i;
}

void MetadataTest::editsFileTheBooksUnderTheEditedValues()
{
    QFETCH(int, index);
    const EditCase& c = EditCases()[index];
    AppTestEnv env;
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    QStringList books;
    for (qsizetype i = 0; i < c.books.size(); ++i)
        books << env.MakeBook(QStringLiteral("in/book%1.epub").arg(i), c.books[i]);
    // Taken before the window exists, so that after the pass both the copies and the listed books
    // can be compared with the untouched bytes.
    QList<QByteArray> bytes;
    for (const QString& book : books) bytes << Bytes(book);

    // Started with no paths and then filled one book at a time, which keeps row i as book i.
    auto form = ShownWindow({});
    QVERIFY(form);
    for (const QString& book : books) form->AddFileToList(book);
    QCOMPARE(RowPaths(*form), books);
    // All four settings are made before waiting on the fill, since the columns show what the pass
    // would use under these settings.
    form->chknyelv->setChecked(c.languageLevel);
    form->chkkonvcimmappa->setChecked(c.titleLevel);
    form->chksorozat->setChecked(c.seriesLevel);
    form->RzRadioGroup1->SetItemIndex(c.renameIndex);
    QTRY_VERIFY_WITH_TIMEOUT(!form->MetaColumnsFilling(), kFillMs);

    // After each edit, every selected row must show the text and carry kEditedRole. This is what
    // proves that one edit on several rows sets all of them.
    for (const Edit& edit : c.edits) {
        QVERIFY(MakeEdit(*form, edit));
        for (int row : edit.rows) {
            QCOMPARE(Cell(*form, row, edit.column), edit.text);
            QVERIFY(Item(*form, row)->data(edit.column, BookItem::kEditedRole).toBool());
        }
    }

    form->RzToolButton9->click();  // the preview
    // The preview writes nothing below the output folder, yet it sets each row's output path to
    // its expected target.
    QVERIFY(FilesBelow(out).isEmpty());
    for (int row = 0; row < books.size(); ++row)
        QCOMPARE(RowOutput(*form, row), out + QLatin1Char('/') + c.targets[row]);

    form->RzToolButton1->click();  // the pass
    QStringList expected;
    for (int row = 0; row < books.size(); ++row) {
        const QString target = out + QLatin1Char('/') + c.targets[row];
        QCOMPARE(RowStatus(*form, row), QStringLiteral("Ok"));
        QCOMPARE(RowOutput(*form, row), target);
        // The copy is byte for byte the book: edited values change only where it is filed, never
        // its content.
        QVERIFY2(Bytes(target) == bytes[row], qPrintable(target));
        QVERIFY2(Bytes(books[row]) == bytes[row], "the listed book is never written to");
        expected << target;

        // The journal says which values the book was filed under, and only the edited ones.
        QString why;
        // Each row's journal is located through FileList::FiledJournal for its item, inside
        // JournalFolder; on failure why holds the reason.
        const auto journal = ReadJournal(
            JournalFolder() + QLatin1Char('/') + FileList::FiledJournal(form->RzListView1->topLevelItem(row)), &why);
        QVERIFY2(journal, qPrintable(why));
        // A journal may list several books, so this row's entry is found by its source path.
        const auto book = std::find_if(journal->books.begin(), journal->books.end(),
                                       [&](const JournalBook& b) { return b.source == books[row]; });
        QVERIFY(book != journal->books.end());
        QCOMPARE(book->target, target);
        // Only the columns edited on this row appear. For example, in "several rows" rows 0 and 1
        // record Creator and row 2 records nothing.
        QVERIFY(book->edited == ExpectedEdits(c, row));
    }
    // Sorted to match FilesBelow. Equality also rules out any extra file under the output folder.
    expected.sort();
    QCOMPARE(FilesBelow(out), expected);
    QVERIFY(Dialogs::TakeShown().isEmpty());
}

void MetadataTest::anEditedCellSaysWhatTheBookSays()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    env.MakeBook(QStringLiteral("in/a.epub"), Spec(QStringLiteral("Dune"), QStringLiteral("HERBERT")));
    // A book without an author, so its tooltip after the edit has no book value to quote.
    env.MakeBook(QStringLiteral("in/b.epub"), Spec(QStringLiteral("Messiah"), QString()));
    env.MakeBook(QStringLiteral("in/c.epub"), Spec(QStringLiteral("Other"), QStringLiteral("Kiss")));
    auto form = ShownWindow({env.Root() + QStringLiteral("/in")});
    QVERIFY(form);
    QTRY_VERIFY_WITH_TIMEOUT(!form->MetaColumnsFilling(), kFillMs);
    auto* delegate = dynamic_cast<ListDelegate*>(form->RzListView1->itemDelegate());
    QVERIFY(delegate);
    auto tip = [&](int row) {
        return delegate->MetaToolTip(form->RzListView1->model()->index(row, FileList::AuthorColumn));
    };
    const QStringList rows = RowPaths(*form);
    const int a = rows.indexOf(env.Root() + QStringLiteral("/in/a.epub"));
    const int b = rows.indexOf(env.Root() + QStringLiteral("/in/b.epub"));
    const int c = rows.indexOf(env.Root() + QStringLiteral("/in/c.epub"));
    // A cell that was never edited has no tooltip.
    QVERIFY(tip(a).isEmpty());

    // Ctrl+A selects every row, and one edit sets them all.
    ClickCell(*form, a, FileList::AuthorColumn);
    // After a plain click on a's author cell, Ctrl+A selects all three rows. selectedRows counts
    // each row once, whatever the number of columns.
    QTest::keyClick(form->RzListView1, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(form->RzListView1->selectionModel()->selectedRows().size(), 3);
    // F2 opens the editor on the current index, a's author cell.
    QTest::keyClick(form->RzListView1, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(form->RzListView1->indexWidget(form->RzListView1->currentIndex()));
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Frank Herbert"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!form->RzListView1->indexWidget(form->RzListView1->currentIndex()));
    for (int row : {a, b, c}) QCOMPARE(Cell(*form, row, FileList::AuthorColumn), QStringLiteral("Frank Herbert"));
    // For an edited cell the tooltip quotes the book's own value, here the uppercase author of a.
    // Book b, which has no author, gets a different fixed text.
    QCOMPARE(tip(a), QStringLiteral("A könyvben: HERBERT"));
    QCOMPARE(tip(b), QStringLiteral("A könyvben nincs ilyen adat"));
    // Edits() holds only what was changed: Creator is set on c while Title stays unset.
    QCOMPARE(Item(*form, c)->Edits().Creator, std::optional<QString>(QStringLiteral("Frank Herbert")));
    QVERIFY(!Item(*form, c)->Edits().Title);
    // An edited cell is drawn apart from the book's own values.
    const DelegateProbe probe(form->RzListView1, [](Msg) { return QString(); });
    QVERIFY(probe.Look(form->RzListView1->model()->index(a, FileList::AuthorColumn)).font.bold());
    QVERIFY(!probe.Look(form->RzListView1->model()->index(a, FileList::TitleColumn)).font.bold());

    // Typing what the book says takes the edit back.
    Item(*form, a)->setData(FileList::AuthorColumn, Qt::EditRole, QStringLiteral("HERBERT"));
    QVERIFY(!Item(*form, a)->data(FileList::AuthorColumn, BookItem::kEditedRole).toBool());
    QVERIFY(Item(*form, a)->Edits().IsEmpty());
    QVERIFY(tip(a).isEmpty());
    // An empty value is a value: the book is filed without an author.
    Item(*form, c)->setData(FileList::AuthorColumn, Qt::EditRole, QString());
    // An empty string is kept as an edit holding an empty value, distinct from the unset optional
    // that means no edit.
    QCOMPARE(Item(*form, c)->Edits().Creator, std::optional<QString>(QString()));
}

void MetadataTest::rowActionsActOnTheCurrentRow()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    for (const char* name : {"a", "b", "c"}) env.MakeBook(QStringLiteral("in/%1.epub").arg(QLatin1String(name)));
    auto form = ShownWindow({env.Root() + QStringLiteral("/in")});
    QVERIFY(form);
    // Row 0 is clicked, then row 2 is Ctrl-clicked: two rows are selected and row 2 is current.
    ClickCell(*form, 0, FileList::SourceColumn);
    ClickCell(*form, 2, FileList::SourceColumn, Qt::ControlModifier);
    QCOMPARE(form->RzListView1->selectedItems().size(), 2);
    form->Filemegnyits1->trigger();
    // Only the current row's source is shown, not one for each selected row.
    QCOMPARE(env.shownInFileManager, QStringList{RowPaths(*form)[2]});

    // After a pass the copy shown is the current row's as well.
    form->RzToolButton1->click();
    QVERIFY(QFileInfo::exists(RowOutput(*form, 2)));
    // Rows 1 to 2 are selected by Shift-click, then row 0 is added with Ctrl-click, so three are
    // selected and row 0 is current.
    ClickCell(*form, 1, FileList::SourceColumn);
    ClickCell(*form, 2, FileList::SourceColumn, Qt::ShiftModifier);
    ClickCell(*form, 0, FileList::SourceColumn, Qt::ControlModifier);
    QCOMPARE(form->RzListView1->selectedItems().size(), 3);
    form->teszt1->trigger();
    // Entry 1 is what teszt1 added; entry 0 came from the earlier Filemegnyits1.
    QCOMPARE(env.shownInFileManager.value(1), RowOutput(*form, 0));

    // Ctrl-click on the current row takes it out of the selection: no row to act on.
    ClickCell(*form, 0, FileList::SourceColumn, Qt::ControlModifier);
    form->Filemegnyits1->trigger();
    form->teszt1->trigger();
    QCOMPARE(env.shownInFileManager.size(), 2);
    QVERIFY(Dialogs::TakeShown().isEmpty());
}

void MetadataTest::detailsPaneShowsTheBookAndIsRemembered()
{
    AppTestEnv env;
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    fixtures::BookSpec spec = Spec(QStringLiteral("Dune"), QString(), QStringLiteral("en"));
    // Two creators with different roles; the pane lists both, one per line, in the order given.
    spec.creators = {{QStringLiteral("Frank Herbert"), QStringLiteral("aut"), {}},
                     {QStringLiteral("John Schoenherr"), QStringLiteral("ill"), {}}};
    spec.series = QStringLiteral("Dune Chronicles");
    spec.seriesIndex = QStringLiteral("1");
    spec.cover = PngBytes();
    // Entity-escaped values: the pane must show them decoded, so "&amp;" becomes "&" and
    // "&lt;b&gt;" becomes "<b>".
    spec.extraMetadata = QStringLiteral("    <dc:publisher>Chilton &amp; Co</dc:publisher>\n"
                                        "    <dc:date>1965-08-01</dc:date>\n"
                                        "    <dc:identifier opf:scheme=\"ISBN\">9780441013593</dc:identifier>\n"
                                        "    <dc:subject>Science fiction</dc:subject>\n"
                                        "    <dc:subject>&lt;b&gt;Desert planets&lt;/b&gt;</dc:subject>\n");
    const QString withCover = env.MakeBook(QStringLiteral("in/a.epub"), spec);
    const QString plain = env.MakeBook(QStringLiteral("in/b.epub"),
                                       Spec(QStringLiteral("Plain"), QStringLiteral("Kiss")));
    // Kept to show, once both windows are gone, that displaying the book never changed the file.
    const QByteArray coverBook = Bytes(withCover);
    {
        // Scoped so the first window is destroyed before the second starts; the second then sees
        // only what FormDestroy and the toggle saved.
        auto form = ShownWindow({withCover});
        QVERIFY(form);
        form->AddFileToList(plain);
        // In a fresh environment the pane starts visible with its toggle checked.
        QVERIFY(form->DetailsPane1->isVisible());
        QVERIFY(form->RzToolButton10->isChecked());

        SelectRow(*form, 0);
        form->DetailsPane1->ShowNow();
        QCOMPARE(form->DetailsPane1->Book(), withCover);
        QCOMPARE(form->DetailsPane1->ValueOf(QStringLiteral("lblTitle")), QStringLiteral("Dune"));
        QCOMPARE(form->DetailsPane1->ValueOf(QStringLiteral("lblCreators")),
                 QStringLiteral("Frank Herbert\nJohn Schoenherr"));
        // The series index given in the spec, "1", is appended in parentheses.
        QCOMPARE(form->DetailsPane1->ValueOf(QStringLiteral("lblSeries")), QStringLiteral("Dune Chronicles (1)"));
        // The expected identifier is this uuid, while the ISBN-scheme identifier has its own
        // label, lblIsbn.
        QCOMPARE(form->DetailsPane1->ValueOf(QStringLiteral("lblIdentifier")),
                 QStringLiteral("urn:uuid:0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"));
        QCOMPARE(form->DetailsPane1->ValueOf(QStringLiteral("lblLanguage")), QStringLiteral("en"));
        QCOMPARE(form->DetailsPane1->ValueOf(QStringLiteral("lblPublisher")), QStringLiteral("Chilton & Co"));
        QCOMPARE(form->DetailsPane1->ValueOf(QStringLiteral("lblDate")), QStringLiteral("1965-08-01"));
        QCOMPARE(form->DetailsPane1->ValueOf(QStringLiteral("lblIsbn")), QStringLiteral("9780441013593"));
        // A book's text is shown as it is, never read as markup.
        QCOMPARE(form->DetailsPane1->ValueOf(QStringLiteral("lblSubjects")),
                 QStringLiteral("Science fiction\n<b>Desert planets</b>"));
        // The value label's name is the field name plus "Value". Plain text format is what keeps
        // "<b>" shown literally.
        auto* subjects = form->DetailsPane1->findChild<QLabel*>(QStringLiteral("lblSubjectsValue"));
        QVERIFY(subjects);
        QCOMPARE(subjects->textFormat(), Qt::PlainText);
        QVERIFY(form->DetailsPane1->CoverShown());

        SelectRow(*form, 1);
        form->DetailsPane1->ShowNow();
        QCOMPARE(form->DetailsPane1->ValueOf(QStringLiteral("lblTitle")), QStringLiteral("Plain"));
        QVERIFY2(!form->DetailsPane1->CoverShown(), "a cover that is no image shows nothing");
        QVERIFY(form->DetailsPane1->ValueOf(QStringLiteral("lblPublisher")).isEmpty());

        // A file that is no book says why where the title would be.
        form->AddFileToList(env.MakeFile(QStringLiteral("in/broken.epub"), "not a zip archive"));
        SelectRow(*form, 2);
        form->DetailsPane1->ShowNow();
        QVERIFY2(form->DetailsPane1->ValueOf(QStringLiteral("lblTitle"))
                     .startsWith(QStringLiteral("A könyv nem olvasható: ")),
                 qPrintable(form->DetailsPane1->ValueOf(QStringLiteral("lblTitle"))));
        QVERIFY(form->DetailsPane1->ValueOf(QStringLiteral("lblCreators")).isEmpty());
        QVERIFY(!form->DetailsPane1->CoverShown());

        // Hiding the pane writes it to settings at once: Visible=0 under [konyv_reszletek], with
        // the stored output folder kept as Directory.
        form->RzToolButton10->click();
        QVERIFY(!form->DetailsPane1->isVisible());
        const QByteArray settings = env.SettingsFileContent();
        QVERIFY2(settings.contains("[konyv_reszletek]") && settings.contains("Visible=0"), settings.constData());
        QVERIFY(settings.contains("Directory=" + out.toUtf8()));
        form->FormDestroy();
    }
    // The new window reads Visible=0, so both the pane and its toggle start off.
    auto again = ShownWindow({});
    QVERIFY(again);
    QVERIFY(!again->DetailsPane1->isVisible());
    QVERIFY(!again->RzToolButton10->isChecked());
    again->RzToolButton10->click();
    QVERIFY(again->DetailsPane1->isVisible());
    // Turning the pane back on writes Visible=1 without waiting for exit.
    QVERIFY(env.SettingsFileContent().contains("Visible=1"));
    QCOMPARE(Bytes(withCover), coverBook);
    QVERIFY(Dialogs::TakeShown().isEmpty());
}

VARNOK_WINDOW_TEST(MetadataTest)
#include "MetadataTest.moc"
