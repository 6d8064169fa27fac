/*
 * Wraps the file list's QTreeWidget, whose top-level items are the rows. A row is added as a
 * BookItem that waits to be filed, and is later marked with an image index and, once filed, with
 * its target and journal names stored as item data under the output column. Clear bumps a
 * generation counter that a pass can compare with the value it saved. The widths that
 * SetColumnWidths applies are read back and kept, so that ColumnWidthsChanged can later tell them
 * from widths the user set.
 */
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
    // The counter grows before the rows are deleted, so a pass that saved the old value finds it
    // different and knows its items are gone.
    ++m_generation;
    m_view->clear();
}

void FileList::AddBook(const QString& path)
{
    auto* item = new BookItem(path);
    // Editable so that the path and metadata cells can be edited in place.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    SetImage(item, ImageList::kBookWaiting);
    m_view->addTopLevelItem(item);
}

void FileList::SetImage(QTreeWidgetItem* item, int imageIndex)
{
    // The index is kept beside the icon so that the image number can be read back; ImageList gives
    // a null icon for an index outside its range.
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
    // With both roles invalid, FiledTarget and FiledJournal give empty strings.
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

void FileList::SetColumnWidths(const QList<int>& stored)
{
    // A stored list of any other length, six widths for example, is ignored whole rather than
    // mixed with these defaults.
    static constexpr std::array<int, ColumnCount> kDefaults{500, 360, 100, 240, 180, 70, 140};
    for (int column = 0; column < ColumnCount; ++column)
        m_view->setColumnWidth(
            column, stored.size() == ColumnCount ? stored[column] : kDefaults[static_cast<std::size_t>(column)]);
    // The widths are read back from the view rather than taken from the request, so that
    // ColumnWidthsChanged compares against what the view really applied.
    m_givenWidths = ColumnWidths();
}

QList<int> FileList::ColumnWidths() const
{
    QList<int> widths;
    for (int column = 0; column < ColumnCount; ++column) widths << m_view->columnWidth(column);
    return widths;
}

MetaEdits FileList::Edits(int row) const
{
    // Row gives null for a row past the end; the cast then gives null, and so gives empty edits,
    // as it does for a row that is not a BookItem.
    const auto* item = dynamic_cast<const BookItem*>(Row(row));
    return item ? item->Edits() : MetaEdits{};
}
