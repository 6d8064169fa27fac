// The list's context menu (showing a source or its copy, emptying the list) and which columns
// of a row may be edited in place.

#include "AppTestSupport.h"
#include "WindowTests.h"

#include "app/Controls.h"
#include "app/FileList.h"
#include "app/ListDelegate.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

class ListActionsTest : public QObject {
    Q_OBJECT

private slots:
    void contextMenuShowsFiles();
    void onlyThePathAndTheBookValuesAreEditedInPlace_data();
    void onlyThePathAndTheBookValuesAreEditedInPlace();
    void columnsKeepTheirWidthsAndTheListScrollsSideways();
    void deleteTakesTheSelectedRowsOffTheList();
    void onlyRowsWithProblemsHidesTheRestUntilTurnedOff();
    void theEmptySpaceOffersToAddBooksAFolderOrToClear();
};

void ListActionsTest::contextMenuShowsFiles()
{
    AppTestEnv env;
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    const QString book = env.MakeBook(QStringLiteral("in/a.epub"), Book(QStringLiteral("T"), QStringLiteral("A")));
    auto form = StartWindow({book});
    form->AddFileToList(env.MakeBook(QStringLiteral("in/waiting.epub")));

    // No row selected: nothing at all.
    SelectRow(*form, -1);
    form->Filemegnyits1->trigger();
    form->teszt1->trigger();
    QVERIFY(env.shownInFileManager.isEmpty());
    QVERIFY(Dialogs::TakeShown().isEmpty());

    // A row not handled yet: the source can be shown, the copy cannot.
    SelectRow(*form, 0);
    form->Filemegnyits1->trigger();
    QCOMPARE(env.shownInFileManager, QStringList{book});
    form->teszt1->trigger();
    QCOMPARE(Dialogs::TakeShown().value(0).text, QStringLiteral("A file még nem került másolásra"));
    QCOMPARE(env.shownInFileManager.size(), 1);

    // After a copy the copied book is shown.
    delete form->RzListView1->takeTopLevelItem(1);
    form->RzToolButton1->click();
    form->teszt1->trigger();
    QCOMPARE(env.shownInFileManager.value(1), out + QStringLiteral("/A/A - T.epub"));

    // "Lista törlése" empties the list and leaves the status bar alone.
    const QString status = form->RzStatusPane2->text();
    form->Listatrlse1->trigger();
    QCOMPARE(form->RzListView1->topLevelItemCount(), 0);
    QCOMPARE(form->RzStatusPane2->text(), status);
}

void ListActionsTest::onlyThePathAndTheBookValuesAreEditedInPlace_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("byKey");  // F2, else a second click on the selected cell
    QTest::addColumn<bool>("edits");
    // F2 on the path, the status or the output edits the row's title (see below).
    QTest::newRow("path, F2") << 0 << true << false;
    QTest::newRow("path, second click") << 0 << false << true;
    QTest::newRow("status, F2") << 1 << true << false;
    QTest::newRow("status, second click") << 1 << false << false;
    QTest::newRow("output, F2") << 2 << true << false;
    QTest::newRow("output, second click") << 2 << false << false;
    QTest::newRow("title, F2") << 3 << true << true;
    QTest::newRow("series, second click") << 6 << false << true;
}

// The status and the output column are the program's report of a row; what "Átmasolt file
// megnyitasa" opens must not be typed in by hand. The book's values are the user's to set.
void ListActionsTest::onlyThePathAndTheBookValuesAreEditedInPlace()
{
    QFETCH(int, column);
    QFETCH(bool, byKey);
    QFETCH(bool, edits);
    AppTestEnv env;
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    auto form = StartWindow({env.MakeBook(QStringLiteral("in/a.epub"))});
    form->RzToolButton1->click();
    QCOMPARE(RowStatus(*form, 0), QStringLiteral("Ok"));
    form->RzListView1->setColumnWidth(0, 200);
    form->RzListView1->setColumnWidth(1, 200);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));

    QTreeWidget* view = form->RzListView1;
    const QModelIndex cell = view->model()->index(0, column);
    view->scrollTo(cell);
    const QPoint at = view->visualRect(cell).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(view->currentIndex(), cell);
    if (byKey) {
        QTest::keyClick(view, Qt::Key_F2);
    } else {
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::qWait(QApplication::doubleClickInterval() + 50);
    }
    QCOMPARE(view->indexWidget(cell) != nullptr, edits);
    if (byKey && column < FileList::TitleColumn)
        QVERIFY(view->indexWidget(cell.siblingAtColumn(FileList::TitleColumn)));
    if (edits) return;
    // Typing goes nowhere: the row's texts stay the program's.
    const QString output = RowOutput(*form, 0);
    QTest::keyClicks(view, QStringLiteral("typed"));
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(RowOutput(*form, 0), output);
    QCOMPARE(RowStatus(*form, 0), QStringLiteral("Ok"));
}

