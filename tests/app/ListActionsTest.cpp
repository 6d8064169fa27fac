// The list's context menu (showing a source or its copy, emptying the list) and which columns
// of a row may be edited in place.

#include "AppTestSupport.h"
#include "WindowTests.h"

#include "app/Controls.h"

#include <QAction>
#include <QApplication>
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
    void columnsShareTheWidth();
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
void ListActionsTest::columnsShareTheWidth()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    const QString deep =
        QStringLiteral("in/%1/%2/a.epub").arg(QString(60, QLatin1Char('x')), QString(60, QLatin1Char('y')));
    auto form = StartWindow({env.MakeBook(deep)});
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QTreeWidget* view = form->RzListView1;
    QHeaderView* header = view->header();
    const int last = FileList::ColumnCount - 1;

    const int width = view->viewport()->width();
    QCOMPARE(header->sectionViewportPosition(last) + header->sectionSize(last), width);  // no gap, no cut
    QCOMPARE(header->sectionViewportPosition(0), 0);
    for (int column = 0; column < FileList::ColumnCount; ++column) {
        const QString caption = view->headerItem()->text(column);
        QVERIFY2(header->sectionSize(column) > header->fontMetrics().horizontalAdvance(caption), qPrintable(caption));
    }
    QVERIFY2(header->sectionSize(FileList::OutputColumn) >= width / 5, "the output column holds paths");

    // Rows enough to scroll: the vertical scroll bar takes its width from the list, and the
    // columns still fit beside it, without a horizontal scroll bar.
    const QString book = RowPaths(*form).value(0);
    while (!view->verticalScrollBar()->isVisible() && view->topLevelItemCount() < 500) {
        form->AddFileToList(book);
        QApplication::processEvents();
    }
    QVERIFY(view->verticalScrollBar()->isVisible());
    QTRY_VERIFY(view->viewport()->width() < width);
    QVERIFY(!view->horizontalScrollBar()->isVisible());
    QCOMPARE(header->sectionViewportPosition(last) + header->sectionSize(last), view->viewport()->width());

    QList<int> sizes;
    for (int column = 0; column < last; ++column) sizes << header->sectionSize(column);
    const int lastSize = header->sectionSize(last);
    form->resize(form->width() + 200, form->height());
    QTRY_COMPARE(header->sectionSize(last), lastSize + 200);
    for (int column = 0; column < last; ++column) QCOMPARE(header->sectionSize(column), sizes[column]);
    const int first = sizes[0];

    // The path is far wider than its column: a double-click on the column's right edge fits it.
    QVERIFY(view->fontMetrics().horizontalAdvance(RowPaths(*form).value(0)) > first);
    const QPoint edge(header->sectionViewportPosition(0) + header->sectionSize(0) - 1, header->height() / 2);
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, edge);
    const int fitted = header->sectionSize(0);
    QVERIFY(fitted > view->fontMetrics().horizontalAdvance(RowPaths(*form).value(0)));
    view->resizeColumnToContents(0);
    QCOMPARE(header->sectionSize(0), fitted);
}

VARNOK_WINDOW_TEST(ListActionsTest)
#include "ListActionsTest.moc"
