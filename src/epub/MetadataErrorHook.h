#pragma once
// How the reader tells the user that reading a book's metadata went wrong. The reader itself knows
// nothing of windows: the GUI installs a message-box hook, the command line a stderr hook.

#include <QString>
#include <QStringList>
#include <functional>

// Receives the full text to show: "Hiba" + "\r\n" + the error's message.
using MetadataErrorHook = std::function<void(const QString& text)>;

// Installs hook for the whole process; an empty hook restores the default, which writes the text
// as one line on stderr. Install it before books are opened on other threads: the hook is called
// on the thread that opens the book.
void SetMetadataErrorHook(MetadataErrorHook hook);

// Builds the text for message and hands it to the installed hook.
void ReportMetadataError(const QString& message);

// While alive, the reports made on the thread that made it are collected here instead of going
// to the hook, so that a book read ahead of its turn (or on another thread) can have its reports
// shown when its turn comes, on the thread that owns the hook.
class MetadataErrorCapture {
public:
    MetadataErrorCapture();
    ~MetadataErrorCapture();
    MetadataErrorCapture(const MetadataErrorCapture&) = delete;
    MetadataErrorCapture& operator=(const MetadataErrorCapture&) = delete;
    // The messages collected so far (as ReportMetadataError got them), oldest first.
    QStringList Take();

private:
    friend void ReportMetadataError(const QString& message);
    QStringList m_messages;
    MetadataErrorCapture* m_previous;
};