// At the window's size every column is in view with its caption whole, and the output column has
// room for its paths; the last column takes up what the window gains; a double-click on a
// column's edge fits it.
void ListActionsTest::columnsKeepTheirWidthsAndTheListScrollsSideways()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    const QString deep =
        QStringLiteral("in/%1/%2/a.epub").arg(QString(60, QLatin1Char('x')), QString(60, QLatin1Char('y')));
    {
        auto form = StartWindow({env.MakeBook(deep)});
        form->resize(900, 500);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTreeWidget* view = form->RzListView1;
        QHeaderView* header = view->header();
        // The path, the status and the output as wide as their texts usually are, whatever the
        // window's width: the list scrolls sideways instead of cutting a status to a few letters.
        QCOMPARE(header->sectionSize(FileList::SourceColumn), 500);
        QCOMPARE(header->sectionSize(FileList::StatusColumn), 360);
        QCOMPARE(header->sectionSize(FileList::OutputColumn), 100);
        QVERIFY(header->sectionSize(FileList::TitleColumn) >= 200);
        QVERIFY(header->sectionSize(FileList::AuthorColumn) >= 150);
        QTRY_VERIFY(view->horizontalScrollBar()->isVisible());
        // No column takes up what the window gains: an empty series column stays as it is.
        const int series = header->sectionSize(FileList::SeriesColumn);
        form->resize(form->width() + 600, form->height());
        QApplication::processEvents();
        QCOMPARE(header->sectionSize(FileList::SeriesColumn), series);
        // A path wider than its column keeps its file name in view: it is cut in the middle.
        // (A delegate of the list's own kind, to look at how it sets a cell out.)
        struct Probe : ListDelegate {
            using ListDelegate::ListDelegate;
            QStyleOptionViewItem Look(const QModelIndex& index) const
            {
                QStyleOptionViewItem option;
                option.textElideMode = Qt::ElideRight;  // what the list gives every cell
                initStyleOption(&option, index);
                return option;
            }
        };
        const Probe probe(view, [](Msg) { return QString(); });
        QCOMPARE(probe.Look(view->model()->index(0, FileList::SourceColumn)).textElideMode, Qt::ElideMiddle);
        QCOMPARE(probe.Look(view->model()->index(0, FileList::TitleColumn)).textElideMode, Qt::ElideRight);

        // The user widens the title: the width is kept for the next start.
        header->resizeSection(FileList::TitleColumn, 333);
        form->FormDestroy();
    }
    QVERIFY(env.SettingsFileContent().contains("[oszlopok]\r\nWidths=500,360,100,333,"));
    auto again = StartWindow();
    QCOMPARE(again->RzListView1->header()->sectionSize(FileList::TitleColumn), 333);
    QCOMPARE(again->RzListView1->header()->sectionSize(FileList::SourceColumn), 500);
}

