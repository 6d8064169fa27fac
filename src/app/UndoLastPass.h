#pragma once
// "Utolsó művelet visszavonása" of the list's context menu: takes the last pass that has not
// been undone back from its journal, after asking, and says how it went.

class QWidget;

void UndoLastPass(QWidget* parent, bool english);
