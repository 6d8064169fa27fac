#pragma once
// The favourite output folders behind the favourites box of the main window: loaded at start-up,
// added from the output box, chosen into it, saved at shutdown.

#include "settings/Favourites.h"

#include <QString>

class DirectoryEdit;
class QComboBox;

class FavouritesBox {
public:
    FavouritesBox(QComboBox* box, DirectoryEdit* outputBox) : m_box(box), m_outputBox(outputBox) {}

    // Fills the box from the data folder's file when it is there; nothing is chosen. Returns
    // why the file was read only in part ("Cannot read PATH: reason"), or empty text.
    QString Load(const QString& dataDir);
    void Save(const QString& dataDir);
    // The add button: the output box's text becomes an item unless the list has it already.
    void AddShown();
    // An item chosen in the box: an existing folder goes into the output box.
    void Choose(int index);

private:
    QComboBox* m_box;
    DirectoryEdit* m_outputBox;
    FavouritesStore m_store;
};
