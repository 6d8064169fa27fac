#pragma once
// Puts the texts of the caption table on the widgets: the built-in ones when a window is built,
// the language file's at start-up. Keys reach their component by object name.

#include <QList>
#include <QString>

class QWidget;
struct CaptionChange;

// Applies the changes of one section ("TForm1", "TSplash") below root, in order.
void ApplyCaptions(QWidget* root, const QList<CaptionChange>& changes, const QString& section);
