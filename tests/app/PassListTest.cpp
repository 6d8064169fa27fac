// The file list while a pass runs: painted at a pace of its own, with the row reached in view,
// the progress bar and the panes at every let-in; painted as usual once the pass is over or while
// a let-in lasts; each row's change reported to the list's listeners once.

#include "AppTestSupport.h"
#include "WindowTests.h"

#include "app/FileList.h"
#include "app/ListPace.h"

#include <QMap>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <numeric>

class PassListTest : public QObject {
    Q_OBJECT

private slots:
    void listPaintedAtItsOwnPace_data();
    void listPaintedAtItsOwnPace();
    void listPaintedWhileALetInLasts();
    void eachRowReportedOnce_data();
    void eachRowReportedOnce();
};

namespace {

// Calls back whenever a widget is about to be painted.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* widget, std::function<void()> painted) : m_painted(std::move(painted))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) m_painted();
        return false;
    }

private:
    std::function<void()> m_painted;
};

// The window, shown, with a folder of books listed, and an output folder set.
std::unique_ptr<TForm1> ShownWithBooks(AppTestEnv& env, int books)
{
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    for (int i = 0; i < books; ++i)
        env.MakeBook(QStringLiteral("in/b%1.epub").arg(i, 2, 10, QLatin1Char('0')),
                     Book(QStringLiteral("T%1").arg(i), QStringLiteral("A")));
    auto form = StartWindow({env.Root() + QStringLiteral("/in")});
    form->resize(900, 500);
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()) || RowPaths(*form).size() != books) return nullptr;
    return form;
}

// The row a running pass has reached, as the first pane says it ("row/count") between rows; -1
// once the pass's summary stands there.
int RowReached(const TForm1& form)
{
    const QStringList parts = form.RzStatusPane1->text().split(QLatin1Char('/'));
    bool number = false;
    const int row = parts.size() == 2 ? parts[0].toInt(&number) : -1;
    return form.PassRunning() && number ? row : -1;
}

}  // namespace

void PassListTest::listPaintedAtItsOwnPace_data()
{
    QTest::addColumn<int>("listIntervalMs");
    QTest::addColumn<bool>("paintedAtEveryLetIn");
    // Events are let in after every row here; the list's own interval decides which of those
    // let-ins paint it.
    QTest::newRow("interval shorter than a row") << 0 << true;
    QTest::newRow("interval longer than the pass") << 600'000 << false;
}

void PassListTest::listPaintedAtItsOwnPace()
{
    QFETCH(int, listIntervalMs);
    QFETCH(bool, paintedAtEveryLetIn);
    AppTestEnv env;
    ListPace::SetIntervalForTesting(listIntervalMs);
    auto restore = qScopeGuard([] { ListPace::SetIntervalForTesting(-1); });
    constexpr int kBooks = 40;  // more rows than the list shows at once
    auto form = ShownWithBooks(env, kBooks);
    QVERIFY(form);
    QTreeWidget* list = form->RzListView1;
    QWidget* viewport = list->viewport();
    const auto inView = [&](int row) {
        return viewport->rect().intersects(list->visualItemRect(list->topLevelItem(row)));
    };
    QVERIFY(!inView(kBooks - 1));

    // The row the pass had reached at each paint of the list, and whether it was in view then;
    // and how often the progress bar was painted meanwhile.
    QList<int> listPaintedAt;
    bool reachedRowInView = true;
    int barPaints = 0;
    int paintsAfter = 0;  // once the last row was handled
    PaintWatch listWatch(viewport, [&] {
        const int row = RowReached(*form);
        if (row < 0) {
            paintsAfter += listPaintedAt.isEmpty() ? 0 : 1;
            return;
        }
        listPaintedAt.append(row);
        reachedRowInView = reachedRowInView && inView(row);
    });
    PaintWatch barWatch(form->RzProgressStatus1, [&] { barPaints += form->PassRunning() ? 1 : 0; });
    form->RzToolButton1->click();

    // The bar and the panes follow every let-in, whatever the list's pace.
    QVERIFY2(barPaints >= kBooks - 1, qPrintable(QString::number(barPaints)));
    QVERIFY(reachedRowInView);
    if (paintedAtEveryLetIn) {
        // Painted at each row, with that row in view.
        QList<int> everyRow(kBooks);
        std::iota(everyRow.begin(), everyRow.end(), 0);
        std::sort(listPaintedAt.begin(), listPaintedAt.end());
        listPaintedAt.erase(std::unique(listPaintedAt.begin(), listPaintedAt.end()), listPaintedAt.end());
        QCOMPARE(listPaintedAt, everyRow);
    } else {
        // Painted at the pass's first let-in only; the rows changed since ask for no paint.
        QCOMPARE(listPaintedAt, QList<int>{0});
    }

    // Once the pass is over the list updates as usual, painted whole, ending on the last row.
    QVERIFY(viewport->updatesEnabled());
    QTRY_VERIFY(paintsAfter > 0);
    QVERIFY(inView(kBooks - 1));
    for (int row = 0; row < kBooks; ++row) QCOMPARE(RowStatus(*form, row), QStringLiteral("Ok"));
    QCOMPARE(form->RzStatusPane2->text(), QStringLiteral("Kész"));
    // A click on a row is painted at once again.
    int paintsOnClick = 0;
    PaintWatch clickWatch(viewport, [&] { ++paintsOnClick; });
    SelectRow(*form, 3);
    QTRY_VERIFY(paintsOnClick > 0);
}

