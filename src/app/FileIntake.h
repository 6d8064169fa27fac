#pragma once
// File intake of the main window: the rows of the file list come from drops, the folder button,
// the command line and path messages of other processes. Folders are searched; each book found
// becomes a row, in the order of the search. A search lets events in at display rate (EventPump),
// and shows a current file name in the splash window and the row count in the first pane.

#include "organize/fs/FolderSearch.h"
#include "base/Messages.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

class FileList;
class QLabel;
class TSplash;

class FileIntake {
public:
    // statusPane shows the file names and the row count; text gives a message in the window's
    // language; startupSplash is the splash window of the entry sequence (may be null).
    FileIntake(FileList& list, QLabel* statusPane, std::function<QString(Msg)> text, TSplash* startupSplash);
    ~FileIntake();

    // The splash window that intake updates: the start-up one, later the one of a dropped folder.
    TSplash* Splash() const { return m_splash; }

    // A book named on its own (a path without the extension of a book format is passed over).
    void AddFile(const QString& path);
    // Searches a folder; its books are added as the search finds them.
    void SearchFolder(const QString& folder);
    // One book found by the search.
    void Found(const QString& path);
    // A drop: empties the list, then takes each path in the drop's order.
    void Drop(const QStringList& paths);
    // The folder button: empties the list, then searches the folder chosen in the dialog.
    void FolderButton();
    // A path sent by another process, or the command line's argument made absolute. A path that
    // arrives while a folder search runs waits for it to end; waiting paths are then taken in
    // the order they came, each folder searched in turn.
    void Path(const QString& path);

private:
    void TakeWaitingPaths();
    void TakeWaitingPathsLater();
    void AddRow(const QString& path);
    void ShowFileName(const QString& name);
    void ShowCount();
    // The splash window's name and the row count for the book found last, once.
    void ShowFound();
    TSplash* DropSplash();

    FileList& m_list;
    QLabel* m_statusPane;
    std::function<QString(Msg)> m_text;
    FolderSearch m_search;
    TSplash* m_splash;
    std::unique_ptr<TSplash> m_dropSplash;
    QString m_lastFound;  // the book found last, until the search shows it
    std::deque<QString> m_waitingPaths;
    bool m_takingWaitingPaths = false;
    QObject m_laterContext;  // ends a later call that is still pending when intake goes
};
