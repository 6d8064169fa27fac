// Working in the list without touching anything else: values filling in by themselves, and F2
// and the hints of an edit.

#include "AppTestSupport.h"
#include "ListTestSupport.h"
#include "WindowTests.h"

#include <QApplication>
#include <QLineEdit>
#include <QPaintEvent>
#include <QSet>
#include <QStatusBar>
#include <QTest>

using namespace listtest;

class ListEditingTest : public QObject {
    Q_OBJECT

private slots:
    void rowsSentLaterAreFilledOnScreenWithoutInput();
    void f2EditsTheTitleOrTheColumnLastEdited();
};

// Values read into rows are painted as they come, with nobody touching the window: a row that
// holds text in fewer columns than the list has must still have its metadata cells painted anew.
// Checked on the screen's own paints, since the values are in the rows either way.
void ListEditingTest::rowsSentLaterAreFilledOnScreenWithoutInput()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    env.MakeBook(QStringLiteral("in/a.epub"),
                 Spec(QStringLiteral("First"), QStringLiteral("Ann"), QStringLiteral("en")));
    auto form = ShownWindow({env.Root() + QStringLiteral("/in")});
    QVERIFY(form);
    QTRY_VERIFY_WITH_TIMEOUT(!form->MetaColumnsFilling(), kFillMs);
    QTreeWidget* list = form->RzListView1;

    // Remembers whether the title cell of each row was painted while it showed the book's title.
    struct PaintWatch : QObject {
        QTreeWidget* list;
        QSet<int> paintedWithTitle;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() != QEvent::Paint) return false;
            const QRegion region = static_cast<QPaintEvent*>(event)->region();
            for (int row = 0; row < list->topLevelItemCount(); ++row) {
                QTreeWidgetItem* item = list->topLevelItem(row);
                const QRect cell = list->visualRect(list->indexFromItem(item, FileList::TitleColumn));
                if (!item->text(FileList::TitleColumn).isEmpty() && region.intersects(cell))
                    paintedWithTitle.insert(row);
            }
            return false;
        }
    } watch;
    watch.list = list;
    list->viewport()->installEventFilter(&watch);

    // Two sends, one after the other, as a file manager makes them.
    for (const char* name : {"b", "c"}) {
        const QString book = env.MakeBook(
            QStringLiteral("more/%1.epub").arg(QLatin1String(name)),
            Spec(QStringLiteral("Title %1").arg(QLatin1String(name)), QStringLiteral("Bo"), QStringLiteral("hu")));
        form->WMCopyData(book);
        const int row = list->topLevelItemCount() - 1;
        QCOMPARE(RowPaths(*form).value(row), book);
        QTRY_COMPARE_WITH_TIMEOUT(Cell(*form, row, FileList::TitleColumn),
                                  QStringLiteral("Title %1").arg(QLatin1String(name)), kFillMs);
        QTRY_VERIFY_WITH_TIMEOUT(watch.paintedWithTitle.contains(row), kFillMs);
    }
    list->viewport()->removeEventFilter(&watch);
    QVERIFY(Dialogs::TakeShown().isEmpty());
}

// A click on a row makes its path current; F2 then edits the title, or the metadata column the user
// edited last, and keeps the selection, so that a batch is still set at once.
void ListEditingTest::f2EditsTheTitleOrTheColumnLastEdited()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    env.MakeBook(QStringLiteral("in/a.epub"), Spec(QStringLiteral("Dune"), QStringLiteral("HERBERT")));
    env.MakeBook(QStringLiteral("in/b.epub"), Spec(QStringLiteral("Messiah"), QStringLiteral("Herbert")));
    auto form = ShownWindow({env.Root() + QStringLiteral("/in")});
    QVERIFY(form);
    QTRY_VERIFY_WITH_TIMEOUT(!form->MetaColumnsFilling(), kFillMs);
    QTreeWidget* list = form->RzListView1;
    const QStringList paths = RowPaths(*form);
    const QString secondTitle = Cell(*form, 1, FileList::TitleColumn);
    auto edit = [&](int row, int column, const QString& text) {
        auto* editor = qobject_cast<QLineEdit*>(list->indexWidget(list->model()->index(row, column)));
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!list->indexWidget(list->model()->index(row, column)));
    };

    ClickCell(*form, 0, FileList::SourceColumn);
    QCOMPARE(list->currentIndex().column(), int(FileList::SourceColumn));
    QTest::keyClick(list, Qt::Key_F2);
    edit(0, FileList::TitleColumn, QStringLiteral("Dune Two"));
    QCOMPARE(Cell(*form, 0, FileList::TitleColumn), QStringLiteral("Dune Two"));
    QCOMPARE(RowPaths(*form), paths);  // the path was not edited

    // The author edited once, F2 on a path goes on with the author, for every selected row. (A
    // person pauses between edits: the clicks of two never make a double-click.)
    const int pause = QApplication::doubleClickInterval() + 50;
    QTest::qWait(pause);
    ClickCell(*form, 1, FileList::SourceColumn);
    QTest::qWait(pause);
    ClickCell(*form, 0, FileList::AuthorColumn);
    QTest::keyClick(list, Qt::Key_F2);
    edit(0, FileList::AuthorColumn, QStringLiteral("Frank Herbert"));
    QTest::qWait(pause);
    ClickCell(*form, 1, FileList::SourceColumn);
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(list, Qt::Key_F2);
    QCOMPARE(list->selectionModel()->selectedRows().size(), 2);
    edit(1, FileList::AuthorColumn, QStringLiteral("F. Herbert"));
    for (int row : {0, 1}) QCOMPARE(Cell(*form, row, FileList::AuthorColumn), QStringLiteral("F. Herbert"));
    QCOMPARE(Cell(*form, 1, FileList::TitleColumn), secondTitle);
    QCOMPARE(RowPaths(*form), paths);

    // While a cell is edited with both rows selected, the editor and the status bar say that the
    // value goes into both; with one row, nothing is said. The status bar's panes come back after.
    QTest::keyClick(list, Qt::Key_F2);
    QWidget* editor = list->indexWidget(list->currentIndex());
    QVERIFY(editor);
    const QString hint = QStringLiteral("Az érték mind a(z) 2 kijelölt sorba bekerül");
    QCOMPARE(editor->toolTip(), hint);
    QCOMPARE(form->statusBar()->currentMessage(), hint);
    QTest::keyClick(editor, Qt::Key_Escape);
    QTRY_VERIFY(!list->indexWidget(list->currentIndex()));
    QVERIFY(form->statusBar()->currentMessage().isEmpty());
    list->clearSelection();
    list->setCurrentIndex(list->model()->index(0, FileList::SourceColumn));
    QCOMPARE(list->selectionModel()->selectedRows().size(), 1);
    QTest::keyClick(list, Qt::Key_F2);
    editor = list->indexWidget(list->currentIndex());
    QVERIFY(editor);
    QVERIFY(editor->toolTip().isEmpty());
    QVERIFY(form->statusBar()->currentMessage().isEmpty());
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(Dialogs::TakeShown().isEmpty());
}

VARNOK_WINDOW_TEST(ListEditingTest)
#include "ListEditingTest.moc"
