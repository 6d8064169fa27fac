#pragma once
// Taking back one book of a pass, judged by identity:
//
// - A copy is deleted only when the copy and its source are different files (device and inode)
//   with equal bytes, and the copy still has the size and time the journal gives.
// - A moved book goes back to its source path only while it has the size and time the journal
//   gives, and never replaces anything. A source path that holds the book's very bytes already
//   (a move or an undo cut short after its copy) is the book: the collection's copy goes.
// - A moved link is put back as the link it was; the collection's copy goes when it holds the
//   bytes of the file the link leads to.
// - No folder is made, and nothing moved, on another file system than the one the source folder
//   was on during the pass: a drive that is not there keeps its books in the collection until it
//   is back.

#include "organize/journal/PassJournal.h"
#include "base/Messages.h"

struct UndoRow {
    JournalBook book;
    UndoOutcome outcome = UndoOutcome::Failed;
    UndoReason reason = UndoReason::SystemError;
    Fault detail;  // why, for SystemError; the caller says it in its language (FaultText)
};

// The number each outcome prints as.
constexpr int UndoOutcomeCode(UndoOutcome outcome)
{
    return static_cast<int>(outcome);
}

// Takes back one book (dryRun: decides only).
UndoRow UndoBook(const JournalBook& book, bool dryRun);
