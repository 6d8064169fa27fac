#pragma once
// Handing paths to a window that is already running, so that a second start (a file manager's
// entry clicked again, with one file or several) adds its books to the list that is open instead
// of opening another window.

#include <QStringList>

// Sends each path, made absolute, to the running window and waits until it has taken them. False
// when no window runs, or it did not take them all: then this process shows its own window.
bool HandToRunningWindow(const QStringList& paths);
