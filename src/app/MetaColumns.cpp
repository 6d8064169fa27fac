#include "app/MetaColumns.h"

#include "app/BookItem.h"
#include "app/FileList.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>
#include <thread>

namespace {

// Values read are put into the rows for a few milliseconds per tick, a slice at a time; what is
// left waits for the next tick, which then comes sooner. A wheel turn or a click waits at most
// that long, however fast the books are read.
constexpr std::size_t kSlice = 100;
constexpr int kBudgetMs = 6;
constexpr int kTickMs = 40;
constexpr int kBusyTickMs = 10;

int Readers()
{
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

}  // namespace

MetaColumns::MetaColumns(FileList& list, QObject* parent) : QObject(parent), m_list(list), m_queue(Readers())
{
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { Fill(); });
    QTreeWidget* view = m_list.View();
    QAbstractItemModel* model = view->model();
    StopTicking();
    // Emptied, or rows taken out from the middle: the rows are counted afresh.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { Restart(); });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { Restart(); });
    connect(view, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) { PathMayHaveChanged(item); });
    // The rows that come into view are read next.
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (m_timer.isActive()) PreferRowsInView();
    });
}

MetaColumns::~MetaColumns() = default;

void MetaColumns::SetPaused(bool paused)
{
    m_passPaused = paused;
    ApplyPause();
}

void MetaColumns::ApplyPause()
{
    m_queue.SetPaused(m_passPaused || m_listGrowing);
}

bool MetaColumns::Filling() const
{
    return !m_queue.Idle() || m_unqueuedFrom < m_list.Count();
}

void MetaColumns::RowsAdded(int first, int)
{
    // Rows come one at a time while a folder is listed; they are queued a batch at a time, at the
    // next tick, so that listing costs no more than it did. The list only ever appends rows, so
    // the tick finds those that come after this one by the row count.
    m_unqueuedFrom = std::min(m_unqueuedFrom, first);
    StartTicking();
}

void MetaColumns::StartTicking()
{
    if (m_timer.isActive()) return;
    m_timer.start();
    disconnect(m_rowsInserted);
    m_rowsInserted = {};
}

void MetaColumns::SetPace(int ms)
{
    if (m_timer.interval() != ms) m_timer.setInterval(ms);
}

void MetaColumns::StopTicking()
{
    m_timer.stop();
    if (m_rowsInserted) return;
    m_rowsInserted = connect(m_list.View()->model(), &QAbstractItemModel::rowsInserted, this,
                             [this](const QModelIndex& parent, int first, int last) {
                                 if (!parent.isValid()) RowsAdded(first, last);
                             });
}

void MetaColumns::QueueNewRows()
{
    const int count = m_list.Count();
    if (m_unqueuedFrom >= count) return;
    std::vector<std::pair<int, QString>> rows;
    rows.reserve(static_cast<std::size_t>(count - m_unqueuedFrom));
    for (int row = m_unqueuedFrom; row < count; ++row) {
        auto* item = dynamic_cast<BookItem*>(m_list.Row(row));
        if (!item) continue;
        const QString path = item->text(FileList::SourceColumn);
        item->Queued(path);
        rows.emplace_back(row, path);
    }
    m_unqueuedFrom = count;
    m_queue.Add(rows);
}

void MetaColumns::Restart()
{
    m_queue.Clear();
    m_unqueuedFrom = 0;
    m_countAtLastTick = m_list.Count();
    SetPace(kTickMs);
    if (m_list.Count() > 0) StartTicking();
}

void MetaColumns::PathMayHaveChanged(QTreeWidgetItem* changed)
{
    auto* item = dynamic_cast<BookItem*>(changed);
    if (!item) return;
    // A row not queued yet is read under the path it has when it is.
    if (!item->EverQueued()) return;
    const QString path = item->text(FileList::SourceColumn);
    if (path == item->ReadPath()) return;
    const int row = m_list.View()->indexOfTopLevelItem(item);
    if (row < 0) return;
    item->Queued(path);
    m_queue.Add({{row, path}});
    StartTicking();
}

void MetaColumns::Fill()
{
    // Rows that came in since the last tick are a folder being listed: reading waits until the
    // list stands still for a tick, so that the listing has the processor to itself.
    const int count = m_list.Count();
    const bool growing = count > m_countAtLastTick;
    m_countAtLastTick = count;
    if (growing != m_listGrowing) {
        m_listGrowing = growing;
        ApplyPause();
    }
    if (growing) {
        SetPace(kTickMs);
        return;
    }
    // The rows in view (a resized window shows others) are named before new rows are queued, so
    // that the first reads of those are of the rows in view.
    PreferRowsInView();
    QueueNewRows();
    QElapsedTimer spent;
    spent.start();
    bool more = false;
    for (;;) {
        std::vector<BookReadQueue::Result> slice = m_queue.Take(kSlice);
        for (BookReadQueue::Result& read : slice) {
            auto* item = dynamic_cast<BookItem*>(m_list.Row(read.row));
            // The row went away, or names another book by now (that one is queued already).
            if (!item || item->ReadPath() != read.path) continue;
            if (read.ok)
                item->SetBookValues(read.meta);
            else
                item->SetUnreadable(read.error);
        }
        if (slice.size() < kSlice) break;
        if (spent.elapsed() >= kBudgetMs) {
            more = true;
            break;
        }
    }
    SetPace(more ? kBusyTickMs : kTickMs);
    if (m_queue.Idle() && m_unqueuedFrom >= m_list.Count()) StopTicking();
}

void MetaColumns::PreferRowsInView()
{
    QTreeWidget* view = m_list.View();
    const QModelIndex top = view->indexAt(QPoint(0, 0));
    if (!top.isValid()) return;
    const QModelIndex bottom = view->indexAt(QPoint(0, view->viewport()->height() - 1));
    m_queue.PreferRows(top.row(), bottom.isValid() ? bottom.row() : m_list.Count() - 1);
}
