/*
 * Implements the metadata cells of a file-list row on top of QTreeWidgetItem. data() sends the
 * four metadata columns to the packed Meta record and leaves every other column to the base class.
 * Queued, SetBookValues and SetUnreadable move the row between unread, read and unreadable, while
 * SetEdit keeps the user's values in a separate array that none of those moves touches. MetaState
 * creates Meta on the first queue or edit, and every change ends in MetaChanged so that the list
 * repaints.
 */
#include "app/BookItem.h"

#include <QTreeWidget>

BookItem::BookItem(const QString& path) : QTreeWidgetItem(QStringList{path})
{}

const QString& BookItem::ReadPath() const
{
    // The static empty string lets the method return a reference even before any Meta exists.
    static const QString none;
    return m_meta ? m_meta->readPath : none;
}

BookItem::Meta& BookItem::MetaState()
{
    if (!m_meta) m_meta = std::make_unique<Meta>();
    return *m_meta;
}

QString BookItem::BookValue(int index) const
{
    if (!m_meta || m_meta->state != State::Read) return QString();
    // Values are sliced by the stored ends, without separators. Example: Title "Ab", Creator "C",
    // Language "en" and Series "" give values "AbCen" and ends {2,3,5}. Index 1 gives mid(2,1) =
    // "C", and index 3 runs from 5 to the size 5, so it is empty. The index must be 0..3.
    const qsizetype begin = index == 0 ? 0 : m_meta->ends[static_cast<size_t>(index - 1)];
    const qsizetype end = index == 3 ? m_meta->values.size() : m_meta->ends[static_cast<size_t>(index)];
    return m_meta->values.mid(begin, end - begin);
}

QVariant BookItem::data(int column, int role) const
{
    const int index = MetaIndex(column);
    if (index < 0) return QTreeWidgetItem::data(column, role);
    const Meta* meta = m_meta.get();
    // Points at the user's slot for this column, or is null while no edits exist; a slot holding a
    // value wins over the book's text in both the display and edit roles.
    const std::optional<QString>* edit = meta && meta->edits ? &(*meta->edits)[static_cast<size_t>(index)] : nullptr;
    const bool unreadable = meta && meta->state == State::Unreadable;
    switch (role) {
    case Qt::DisplayRole:
        if (edit && *edit) return **edit;
        // An unreadable book says why in its first metadata cell.
        if (unreadable) return index == 0 ? meta->values : QString();
        return BookValue(index);
    case Qt::EditRole:
        if (edit && *edit) return **edit;
        return BookValue(index);
    case kEditedRole: return edit && *edit;
    case kBookValueRole: return BookValue(index);
    case kUnreadableRole: return unreadable ? meta->values : QString();
    default: return QVariant();
    }
}

void BookItem::SetMetaData(int index, int role, const QVariant& value)
{
    if (role != Qt::EditRole && role != Qt::DisplayRole) return;
    // Setting what the book itself says takes the edit back.
    const QString text = value.toString();
    // Only a read book can match here, so typing the book's own text drops the edit; while a row
    // is unread or unreadable, any text becomes an edit, the empty one included.
    if (m_meta && m_meta->state == State::Read && text == BookValue(index))
        SetEdit(index, std::nullopt);
    else
        SetEdit(index, text);
}

void BookItem::Queued(const QString& path)
{
    Meta& meta = MetaState();
    meta.readPath = path;
    meta.everQueued = true;
    // Queuing a row that is still unread changes no cell and skips the repaint; only a read or
    // unreadable row loses its values. Edits stay in either case.
    if (meta.state == State::Unread) return;
    meta.state = State::Unread;
    meta.values = QString();
    MetaChanged();
}

void BookItem::SetBookValues(const BookMeta& meta)
{
    Meta& own = MetaState();
    own.state = State::Read;
    QString& values = own.values;
    values.clear();
    // Reserving the sum lets the four appends fill one buffer.
    values.reserve(meta.Title.size() + meta.Creator.size() + meta.Language.size() + meta.Series.size());
    values += meta.Title;
    // Each end marks where a value stops; the series needs none because it runs to the end of the
    // text.
    own.ends[0] = static_cast<quint32>(values.size());
    values += meta.Creator;
    own.ends[1] = static_cast<quint32>(values.size());
    values += meta.Language;
    own.ends[2] = static_cast<quint32>(values.size());
    values += meta.Series;
    MetaChanged();
}

void BookItem::SetUnreadable(const QString& why)
{
    Meta& meta = MetaState();
    meta.state = State::Unreadable;
    meta.values = why;
    MetaChanged();
}

void BookItem::SetEdit(int index, std::optional<QString> value)
{
    if (index < 0 || index > 3) return;
    // Clearing an edit on a row without edits returns before MetaState, so no Meta is created just
    // to clear.
    if (!value && !Edited()) return;
    auto& edits = MetaState().edits;
    if (!edits) edits = std::make_unique<std::array<std::optional<QString>, 4>>();
    (*edits)[static_cast<size_t>(index)] = std::move(value);
    bool any = false;
    for (const std::optional<QString>& edit : *edits) any = any || edit.has_value();
    // Dropping the array once the last value is cleared keeps Edited() equal to "some value is
    // set".
    if (!any) edits.reset();
    MetaChanged();
}

MetaEdits BookItem::Edits() const
{
    if (!Edited()) return {};
    const auto& edits = *m_meta->edits;
    return MetaEdits{edits[0], edits[1], edits[2], edits[3]};
}

void BookItem::MetaChanged()
{
    emitDataChanged();
    // The list repaints its whole viewport for a change of several cells, as it does for this
    // signal of a row with data in several columns; painting waits for the event loop, so that
    // many rows filled at once still cost one paint.
    if (QTreeWidget* list = treeWidget()) list->viewport()->update();
}
