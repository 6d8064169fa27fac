// The list's own actions besides those of a row: the Delete key takes the selected rows off the
// list, "only rows with problems" hides the rows that need nothing more, and a right-click on the
// list's empty space offers to add books or a folder, or to clear the list.

#include "app/MainWindow.h"

#include "app/Dialogs.h"
#include "app/FileList.h"
#include "app/ImageList.h"
#include "app/BookItem.h"
#include "formats/BookFormat.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QTreeWidget>

#include <algorithm>

namespace {

// A row that needs the user: one that failed, whose name was taken, or whose book cannot be read.
bool HasProblem(const QTreeWidgetItem* item)
{
    const int image = item->data(FileList::SourceColumn, FileList::kImageIndexRole).toInt();
    if (image == ImageList::kFailed || image == ImageList::kExists) return true;
    return !item->data(FileList::TitleColumn, BookItem::kUnreadableRole).toString().isEmpty();
}

}  // namespace

void TForm1::BuildListActions()
{
    auto item = [this](QMenu* menu, const QString& name) {
        QAction* action = menu->addAction(QString());
        action->setObjectName(name);
        return action;
    };
    N4 = PopupMenu2->addSeparator();
    N4->setObjectName(QStringLiteral("N4"));
    Sortrlse1 = item(PopupMenu2, QStringLiteral("Sortrlse1"));
    // Delete acts on the list while it has the focus; an open editor keeps the key for its text.
    Sortrlse1->setShortcut(QKeySequence::Delete);
    Sortrlse1->setShortcutContext(Qt::WidgetShortcut);
    RzListView1->addAction(Sortrlse1);
    Csakhibs1 = item(PopupMenu2, QStringLiteral("Csakhibs1"));
    Csakhibs1->setCheckable(true);

    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    Fjlokhozzadsa1 = item(PopupMenu3, QStringLiteral("Fjlokhozzadsa1"));
    Mappahozzadsa1 = item(PopupMenu3, QStringLiteral("Mappahozzadsa1"));
    PopupMenu3->addSeparator();
    PopupMenu3->addAction(Listatrlse1);
    PopupMenu3->addAction(Csakhibs1);
}

void TForm1::Sortrlse1Click()
{
    // A pass addresses its rows by their place in the list: none goes while one runs.
    if (PassRunning()) return;
    std::vector<int> rows;
    for (const QModelIndex& index : RzListView1->selectionModel()->selectedRows()) rows.push_back(index.row());
    std::sort(rows.rbegin(), rows.rend());
    for (int row : rows) delete RzListView1->takeTopLevelItem(row);
}

void TForm1::Csakhibs1Click()
{
    ApplyProblemFilter();
}

void TForm1::ApplyProblemFilter()
{
    const bool only = Csakhibs1->isChecked();
    for (int row = 0; row < RzListView1->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = RzListView1->topLevelItem(row);
        item->setHidden(only && !HasProblem(item));
    }
}

void TForm1::Fjlokhozzadsa1Click()
{
    const QStringList books = Dialogs::Files(this, Fjlokhozzadsa1->text().remove(QLatin1String("…")), QDir::homePath(),
                                             BookNameFilters());
    for (const QString& book : books) AddFileToList(book);
}
