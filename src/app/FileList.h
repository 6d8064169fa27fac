#pragma once
// The rows of the file list, the work queue of the organize pass: the book's path, its status,
// where it went, then the title, author, language and series it is filed under (BookItem); the
// path and the four values are edited in place. The row's image index is kept under
// kImageIndexRole of the path column.

#include "organize/model/TargetPath.h"

#include <QString>
#include <QtCore/qnamespace.h>
#include <QtGlobal>

class QTreeWidget;
class QTreeWidgetItem;

class FileList {
public:
    // The list's columns, left to right.
    enum Column : int {
        SourceColumn = 0,  // "Másolandó file": the book's path
        StatusColumn,      // "Hiba": what became of the row
        OutputColumn,      // "Kimenet": where the book went (as displayed)
        TitleColumn,       // "Cím"
        AuthorColumn,      // "Szerző"
        LanguageColumn,    // "Nyelv"
        SeriesColumn,      // "Sorozat"
        ColumnCount,
    };

    static constexpr int kImageIndexRole = Qt::UserRole + 1;
    // Of a row that a pass filed (kept under the output column): the full target path, and the
    // file name of the journal that recorded it, so that an undo finds the rows it took back.
    static constexpr int kTargetRole = Qt::UserRole + 2;
    static constexpr int kJournalRole = Qt::UserRole + 3;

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
    // A row that a pass filed at target, recorded in the journal of that name; and a row that
    // is no longer where a pass put it (filed anew, failed, taken back).
    static void SetFiledAt(QTreeWidgetItem* item, const QString& target, const QString& journal);
    static void ForgetFiled(QTreeWidgetItem* item);
    static QString FiledTarget(const QTreeWidgetItem* item);
    static QString FiledJournal(const QTreeWidgetItem* item);

    // Shares the list's width out among the columns, so that all seven are in view with their
    // captions whole: the path and the output get most of it; the series column, the last, takes
    // up whatever the window gains later. The user may drag any edge, and a double-click on an
    // edge fits that column to its contents.
    void ShareColumnWidths();
    // The values the user set for the row's book; none for a row that is gone.
    MetaEdits Edits(int row) const;

private:
    QTreeWidget* m_view;
    quint64 m_generation = 0;
};
