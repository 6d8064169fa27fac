/*
 * Implements the small custom controls of the main window: a radio group built from a count of
 * buttons, a folder line edit with a browse button, an event filter that takes dropped files, a
 * label that blinks, and a delegate that draws grid lines and allows editing only in the source
 * column. Each control creates its child objects with itself as parent, so Qt deletes them with
 * it. RadioGroup and DirectoryEdit report user actions through signals rather than acting on them.
 */
#include "app/Controls.h"

#include "app/Dialogs.h"
#include "app/FileList.h"
#include "organize/fs/NativePath.h"

#include <QButtonGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

void SetCaptionColour(QToolButton* button, const QColor& colour)
{
    // A copy of the button's palette gets the colour in both text roles and is then set back on
    // the button.
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, colour);
    palette.setColor(QPalette::WindowText, colour);
    button->setPalette(palette);
}

RadioGroup::RadioGroup(bool titled, int itemCount, Qt::Orientation orientation, QWidget* parent)
    : QGroupBox(parent),
      m_group(new QButtonGroup(this))
{
    QBoxLayout* layout = orientation == Qt::Horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(this))
                                                       : static_cast<QBoxLayout*>(new QVBoxLayout(this));
    // A titled box gets a top margin for its title; horizontal groups use wider spacing between
    // items than vertical ones.
    if (titled)
        layout->setContentsMargins(6, 4, 6, 2);
    else
        layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(orientation == Qt::Horizontal ? 10 : 2);
    for (int i = 0; i < itemCount; ++i) {
        auto* button = new QRadioButton(this);
        // Button ids equal their index, so ItemIndex is checkedId(): the index of the checked
        // button, or -1 when none is checked.
        m_group->addButton(button, i);
        m_buttons.append(button);
        layout->addWidget(button);
    }
    if (orientation == Qt::Vertical) layout->addStretch();
    // idClicked comes only from clicks, not from setChecked in SetItemIndex, so Changing reports
    // the user's choices alone.
    connect(m_group, &QButtonGroup::idClicked, this, &RadioGroup::Changing);
}

int RadioGroup::ItemIndex() const
{
    return m_group->checkedId();
}

void RadioGroup::SetItemIndex(int index)
{
    // QList::value gives nullptr for an index out of range, so an unknown index is ignored here
    // and in the two text methods.
    if (QRadioButton* button = m_buttons.value(index)) button->setChecked(true);
}

QString RadioGroup::ItemText(int index) const
{
    QRadioButton* button = m_buttons.value(index);
    return button ? button->text() : QString();
}

void RadioGroup::SetItemText(int index, const QString& text)
{
    if (QRadioButton* button = m_buttons.value(index)) button->setText(text);
}

DirectoryEdit::DirectoryEdit(QWidget* parent)
    : QWidget(parent),
      m_edit(new QLineEdit(this)),
      m_browse(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The object names let the caption table reach the inner edit and the button.
    m_edit->setObjectName(QStringLiteral("JvDirectoryEdit1Text"));
    m_browse->setObjectName(QStringLiteral("JvDirectoryEdit1Browse"));
    m_browse->setText(QStringLiteral("…"));
    layout->addWidget(m_edit);
    layout->addWidget(m_browse);
    connect(m_browse, &QToolButton::clicked, this, &DirectoryEdit::Browse);
}

QString DirectoryEdit::Text() const
{
    return m_edit->text();
}

void DirectoryEdit::SetText(const QString& text)
{
    m_edit->setText(text);
}

void DirectoryEdit::Browse()
{
    emit BeforeDialog();
    QString start = m_edit->text();
    // The dialog starts at the edit's text, else the last folder chosen, else the root; any start
    // that is not an existing folder falls back to the root. Example: an empty edit before any
    // choice starts at "/".
    if (start.isEmpty()) start = m_lastChosen.isEmpty() ? QStringLiteral("/") : m_lastChosen;
    if (!QFileInfo(start).isDir()) start = QStringLiteral("/");
    const QString chosen = Dialogs::Folder(window(), QString(), start);
    const bool ok = !chosen.isEmpty();
    // AfterDialog gets the chosen folder and true, or the start folder and false when the dialog
    // is cancelled; BeforeDialog and AfterDialog bracket the modal dialog.
    emit AfterDialog(ok ? chosen : start, ok);
    if (ok) {
        m_lastChosen = chosen;
        m_edit->setText(chosen);
    }
}

DropTarget::DropTarget(QWidget* watched, QObject* parent) : QObject(parent)
{
    watched->setAcceptDrops(true);
    watched->installEventFilter(this);
}

bool DropTarget::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Enter and move both accept, as a copy, only data that carries URLs; returning true keeps
        // the watched widget from handling the event itself.
        auto* drag = static_cast<QDropEvent*>(event);
        if (drag->mimeData() && drag->mimeData()->hasUrls()) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData() || !drop->mimeData()->hasUrls()) {
            drop->ignore();
            return true;
        }
        QStringList paths;
        // Non-local URLs are skipped, so the list may be empty even when the drop is accepted.
        for (const QUrl& url : drop->mimeData()->urls())
            if (url.isLocalFile())  // the name's own bytes: toLocalFile() decodes them lossily
                paths.append(FromNative(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1())));
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // The drop is handled after the drag has finished, so that a long folder search does
        // not keep the file manager waiting for the end of the drop.
        QTimer::singleShot(0, this, [this, paths] { emit Dropped(paths); });
        return true;
    }
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

BlinkingPane::BlinkingPane(QWidget* parent) : QLabel(parent), m_timer(new QTimer(this))
{
    // Every 600 ms the pane toggles between its text and a blank fill in the window colour.
    m_timer->setInterval(600);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_shown = !m_shown;
        update();
    });
    m_timer->start();
}

void BlinkingPane::paintEvent(QPaintEvent* event)
{
    if (m_shown) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    painter->setPen(option.palette.color(QPalette::Midlight));
    // Each cell draws only its bottom and right edges; neighbouring cells together make the grid.
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->restore();
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Without an editor, every column other than the source column is read-only through this
    // delegate.
    if (index.column() != FileList::SourceColumn) return nullptr;
    return QStyledItemDelegate::createEditor(parent, option, index);
}
