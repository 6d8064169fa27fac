#include "app/FileList.h"

#include "app/ImageList.h"

#include <QTreeWidget>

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
    auto* item = new QTreeWidgetItem(QStringList{path});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    SetImage(item, ImageList::kBookWaiting);
    m_view->addTopLevelItem(item);
}

void FileList::SetImage(QTreeWidgetItem* item, int imageIndex)
{
    item->setData(0, kImageIndexRole, imageIndex);
    item->setIcon(0, ImageList::Icon(imageIndex));
}
