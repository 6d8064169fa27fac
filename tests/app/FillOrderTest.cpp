// The order in which the title, author, language and series columns fill: the rows the user is
// looking at come before the rows above them that are out of view, with the real window and
// real books.

#include "AppTestSupport.h"
#include "WindowTests.h"

#include "app/BookItem.h"
#include "app/FileList.h"

#include <QScrollBar>
#include <QTest>

#include <set>

namespace {

constexpr int kFillMs = 60000;
constexpr int kBooks = 600;

BookItem* Item(const TForm1& form, int row)
{
    return dynamic_cast<BookItem*>(form.RzListView1->topLevelItem(row));
}

// The rows whose columns were filled, in the order they were filled.
class FillRecorder : public QObject {
public:
    explicit FillRecorder(const TForm1& form) : m_form(form)
    {
        connect(form.RzListView1->model(), &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& first, const QModelIndex& last) {
                    for (int row = first.row(); row <= last.row(); ++row) Note(row);
                });
    }
    const std::vector<int>& Order() const { return m_order; }

private:
    void Note(int row)
    {
        const BookItem* item = Item(m_form, row);
        if (item && item->Read() && m_seen.insert(row).second) m_order.push_back(row);
    }
    const TForm1& m_form;
    std::set<int> m_seen;
    std::vector<int> m_order;
};

}  // namespace

class FillOrderTest : public QObject {
    Q_OBJECT
private slots:
    void rowsInViewAreFilledBeforeTheRowsAbove();
};

void FillOrderTest::rowsInViewAreFilledBeforeTheRowsAbove()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    for (int i = 0; i < kBooks; ++i) {
        const QString name = QStringLiteral("in/%1.epub").arg(i, 4, 10, QLatin1Char('0'));
        env.MakeBook(name, Book(QStringLiteral("Title %1").arg(i), QStringLiteral("Author %1").arg(i % 7)));
    }
    auto form = StartWindow();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QTreeWidget* view = form->RzListView1;
    FillRecorder recorder(*form);

    // The folder is listed, and the list scrolled to its end before any book is read: reading
    // waits until the list has stood still for a moment.
    form->JvDragDrop1Drop({env.Root() + QStringLiteral("/in")});
    QCOMPARE(view->topLevelItemCount(), kBooks);
    view->scrollToBottom();
    for (int row = 0; row < kBooks; ++row) QVERIFY2(!Item(*form, row)->Read(), qPrintable(QString::number(row)));
    QVERIFY(view->verticalScrollBar()->value() > 0);
    const int top = view->indexAt(QPoint(0, 0)).row();
    const QModelIndex bottomIndex = view->indexAt(QPoint(0, view->viewport()->height() - 1));
    const int bottom = bottomIndex.isValid() ? bottomIndex.row() : kBooks - 1;
    QCOMPARE(bottom, kBooks - 1);
    QVERIFY(top > kBooks / 2);

    QTRY_VERIFY_WITH_TIMEOUT(!form->MetaColumnsFilling(), kFillMs);
    QCOMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
    const std::vector<int>& order = recorder.Order();
    QCOMPARE(int(order.size()), kBooks);
    const auto inView = [&](int row) { return row >= top && row <= bottom; };
    // The first book read is one in view: no other is begun before all of those are.
    QVERIFY2(inView(order.front()), qPrintable(QStringLiteral("row %1 came first").arg(order.front())));
    // Every row in view is filled before any row of the half of the list just above it, which
    // list order would read first. (A read is not always as quick as the next: the first on each
    // thread sets up what it needs, and meanwhile another thread reads on, from the top.)
    const int above = top / 2;
    int lastInView = -1, firstAbove = -1;
    for (int at = 0; at < int(order.size()); ++at) {
        if (inView(order[at])) lastInView = at;
        if (firstAbove < 0 && order[at] >= above && order[at] < top) firstAbove = at;
    }
    QVERIFY2(lastInView < firstAbove,
             qPrintable(QStringLiteral("row %1, above the rows in view (%2-%3), was filled "
                                       "before row %4, in view")
                            .arg(order[firstAbove])
                            .arg(top)
                            .arg(bottom)
                            .arg(order[lastInView])));
    // And each row shows its own book.
    for (const int row : {0, top, bottom}) {
        const QString path = view->topLevelItem(row)->text(FileList::SourceColumn);
        const int number = QFileInfo(path).completeBaseName().toInt();
        QCOMPARE(view->topLevelItem(row)->text(FileList::TitleColumn), QStringLiteral("Title %1").arg(number));
    }
}

VARNOK_WINDOW_TEST(FillOrderTest)
#include "FillOrderTest.moc"
