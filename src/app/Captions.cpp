/*
 * Puts language-file captions on widgets found below a root window. ApplyCaptions keeps the
 * changes of one section, and ApplyCaption parses each component path and picks the window title,
 * a header column of the list, or a component found by object name. For a component, hints, radio
 * items and plain texts go through separate helpers that act by the component's type. A name that
 * finds nothing, or a type none of the helpers knows, is skipped without error.
 */
#include "app/Captions.h"

#include "app/Controls.h"
#include "settings/CaptionTarget.h"
#include "settings/LanguageFile.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>

namespace {

void ApplyHint(QObject* target, const QString& text)
{
    // A DirectoryEdit's hint goes on its browse button, not on the composite widget.
    if (auto* edit = qobject_cast<DirectoryEdit*>(target))
        edit->BrowseButton()->setToolTip(text);
    else if (auto* widget = qobject_cast<QWidget*>(target))
        widget->setToolTip(text);
}

void ApplyItems(QObject* target, const QStringList& items)
{
    auto* group = qobject_cast<RadioGroup*>(target);
    if (!group) return;
    // Pieces the file leaves empty already carry the built-in text; an item made only of
    // backslashes really becomes empty.
    for (int i = 0; i < items.size() && i < group->ItemCount(); ++i) group->SetItemText(i, items[i]);
}

void ApplyText(QObject* target, const QString& text)
{
    // A component of any other type keeps its text.
    if (auto* action = qobject_cast<QAction*>(target))
        action->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(target))
        button->setText(text);
    else if (auto* box = qobject_cast<QGroupBox*>(target))
        box->setTitle(text);
    else if (auto* label = qobject_cast<QLabel*>(target))
        label->setText(text);
}

// Applies one change below root, the window its section names (none: nothing to do).
void ApplyCaption(QWidget* root, const CaptionChange& change)
{
    if (!root) return;
    const CaptionTarget target = ParseComponentPath(change.componentPath);
    switch (target.kind) {
    case CaptionTarget::Kind::Window: root->setWindowTitle(change.caption); return;
    case CaptionTarget::Kind::ListColumn:
        if (auto* list = root->findChild<QTreeWidget*>(QStringLiteral("RzListView1")))
            if (target.column >= 0 && target.column < list->columnCount())
                list->headerItem()->setText(target.column, change.caption);
        return;
    case CaptionTarget::Kind::Component: break;
    }
    QObject* component = root->findChild<QObject*>(target.objectName);
    if (!component) return;
    if (change.isHint)
        ApplyHint(component, change.caption);
    else if (change.isItems)
        ApplyItems(component, change.items);
    else
        ApplyText(component, change.caption);
}

}  // namespace

void ApplyCaptions(QWidget* root, const QList<CaptionChange>& changes, const QString& section)
{
    for (const CaptionChange& change : changes)
        if (change.section.compare(section, Qt::CaseInsensitive) == 0) ApplyCaption(root, change);
}
