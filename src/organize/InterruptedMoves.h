#pragma once
// A move to another file system copies the book, publishes the copy under its target name and
// only then removes the source. A pass killed between the last two steps leaves the book in both
// places; run again, it would find its target taken and leave both for good. Before a pass lists
// its books, the move a killed pass had in flight is finished: the source goes once the book in
// the collection is proved to be the same bytes. Undo takes such a move back instead (BookUndo).

#include "organize/PassJournal.h"

#include <QString>

// Finishes the moves that killed passes left in flight, as recorded in the journals of folder
// that no pass or undo holds now. Returns how many sources went.
//
// Only the last book of a journal can be in flight, and only when it is a move of a regular file
// whose source is still the file the pass found (the size, time and file system its line gives,
// unchanged since before the pass began) while the target holds the same bytes as another file.
int FinishInterruptedMoves(const QString& folder = JournalFolder());
