#pragma once
// One row of the file list. Besides the path, status and output columns it carries the book's
// title, author, language and series, as read in the background, and the values the user set in
// their place. They are kept packed, one text per row, since a list may hold 100,000 books, and
// only once the row is queued or edited: a row just listed costs what a plain row does, but for
// one pointer.

#include "app/FileList.h"
#include "organize/model/TargetPath.h"

#include <QString>
#include <QTreeWidgetItem>
#include <array>
#include <memory>
#include <optional>

class BookItem : public QTreeWidgetItem {
public:
    // Roles of the metadata cells besides the display and edit roles.
    static constexpr int kEditedRole = Qt::UserRole + 2;      // bool: the user set the value
    static constexpr int kBookValueRole = Qt::UserRole + 3;   // QString: what the book itself says
    static constexpr int kUnreadableRole = Qt::UserRole + 4;  // QString: why the book cannot be read

    explicit BookItem(const QString& path);

    // Which of the four metadata values a column shows: 0 title, 1 author, 2 language, 3 series;
    // -1 for the other columns.
    static constexpr int MetaIndex(int column)
    {
        return column >= FileList::TitleColumn && column <= FileList::SeriesColumn ? column - FileList::TitleColumn
                                                                                   : -1;
    }

    QVariant data(int column, int role) const override;
    // Editing a metadata cell sets the user's value (see SetEdit); other columns as usual. Every
    // row sets its path column's image as it is listed, so that way is kept short.
    void setData(int column, int role, const QVariant& value) override
    {
        const int index = MetaIndex(column);
        if (index < 0)
            QTreeWidgetItem::setData(column, role, value);
        else
            SetMetaData(index, role, value);
    }

    // The path whose book's values the row shows or waits for; empty until it is queued.
    const QString& ReadPath() const;
    // The row was queued for reading at least once.
    bool EverQueued() const { return m_meta && m_meta->everQueued; }
    bool Read() const { return m_meta && m_meta->state != State::Unread; }
    // The book at path is to be read for the row: values of an earlier path are dropped.
    void Queued(const QString& path);
    // What the book at ReadPath() says, or why it cannot be read.
    void SetBookValues(const BookMeta& meta);
    void SetUnreadable(const QString& why);

    // The user's value of metadata index i in place of the book's; nullopt gives the book's back.
    void SetEdit(int index, std::optional<QString> value);
    MetaEdits Edits() const;
    bool Edited() const { return m_meta && m_meta->edits; }

private:
    // Tells the list that the metadata cells changed. The item's own change signal covers only
    // the columns it holds data of (the path, and the status and output once set), since these
    // values live outside them: a row just listed would show its values only at its next repaint
    // (a click), so the list is repainted here too.
    void MetaChanged();

    enum class State : unsigned char { Unread, Read, Unreadable };
    struct Meta {
        State state = State::Unread;
        bool everQueued = false;
        QString readPath;
        // Read: the four values one after the other, ends[i] where value i ends; Unreadable: why.
        QString values;
        std::array<quint32, 3> ends{};
        std::unique_ptr<std::array<std::optional<QString>, 4>> edits;  // only once the user edits
    };
    // The book's value of index i (empty while unread or unreadable).
    QString BookValue(int index) const;
    Meta& MetaState();
    // A metadata cell set through the list (an edit).
    void SetMetaData(int index, int role, const QVariant& value);

    std::unique_ptr<Meta> m_meta;  // none until the row is queued or edited
};
