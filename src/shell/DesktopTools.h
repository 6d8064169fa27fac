#pragma once
// The desktop's own cache tools, run quietly when they are installed.

#include <QString>
#include <QStringList>

// The tool by name, from PATH or, since pkexec gives the elevated copy a minimal PATH, from the
// usual system folders. Empty when it is not installed.
QString FindDesktopTool(const QString& name);

// Runs the tool with no input and no output, for a minute at most, under umask 022, since the
// caches it writes are read by every user.
void RunDesktopTool(const QString& program, const QStringList& arguments);
