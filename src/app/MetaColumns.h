#pragma once
// Fills the file list's title, author, language and series columns in the background: every row
// added is queued for reading, the rows in view are read first, and the values read are put into
// the rows a few milliseconds' worth at a time while the window goes on as usual. While rows are
// still coming in quickly (a folder being listed) nothing is read: the list comes first, and
// costs what it did. A row whose path is edited is read again; emptying the list drops what was
// still to be read.

#include "organize/pass/BookReadQueue.h"

#include <QObject>
#include <QTimer>

class FileList;
class QTreeWidgetItem;

class MetaColumns : public QObject {
public:
    MetaColumns(FileList& list, QObject* parent);
    ~MetaColumns() override;

    // While a pass runs the books are read by the pass; the columns wait.
    void SetPaused(bool paused);
    // Rows wait to be read, or values read wait to be put into their rows.
    bool Filling() const;

private:
    void RowsAdded(int first, int last);
    void QueueNewRows();
    void Restart();
    void PathMayHaveChanged(QTreeWidgetItem* item);
    // Puts the values read so far into their rows, and tells the queue which rows are in view.
    void Fill();
    void PreferRowsInView();
    void ApplyPause();
    // The tick runs while there is work; while it runs it finds new rows itself, and the list's
    // row insertions are not watched (a folder being listed adds its rows one by one).
    void StartTicking();
    void StopTicking();
    // The time between ticks: shorter while values read wait to be put into their rows.
    void SetPace(int ms);

    FileList& m_list;
    BookReadQueue m_queue;
    QTimer m_timer;
    QMetaObject::Connection m_rowsInserted;
    int m_unqueuedFrom = 0;  // rows from here on are not queued yet
    int m_countAtLastTick = 0;
    bool m_passPaused = false;   // a pass is reading the books
    bool m_listGrowing = false;  // rows came in since the last tick
};