void PassListTest::listPaintedWhileALetInLasts()
{
    // A let-in between two paints of the list that lasts (here a wait of a second; for a user a
    // dialog, or a folder dropped and searched) paints the list as usual, not after the pass.
    AppTestEnv env;
    ListPace::SetIntervalForTesting(200);
    auto restore = qScopeGuard([] { ListPace::SetIntervalForTesting(-1); });
    auto form = ShownWithBooks(env, 12);
    QVERIFY(form);
    int listPaints = 0;
    PaintWatch listWatch(form->RzListView1->viewport(), [&] { ++listPaints; });
    int paintsWhileWaiting = -1;
    QTimer atThirdRow;
    atThirdRow.setInterval(0);
    connect(&atThirdRow, &QTimer::timeout, form.get(), [&] {
        if (RowReached(*form) != 2 || paintsWhileWaiting >= 0) return;
        paintsWhileWaiting = 0;
        const int before = listPaints;
        QTest::qWait(1000);
        paintsWhileWaiting = listPaints - before;
    });
    atThirdRow.start();
    form->RzToolButton1->click();
    atThirdRow.stop();
    QVERIFY(paintsWhileWaiting > 0);
    for (int row = 0; row < 12; ++row) QCOMPARE(RowStatus(*form, row), QStringLiteral("Ok"));
}

void PassListTest::eachRowReportedOnce_data()
{
    QTest::addColumn<bool>("preview");
    QTest::newRow("copy pass") << false;
    QTest::newRow("preview") << true;
}

void PassListTest::eachRowReportedOnce()
{
    // The list's listeners (its view, the metadata columns) hear of each row the pass wrote once,
    // for its image, status and output together, once they are all written.
    QFETCH(bool, preview);
    AppTestEnv env;
    constexpr int kBooks = 6;
    auto form = ShownWithBooks(env, kBooks);
    QVERIFY(form);
    QTRY_VERIFY(!form->MetaColumnsFilling());
    QTreeWidget* list = form->RzListView1;
    // For each row, every change reported during the pass: the columns it spans, and the row's
    // status then.
    QMap<int, QStringList> reported;
    connect(list->model(), &QAbstractItemModel::dataChanged, form.get(),
            [&](const QModelIndex& from, const QModelIndex& to) {
                if (!form->PassRunning()) return;
                for (int row = from.row(); row <= to.row(); ++row)
                    reported[row].append(QStringLiteral("%1-%2 %3")
                                             .arg(from.column())
                                             .arg(to.column())
                                             .arg(list->topLevelItem(row)->text(FileList::StatusColumn)));
            });
    (preview ? form->RzToolButton9 : form->RzToolButton1)->click();
    QCOMPARE(reported.size(), kBooks);
    for (int row = 0; row < kBooks; ++row) {
        QVERIFY(RowStatus(*form, row).endsWith(QStringLiteral("Ok")));
        QCOMPARE(reported.value(row),
                 QStringList{QStringLiteral("%1-%2 %3")
                                 .arg(FileList::SourceColumn)
                                 .arg(FileList::OutputColumn)
                                 .arg(RowStatus(*form, row))});
    }
}

VARNOK_WINDOW_TEST(PassListTest)
#include "PassListTest.moc"
