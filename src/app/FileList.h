#pragma once
// The rows of the file list, the work queue of the organize pass: the book's path, its status,
// where it went, then the title, author, language and series it is filed under (BookItem); the
// path and the four values are edited in place. The row's image index is kept under
// kImageIndexRole of the path column.

#include "organize/model/TargetPath.h"

#include <QList>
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

    // The columns' widths: those the user set last time when given (one per column), otherwise
    // the path, status and output columns as wide as their texts usually are (500, 360 and 100)
    // and room for the title and the author. The list scrolls sideways rather than squeeze a
    // column, and no column takes up what the window gains: an empty series column stays narrow.
    void SetColumnWidths(const QList<int>& stored);
    QList<int> ColumnWidths() const;
    // Whether the widths are others than SetColumnWidths gave: the user set some, to be kept.
    bool ColumnWidthsChanged() const { return ColumnWidths() != m_givenWidths; }
    // The values the user set for the row's book; none for a row that is gone.
    MetaEdits Edits(int row) const;

private:
    QTreeWidget* m_view;
    quint64 m_generation = 0;
    QList<int> m_givenWidths;
};
