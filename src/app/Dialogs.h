#pragma once
// Every message box, task dialog and folder dialog of the window goes through Dialogs. A test
// switches it to scripted mode: no real dialog opens, each request is recorded, and task and
// folder dialogs take their answers from a queue. A scripted task or folder dialog without an
// answer in the queue ends the process with a message instead of blocking.

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

class Dialogs {
public:
    enum class Kind { Message, Task, Folder, Files };
    enum class Icon { None, Information, Warning, Error };

    // Result of a task dialog closed without choosing one of its buttons (Escape, close box).
    static constexpr int kClosed = 0;
    // Result of the OK button of a task dialog that has no buttons of its own.
    static constexpr int kOk = 1;
    // Results of a task dialog's buttons that accept or refuse what it asks (the cleanup's
    // "Törlés" and "Mégse").
    static constexpr int kYes = 6;
    static constexpr int kNo = 7;

    struct Button {
        QString text;
        int result = kOk;
    };

    struct Request {
        Kind kind = Kind::Message;
        QString caption;      // window title; empty: the application's name
        QString instruction;  // task dialog: the main instruction
        QString text;
        Icon icon = Icon::None;
        QList<Button> buttons;    // task dialog; none: a single OK button
        QString startFolder;      // folder and file dialogs
        QStringList nameFilters;  // file dialog: the patterns of the files offered
    };

    // A plain message box with an OK button.
    static void Message(QWidget* parent, const QString& text, Icon icon = Icon::None);
    // A task dialog; returns the result of the chosen button, or kClosed.
    static int Task(QWidget* parent, const Request& request);
    // A folder-picking dialog; returns the chosen folder, empty when it was cancelled.
    static QString Folder(QWidget* parent, const QString& caption, const QString& startFolder);
    // A dialog picking existing files that match nameFilters; none when it was cancelled.
    static QStringList Files(QWidget* parent, const QString& caption, const QString& startFolder,
                             const QStringList& nameFilters);

    // ---- scripted mode, for tests ----
    struct Answer {
        int result = kClosed;  // task dialog
        QString folder;        // folder dialog; empty = cancelled
        QStringList files;     // file dialog; empty = cancelled
    };
    static void BeginScript();
    static void EndScript();
    static void QueueTaskAnswer(int result);
    static void QueueFolderAnswer(const QString& folder);
    static void QueueFilesAnswer(const QStringList& files);
    // Every request made since BeginScript (or the last TakeShown), oldest first.
    static QList<Request> TakeShown();
    static QList<Request> Shown();
};
