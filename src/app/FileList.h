#pragma once
// The rows of the file list, the work queue of the organize pass: column 0 the book's path (the
// only one edited in place), 1 its status, 2 where it went; the row's image index is kept under
// kImageIndexRole of column 0.

#include <QString>
#include <QtCore/qnamespace.h>
#include <QtGlobal>

class QTreeWidget;
class QTreeWidgetItem;

class FileList {
public:
    static constexpr int kImageIndexRole = Qt::UserRole + 1;

    explicit FileList(QTreeWidget* view) : m_view(view) {}

    QTreeWidget* View() const { return m_view; }
    int Count() const;
    QTreeWidgetItem* Row(int row) const;

    // Grows whenever the list is emptied, so that a pass can tell that its rows are gone.
    quint64 Generation() const { return m_generation; }
    void Clear();
    // A new row at the end, waiting to be filed.
    void AddBook(const QString& path);
    static void SetImage(QTreeWidgetItem* item, int imageIndex);

private:
    QTreeWidget* m_view;
    quint64 m_generation = 0;
};
