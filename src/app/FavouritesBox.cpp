/*
 * Keeps the favourites combo box in step with a FavouritesStore, which holds the items and reads
 * and writes the data folder's file.
 */
#include "app/FavouritesBox.h"

#include "app/Controls.h"

#include <QComboBox>
#include <QFileInfo>

QString FavouritesBox::Load(const QString& dataDir)
{
    const QString path = FavouritesFilePath(dataDir);
    // A missing file leaves the box and the store as they are and reports no problem.
    if (path.isEmpty() || !QFileInfo::exists(path)) return QString();
    m_store.Load(path);
    m_box->clear();
    m_box->addItems(m_store.items);
    m_box->setCurrentIndex(-1);
    return m_store.ReadProblem();
}

void FavouritesBox::Save(const QString& dataDir)
{
    m_store.Save(FavouritesFilePath(dataDir));
}

void FavouritesBox::AddShown()
{
    const QString text = m_outputBox->Text();
    if (!m_store.Add(text)) return;
    // A combo box selects the first item put into it; adding a favourite chooses nothing.
    const int selected = m_box->currentIndex();
    m_box->addItem(text);
    m_box->setCurrentIndex(selected);
}

void FavouritesBox::Choose(int index)
{
    if (index < 0 || index >= m_box->count()) return;
    const QString item = m_box->itemText(index);
    // A text that ChoosableFolder rejects leaves the output box unchanged.
    if (ChoosableFolder(item)) m_outputBox->SetText(item);
}
