#include "app/BookItem.h"

#include "app/FileList.h"

BookItem::BookItem(const QString& path) : QTreeWidgetItem(QStringList{path}) {}

int BookItem::MetaIndex(int column)
{
    return column >= FileList::TitleColumn && column <= FileList::SeriesColumn ? column - FileList::TitleColumn : -1;
}

QString BookItem::BookValue(int index) const
{
    if (m_state != State::Read) return QString();
    const qsizetype begin = index == 0 ? 0 : m_ends[static_cast<size_t>(index - 1)];
    const qsizetype end = index == 3 ? m_values.size() : m_ends[static_cast<size_t>(index)];
    return m_values.mid(begin, end - begin);
}

QVariant BookItem::data(int column, int role) const
{
    const int index = MetaIndex(column);
    if (index < 0) return QTreeWidgetItem::data(column, role);
    const std::optional<QString>* edit = m_edits ? &(*m_edits)[static_cast<size_t>(index)] : nullptr;
    switch (role) {
    case Qt::DisplayRole:
        if (edit && *edit) return **edit;
        // An unreadable book says why in its first metadata cell.
        if (m_state == State::Unreadable) return index == 0 ? m_values : QString();
        return BookValue(index);
    case Qt::EditRole:
        if (edit && *edit) return **edit;
        return BookValue(index);
    case kEditedRole:
        return edit && *edit;
    case kBookValueRole:
        return BookValue(index);
    case kUnreadableRole:
        return m_state == State::Unreadable ? m_values : QString();
    default:
        return QVariant();
    }
}

void BookItem::setData(int column, int role, const QVariant& value)
{
    const int index = MetaIndex(column);
    if (index < 0) {
        QTreeWidgetItem::setData(column, role, value);
        return;
    }
    if (role != Qt::EditRole && role != Qt::DisplayRole) return;
    // Setting what the book itself says takes the edit back.
    const QString text = value.toString();
    if (m_state == State::Read && text == BookValue(index))
        SetEdit(index, std::nullopt);
    else
        SetEdit(index, text);
}

void BookItem::Queued(const QString& path)
{
    m_readPath = path;
    m_everQueued = true;
    if (m_state == State::Unread) return;
    m_state = State::Unread;
    m_values = QString();
    emitDataChanged();
}

void BookItem::SetBookValues(const BookMeta& meta)
{
    m_state = State::Read;
    m_values.clear();
    m_values.reserve(meta.Title.size() + meta.Creator.size() + meta.Language.size() + meta.Series.size());
    m_values += meta.Title;
    m_ends[0] = static_cast<quint32>(m_values.size());
    m_values += meta.Creator;
    m_ends[1] = static_cast<quint32>(m_values.size());
    m_values += meta.Language;
    m_ends[2] = static_cast<quint32>(m_values.size());
    m_values += meta.Series;
    emitDataChanged();
}

void BookItem::SetUnreadable(const QString& why)
{
    m_state = State::Unreadable;
    m_values = why;
    emitDataChanged();
}

void BookItem::SetEdit(int index, std::optional<QString> value)
{
    if (index < 0 || index > 3) return;
    if (!value && !m_edits) return;
    if (!m_edits) m_edits = std::make_unique<std::array<std::optional<QString>, 4>>();
    (*m_edits)[static_cast<size_t>(index)] = std::move(value);
    bool any = false;
    for (const std::optional<QString>& edit : *m_edits) any = any || edit.has_value();
    if (!any) m_edits.reset();
    emitDataChanged();
}

MetaEdits BookItem::Edits() const
{
    if (!m_edits) return {};
    return MetaEdits{(*m_edits)[0], (*m_edits)[1], (*m_edits)[2], (*m_edits)[3]};
}
