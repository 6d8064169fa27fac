#pragma once
// How the file list's cells look and are edited: the grid lines, the path and the four metadata
// cells edited in place, an edit of a metadata cell set for every selected row, an edited value
// set apart from what the book says (and its tooltip saying what the book says), and the reason
// of a book that cannot be read.

#include "app/Controls.h"
#include "base/Messages.h"

#include <functional>

class QTreeWidget;

class ListDelegate : public GridDelegate {
public:
    // text gives a message in the window's language.
    ListDelegate(QTreeWidget* list, std::function<QString(Msg)> text);

    // An editor of a metadata cell with several rows selected says, as its tooltip and in the
    // status bar while it is open, that the value goes into every selected row.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The tooltip of a metadata cell: what the book says beside an edited value, the reason of an
    // unreadable book; empty for the others.
    QString MetaToolTip(const QModelIndex& index) const;

    // The metadata column F2 edits when the current cell is not a metadata cell: the one last
    // edited, at first the title.
    int EditColumn() const { return m_editColumn; }

protected:
    // F2 on the path, status or output cell edits the row's metadata (EditColumn()): the path is
    // current after a click on a row, and is edited by a click on a selected row's path instead.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QTreeWidget* m_list;
    std::function<QString(Msg)> m_text;
    mutable int m_editColumn;
};
