#include "app/FileList.h"

#include "app/BookItem.h"
#include "app/ImageList.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>
#include <array>

int FileList::Count() const
{
    return m_view->topLevelItemCount();
}

QTreeWidgetItem* FileList::Row(int row) const
{
    return m_view->topLevelItem(row);
}

void FileList::Clear()
{
    ++m_generation;
    m_view->clear();
}

void FileList::AddBook(const QString& path)
{
    auto* item = new BookItem(path);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    SetImage(item, ImageList::kBookWaiting);
    m_view->addTopLevelItem(item);
}

void FileList::SetImage(QTreeWidgetItem* item, int imageIndex)
{
    item->setData(SourceColumn, kImageIndexRole, imageIndex);
    item->setIcon(SourceColumn, ImageList::Icon(imageIndex));
}

void FileList::SetFiledAt(QTreeWidgetItem* item, const QString& target, const QString& journal)
{
    item->setData(OutputColumn, kTargetRole, target);
    item->setData(OutputColumn, kJournalRole, journal);
}

void FileList::ForgetFiled(QTreeWidgetItem* item)
{
    // Most rows were never filed; they are left without the roles.
    if (!item->data(OutputColumn, kTargetRole).isValid()) return;
    item->setData(OutputColumn, kTargetRole, QVariant());
    item->setData(OutputColumn, kJournalRole, QVariant());
}

QString FileList::FiledTarget(const QTreeWidgetItem* item)
{
    return item->data(OutputColumn, kTargetRole).toString();
}

QString FileList::FiledJournal(const QTreeWidgetItem* item)
{
    return item->data(OutputColumn, kJournalRole).toString();
}

void FileList::ShareColumnWidths()
{
    // Hundredths of the width for every column but the last, which takes the rest. Every column
    // is in view at the window's size: the book's values are what the user looks at before a pass.
    static constexpr std::array<int, ColumnCount - 1> kShares{28, 9, 22, 14, 12, 7};
    int width = m_view->viewport()->width();
    // A list long enough to scroll shows a vertical scroll bar, which takes its width from the
    // viewport; the shares leave room for it, so that the columns still fit then and no
    // horizontal scroll bar comes with the rows. Until then the last column takes up that room.
    QScrollBar* vertical = m_view->verticalScrollBar();
    if (!vertical->isVisible()) width -= m_view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, vertical);
    QHeaderView* header = m_view->header();
    const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 8;
    std::array<int, ColumnCount> widths{};
    std::array<int, ColumnCount> captions{};
    int used = 0;
    for (int column = 0; column < ColumnCount; ++column) {
        const auto at = static_cast<std::size_t>(column);
        // A caption is never cut, however narrow the window.
        captions[at] = header->fontMetrics().horizontalAdvance(m_view->headerItem()->text(column)) + margin;
        const int share = column < ColumnCount - 1 ? width * kShares[at] / 100 : width - used;
        widths[at] = std::max(share, captions[at]);
        used += widths[at];
    }
    // What whole captions took beyond the width comes off the path column, the widest, as far as
    // its own caption allows.
    const int over = std::min(used - width, widths[SourceColumn] - captions[SourceColumn]);
    if (over > 0) widths[SourceColumn] -= over;
    for (int column = 0; column < ColumnCount; ++column)
        m_view->setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
    // The series column, the last, stretches with the window from here on.
}

MetaEdits FileList::Edits(int row) const
{
    const auto* item = dynamic_cast<const BookItem*>(Row(row));
    return item ? item->Edits() : MetaEdits{};
}
