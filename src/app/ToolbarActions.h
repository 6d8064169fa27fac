#pragma once
// What the cleanup and registration buttons of the toolbar do.

#include "app/PassRunner.h"

#include <QString>

class QWidget;

// Asks whether to remove the empty folders below folder and removes them; "Kész" (or "Ready")
// when done, and the number removed in the status bar. Errors are thrown for the handler's guard
// to show.
void CleanUpEmptyFolders(QWidget* parent, const QString& folder, bool english, const PassStatus& status);

// Registers or unregisters the desktop's context-menu entries (the action is the switch of the
// elevated copy). A nonzero result is thrown as a system error; a refused prefix as an error in
// the window's language.
void RunRegistration(const char* action, bool english);
