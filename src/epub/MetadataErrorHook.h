#pragma once
// How the reader tells the user that reading a book's metadata went wrong. The reader itself knows
// nothing of windows: the GUI installs a message-box hook, the command line a stderr hook.

#include <QString>
#include <functional>

// Receives the full text to show: "Hiba" + "\r\n" + the error's message.
using MetadataErrorHook = std::function<void(const QString& text)>;

// Installs hook for the whole process; an empty hook restores the default, which writes the text
// as one line on stderr. Install it before books are opened on other threads: the hook is called
// on the thread that opens the book.
void SetMetadataErrorHook(MetadataErrorHook hook);

// Builds the text for message and hands it to the installed hook.
void ReportMetadataError(const QString& message);
