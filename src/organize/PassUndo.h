#pragma once
// Taking a pass back from its journal. One implementation serves the window and varnok-cli.
//
// - A moved book goes back to its source path without replacing anything; a source folder that
//   is gone is made again; a source path that is taken keeps the book in the collection.
// - A copy is deleted only while it matches its source byte for byte; a changed copy, or one
//   whose source is gone, stays.
// - The folders the pass made are removed, deepest first, when they are empty. No other folder
//   is touched.

#include "organize/JournalFile.h"
#include "settings/Messages.h"

#include <QString>
#include <functional>
#include <map>

enum class UndoOutcome {
    TakenBack = 1,  // the book is where it was before the pass (or its copy is gone)
    Failed = 2,     // the system refused; the book stays in the collection
    Kept = 3,       // the book stays in the collection on purpose, for the reason given
};

enum class UndoReason {
    MovedBack,        // TakenBack: moved back to its source path
    CopyDeleted,      // TakenBack: the copy matched its source and was deleted
    CopyGone,         // TakenBack: the copy is not there any more
    SourceTaken,      // Kept: something stands at the source path now
    CopyChanged,      // Kept: the copy no longer matches its source (either was changed)
    SourceGone,       // Kept: the source of the copy is gone, so the copy is the only one
    NotInCollection,  // Failed: the moved book is not at its target any more
    SystemError,      // Failed: the move back or the deletion failed (detail says why)
};

// The number each outcome prints as.
constexpr int UndoOutcomeCode(UndoOutcome outcome) { return static_cast<int>(outcome); }

struct UndoRow {
    JournalBook book;
    UndoOutcome outcome = UndoOutcome::Failed;
    UndoReason reason = UndoReason::SystemError;
    Fault detail;    // why, for SystemError; the caller says it in its language (FaultText)
};

// The row's status text in the chosen language.
QString UndoStatusText(UndoReason reason, bool english);

struct UndoSummary {
    int takenBack = 0;
    int kept = 0;
    int failed = 0;
    int foldersRemoved = 0;
    std::map<UndoReason, int> reasons;  // how many rows ended for each reason
    bool AllTakenBack() const { return kept == 0 && failed == 0; }
};

class PassUndo {
public:
    explicit PassUndo(PassRecord record) : m_record(std::move(record)) {}

    // Decides every row as the real undo would, changes nothing and marks nothing.
    void SetDryRun(bool dryRun) { m_dryRun = dryRun; }

    // Takes back every book in the order the pass filed them, reporting each through rowDone,
    // then removes the pass's empty folders and, unless a dry run, marks the journal undone.
    // A journal that is marked undone already is not touched (check PassRecord::undone first).
    UndoSummary Run(const std::function<void(const UndoRow&)>& rowDone);

    // Why marking the journal failed, after Run; empty when it went well.
    const QString& MarkError() const { return m_markError; }

private:
    UndoRow TakeBack(const JournalBook& book) const;
    int RemoveFolders() const;

    PassRecord m_record;
    bool m_dryRun = false;
    QString m_markError;
};
