/*
 * Draws and edits the file list's cells on top of GridDelegate. An event filter on the list widget
 * turns F2 on a path, status or output cell into an edit of the row's metadata cell in the column
 * edited last. Metadata editors come from QStyledItemDelegate; setModelData writes the edited
 * value into every selected row when the edited row belongs to the selection. MetaToolTip and
 * initStyleOption read the same item roles (edited, unreadable, the book's own value) to set apart
 * an edited value from an unreadable book.
 */
#include "app/ListDelegate.h"

#include "app/BookItem.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QItemSelectionModel>
#include <QMainWindow>
#include <QStatusBar>
#include <QMetaProperty>
#include <QToolTip>
#include <QTreeWidget>

ListDelegate::ListDelegate(QTreeWidget* list, std::function<QString(Msg)> text)
    : GridDelegate(list),
      m_list(list),
      m_text(std::move(text)),
      m_editColumn(FileList::TitleColumn)
{
    // The filter sits on the list widget itself, so F2 is seen here before the view reacts to it.
    m_list->installEventFilter(this);
}

bool ListDelegate::eventFilter(QObject* watched, QEvent* event)
{
    // The base class filters the editors' events; the list's own are only looked at here.
    if (watched != m_list) return GridDelegate::eventFilter(watched, event);
    // Returning false lets every other event reach the list unchanged.
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const QModelIndex current = m_list->currentIndex();
    // Only a bare F2 on a valid cell outside the metadata columns is taken; on a metadata cell, or
    // with a modifier held, the view's own editing handles the key.
    if (key->key() != Qt::Key_F2 || key->modifiers() != Qt::NoModifier || !current.isValid() ||
        BookItem::MetaIndex(current.column()) >= 0)
        return false;
    const QModelIndex cell = current.siblingAtColumn(m_editColumn);
    // The selection stays: an edit with several rows selected sets them all.
    m_list->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
    static_cast<QAbstractItemView*>(m_list)->edit(cell);
    // The key is consumed, so the view does not also start an edit of the path cell.
    return true;
}

QWidget* ListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (BookItem::MetaIndex(index.column()) < 0) return GridDelegate::createEditor(parent, option, index);
    // GridDelegate's createEditor is passed over here; the editor suits the cell's value type.
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    QItemSelectionModel* selection = m_list->selectionModel();
    const qsizetype rows = selection ? selection->selectedRows().size() : 0;
    // For example, with three rows selected and the edited row among them, the hint is filled in
    // with 3; a row edited outside the selection gets no hint, matching setModelData.
    if (editor && rows > 1 && selection->isRowSelected(index.row(), index.parent())) {
        const QString hint = m_text(Msg::EditSetsSelectedRows).arg(rows);
        editor->setToolTip(hint);
        if (auto* window = qobject_cast<QMainWindow*>(m_list->window())) window->statusBar()->showMessage(hint);
    }
    return editor;
}

void ListDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // A tooltip marks an editor that createEditor gave the hint, which also went to the status
    // bar; that message goes with the editor.
    if (!editor->toolTip().isEmpty())
        if (auto* window = qobject_cast<QMainWindow*>(m_list->window())) window->statusBar()->clearMessage();
    GridDelegate::destroyEditor(editor, index);
}

void ListDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (BookItem::MetaIndex(index.column()) < 0) {
        GridDelegate::setModelData(editor, model, index);
        return;
    }
    // Kept so that the next F2 on a path cell opens this same column; the member is mutable
    // because setModelData is const.
    m_editColumn = index.column();
    // The editor's user property (a line edit's text, for example) is read by name, so any editor
    // type works.
    const QByteArray property = editor->metaObject()->userProperty().name();
    const QVariant value = editor->property(property.constData());
    // With several rows selected, the value goes to all of them: a batch by one author is put
    // right at once. A row edited outside the selection gets it alone.
    QItemSelectionModel* selection = m_list->selectionModel();
    if (!selection || !selection->isRowSelected(index.row(), index.parent())) {
        model->setData(index, value, Qt::EditRole);
        return;
    }
    // selectedRows gives the cell in this column for each selected row: with three rows selected,
    // one typed author becomes three setData calls.
    for (const QModelIndex& row : selection->selectedRows(index.column())) model->setData(row, value, Qt::EditRole);
}

QString ListDelegate::MetaToolTip(const QModelIndex& index) const
{
    if (BookItem::MetaIndex(index.column()) < 0) return QString();
    const QString why = index.data(BookItem::kUnreadableRole).toString();
    // An unreadable book's reason wins over an edited value; the reason replaces the message's %s.
    if (!why.isEmpty()) return m_text(Msg::BookUnreadable).replace(QStringLiteral("%s"), why);
    if (!index.data(BookItem::kEditedRole).toBool()) return QString();
    const QString own = index.data(BookItem::kBookValueRole).toString();
    // When the book itself gave no value, a separate message says so instead of showing an empty
    // quote.
    return own.isEmpty() ? m_text(Msg::BookSaysNothing) : m_text(Msg::BookSays).replace(QStringLiteral("%s"), own);
}

bool ListDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index)
{
    if (event && event->type() == QEvent::ToolTip) {
        const QString tip = MetaToolTip(index);
        if (!tip.isEmpty()) {
            // Handled here; for other cells, or an empty tip, the base class shows the cell's
            // usual tooltip.
            QToolTip::showText(event->globalPos(), tip, view);
            return true;
        }
    }
    return GridDelegate::helpEvent(event, view, option, index);
}

void ListDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    GridDelegate::initStyleOption(option, index);
    // A path too long for its column keeps both ends: the folder it starts in and the file name.
    if (index.column() == FileList::SourceColumn || index.column() == FileList::OutputColumn)
        option->textElideMode = Qt::ElideMiddle;
    // The weight and colour below concern only the metadata cells; the elide mode above also
    // applies to the path and output cells.
    if (BookItem::MetaIndex(index.column()) < 0) return;
    if (index.data(BookItem::kEditedRole).toBool()) {
        // The user's value, not the book's: set apart in weight and colour.
        option->font.setBold(true);
        option->palette.setColor(QPalette::Text, option->palette.color(QPalette::Link));
    } else if (!index.data(BookItem::kUnreadableRole).toString().isEmpty()) {
        option->font.setItalic(true);
        option->palette.setColor(QPalette::Text, option->palette.color(QPalette::PlaceholderText));
    }
}
