#pragma once
// The organize pass as the main window runs it: the start and preview buttons' body, the rows of
// the file list as the pass sees them, and each row's result written back. Rows are filed one
// after the other; events are let in at display rate (EventPump), when the progress bar and the
// panes show the row reached. A pass that files books leaves a journal for the undo.

#include "organize/pass/PassTally.h"
#include "organize/model/TargetPath.h"
#include "base/Messages.h"

#include <QString>
#include <QtGlobal>

class FileList;
class ListPace;
class OrganizePass;
class QLabel;
class QProgressBar;
class QTreeWidgetItem;
class QWidget;
struct RowResult;

// What a pass reads from, and sets in, the window around it; the main window provides it.
class PassWindow {
public:
    virtual ~PassWindow() = default;
    virtual QWidget* DialogParent() = 0;
    virtual bool IsEnglish() const = 0;
    // The output box's text, and the output folder the window keeps (ends in "/"; empty: none).
    virtual QString ShownOutputFolder() const = 0;
    virtual const QString& OutputDir() const = 0;
    virtual void SetOutputDir(const QString& folder) = 0;
    // Read afresh for every row.
    virtual OrganizeOptions CurrentOptions() const = 0;
    // The stop button's flag: cleared when a pass starts, read before each row.
    virtual bool StopRequested() const = 0;
    virtual void ClearStopRequest() = 0;
};

// The status bar as a pass fills it.
struct PassStatus {
    QProgressBar* progress;
    QLabel* rowPane;   // "i/n"; at the end the counts by outcome
    QLabel* namePane;  // the row's file name; at the end "Kész" ("Ready"), or where a stop stopped
};

class PassRunner {
public:
    enum class Mode {
        File,     // the start button: every book is copied or moved
        Preview,  // the preview button: a dry run; rows show what would happen, the disk stays
    };

    PassRunner(PassWindow& window, FileList& list, PassStatus status) : m_window(window), m_list(list), m_status(status)
    {}

    bool Running() const { return m_running; }

    // Files every row into the folder the output box shows, or previews that.
    void Start(Mode mode);
    // A folder chosen in the folder dialog: the rows still to come of a running pass go there.
    void OutputDirChosen(const QString& outputDir);

private:
    // A start that was refused did nothing: what the pass before it said goes from the status bar.
    void ClearResult();
    // Asks whether to make the output folder that is not there.
    bool AskToMake(const QString& folder) const;
    class ListHost;

    void ShowRowResult(int row, const RowResult& result, quint64 generation);
    void WriteRowResult(QTreeWidgetItem* item, const RowResult& result) const;

    QString Text(Msg msg) const;

    PassWindow& m_window;
    FileList& m_list;
    PassStatus m_status;
    bool m_running = false;
    Mode m_mode = Mode::File;
    OrganizePass* m_pass = nullptr;  // while a pass runs
    ListPace* m_listPace = nullptr;  // while a pass runs
    int m_lastShownRow = -1;         // of the running or the last pass
    PassTally m_tally;               // of the running or the last pass
};
