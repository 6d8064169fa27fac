#pragma once
// Taking a pass back from its journal. One implementation serves the window and varnok-cli.
//
// Files are judged by identity, never by path alone (BookUndo.h says how for each book). Undo
// holds the journal's lock while it works, so it never runs beside the pass it takes back or
// beside another undo of it; it records what it did with each book, so that undo run again
// takes back only what is left. The folders the pass made are removed, deepest first, when they
// are empty. No other folder is touched.

#include "organize/undo/BookUndo.h"
#include "organize/journal/JournalFile.h"
#include "base/Messages.h"

#include <QList>
#include <QString>
#include <functional>
#include <map>

// The row's status text in the chosen language; dryRun words it as what would happen.
QString UndoStatusText(UndoReason reason, bool english, bool dryRun = false);

struct UndoSummary {
    enum class Stop {
        None,        // the books were gone through
        Running,     // the pass still runs (or another undo of it): nothing was done
        Unreadable,  // the journal cannot be read or written: nothing was done (error says why)
        Undone,      // the pass has been undone already: nothing was done
    };
    Stop stopped = Stop::None;
    QString error;        // Unreadable: why; otherwise a journal write that failed (empty: none)
    bool cutOff = false;  // the journal's last line was cut off; it was reported and truncated
    // The target the cut line names when a file stands there that no other line accounts for: the
    // line is written whole again from what it holds, and the book goes through undo as the
    // others do (it stays, since its size and time are lost with the line).
    QString cutBook;
    int takenBack = 0;
    int kept = 0;
    int failed = 0;
    int left = 0;  // books that undo run again will try once more
    int foldersRemoved = 0;
    std::map<UndoReason, int> reasons;  // how many rows ended for each reason
    bool AllTakenBack() const { return stopped == Stop::None && kept == 0 && failed == 0; }
};

class PassUndo {
public:
    // The pass of record.path; record says which journal, Run reads it again under the lock.
    explicit PassUndo(const PassRecord& record) : m_path(record.path) {}
    explicit PassUndo(QString journalPath) : m_path(std::move(journalPath)) {}

    // Decides every row as the real undo would, changes nothing and records nothing.
    void SetDryRun(bool dryRun) { m_dryRun = dryRun; }
    // Waits for a running pass (or undo) of the journal to end rather than refusing.
    void SetWait(bool wait) { m_wait = wait; }
    // The language of the summary's error.
    void SetEnglish(bool english) { m_english = english; }

    // Takes back every book in the order the pass met them, reporting each through rowDone,
    // then removes the pass's empty folders and records it all in the journal.
    UndoSummary Run(const std::function<void(const UndoRow&)>& rowDone = {});

    // Every row of the last Run, in order.
    const QList<UndoRow>& Rows() const { return m_rows; }

private:
    int RemoveFolders(const QStringList& folders) const;

    QString m_path;
    bool m_dryRun = false;
    bool m_wait = false;
    bool m_english = true;
    QList<UndoRow> m_rows;
};