// Delete on the list takes the selected rows off it (the books stay where they are); in a cell
// being edited the key stays the editor's.
void ListActionsTest::deleteTakesTheSelectedRowsOffTheList()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    QStringList books;
    for (const char* name : {"a", "b", "c", "d"})
        books << env.MakeBook(QStringLiteral("in/%1.epub").arg(QLatin1String(name)));
    auto form = StartWindow();
    for (const QString& book : books) form->AddFileToList(book);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QTreeWidget* list = form->RzListView1;
    list->setFocus();
    list->clearSelection();
    for (int row : {0, 2}) list->topLevelItem(row)->setSelected(true);
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(RowPaths(*form), (QStringList{books[1], books[3]}));
    for (const QString& book : books) QVERIFY(QFileInfo::exists(book));

    // Editing the path of the remaining first row: Delete takes a character, not the row.
    list->setCurrentItem(list->topLevelItem(0), FileList::SourceColumn);
    static_cast<QAbstractItemView*>(list)->edit(list->currentIndex());
    QWidget* editor = list->indexWidget(list->currentIndex());
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_Home);
    QTest::keyClick(editor, Qt::Key_Delete);
    QCOMPARE(list->topLevelItemCount(), 2);
}

// "Only rows with problems" leaves the rows that failed, whose name was taken, or whose book cannot
// be read; the rows filed go out of sight, and come back when it is turned off.
void ListActionsTest::onlyRowsWithProblemsHidesTheRestUntilTurnedOff()
{
    AppTestEnv env;
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    const QString good = env.MakeBook(QStringLiteral("in/good.epub"),
                                      Book(QStringLiteral("Good"), QStringLiteral("A")));
    const QString taken = env.MakeBook(QStringLiteral("in/taken.epub"),
                                       Book(QStringLiteral("Taken"), QStringLiteral("A")));
    env.MakeFile(QStringLiteral("out/A/A - Taken.epub"), "another file");
    const QString broken = env.MakeFile(QStringLiteral("in/broken.epub"), "not a zip archive");
    auto form = StartWindow();
    for (const QString& book : {good, taken, broken}) form->AddFileToList(book);
    form->Csakhibs1->trigger();
    QVERIFY(form->Csakhibs1->isChecked());
    form->RzToolButton1->click();
    const QStringList rows = RowPaths(*form);
    for (int row = 0; row < rows.size(); ++row)
        QCOMPARE(form->RzListView1->topLevelItem(row)->isHidden(), rows[row] == good);

    form->Csakhibs1->trigger();
    for (int row = 0; row < rows.size(); ++row) QVERIFY(!form->RzListView1->topLevelItem(row)->isHidden());
    QVERIFY(Dialogs::TakeShown().isEmpty());
}

// A right-click below the rows opens the list's own menu; "Add books…" lists what the file dialog
// picked, offering the formats that are filed.
void ListActionsTest::theEmptySpaceOffersToAddBooksAFolderOrToClear()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    const QString book = env.MakeBook(QStringLiteral("in/a.epub"));
    auto form = StartWindow({book});
    form->resize(900, 500);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QTreeWidget* list = form->RzListView1;
    const QPoint below(10, list->viewport()->height() - 5);
    QVERIFY(!list->itemAt(below));
    emit list->customContextMenuRequested(below);
    QTRY_VERIFY(form->PopupMenu3->isVisible());
    const QList<QAction*> offered = form->PopupMenu3->actions();
    QVERIFY(offered.contains(form->Fjlokhozzadsa1));
    QVERIFY(offered.contains(form->Mappahozzadsa1));
    QVERIFY(offered.contains(form->Listatrlse1));
    form->PopupMenu3->close();
    // On a row, the row's menu.
    emit list->customContextMenuRequested(list->visualItemRect(list->topLevelItem(0)).center());
    QTRY_VERIFY(form->PopupMenu2->isVisible());
    form->PopupMenu2->close();

    const QString more = env.MakeBook(QStringLiteral("more/b.epub"));
    Dialogs::QueueFilesAnswer({more});
    form->Fjlokhozzadsa1->trigger();
    const QList<Dialogs::Request> shown = Dialogs::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, Dialogs::Kind::Files);
    QVERIFY(shown[0].nameFilters.contains(QStringLiteral("*.epub")));
    QCOMPARE(RowPaths(*form), (QStringList{book, more}));
    // Cancelled: nothing is added.
    Dialogs::QueueFilesAnswer({});
    form->Fjlokhozzadsa1->trigger();
    QCOMPARE(RowPaths(*form).size(), 2);
    Dialogs::TakeShown();
}

VARNOK_WINDOW_TEST(ListActionsTest)
#include "ListActionsTest.moc"
