#pragma once
// "Utolsó művelet visszavonása" of the list's context menu: takes the last pass that has not
// been undone back from its journal, after asking, and says how it went: in the rows that pass
// filed, in the status bar, and in a message that names the books that stayed.

#include "app/PassRunner.h"

class FileList;
class QWidget;

void UndoLastPass(QWidget* parent, bool english, FileList& list, const PassStatus& status);
