#pragma once
// The file list as the window's tests drive it: books with metadata, its cells, clicks on them,
// and a window shown with every column in reach.

#include "AppTestSupport.h"

#include "app/BookItem.h"
#include "app/FileList.h"
#include "app/MainWindow.h"

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace listtest {

// How long the metadata columns may take to fill on a loaded machine.
inline constexpr int kFillMs = 30000;

inline fixtures::BookSpec Spec(const QString& title, const QString& creator,
                               const QString& language = QStringLiteral("en"))
{
    fixtures::BookSpec spec = Book(title, creator);
    spec.language = language;
    return spec;
}

inline BookItem* Item(TForm1& form, int row)
{
    return dynamic_cast<BookItem*>(form.RzListView1->topLevelItem(row));
}

inline QString Cell(TForm1& form, int row, int column)
{
    return form.RzListView1->topLevelItem(row)->text(column);
}

// Clicks the cell as the user does, with Ctrl held when it adds to the selection.
inline void ClickCell(TForm1& form, int row, int column, Qt::KeyboardModifiers modifiers = {})
{
    QTreeWidget* list = form.RzListView1;
    const QModelIndex index = list->model()->index(row, column);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualRect(index).center());
}

inline std::unique_ptr<TForm1> ShownWindow(const QStringList& arguments)
{
    auto form = StartWindow(arguments);
    // Every column within the window, so that a click reaches it.
    for (int column = 0; column < FileList::ColumnCount; ++column) form->RzListView1->setColumnWidth(column, 70);
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get())) return nullptr;
    return form;
}

// A small cover image, as a PNG file's bytes.
inline QByteArray PngBytes()
{
    QImage image(60, 90, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace listtest
