#pragma once
// What a pass killed in the middle of a book leaves, and how later runs finish it. Only the last
// book of a journal can have been in flight, and its line says where it was going.
//
// - A move to another file system copies the book, publishes the copy under its target name and
//   only then removes the source. Killed between the last two steps, it leaves the book in both
//   places; run again, it would find its target taken and leave both for good. The source goes
//   once the book in the collection is proved to be the same bytes.
// - Where a file system can neither rename without replacing nor link (FAT through FUSE), the
//   target's name is held by a reservation made with O_EXCL, whose text is written next. Killed
//   between the two, the pass leaves an empty file under the book's name, which every later pass
//   would take for a book that is there. It goes when nothing else can have made it.
//
// Undo takes an interrupted move back instead of finishing it (BookUndo).

#include "organize/journal/PassJournal.h"

#include <QString>

// Finishes what killed passes left in flight, as recorded in the journals of folder that no pass
// or undo holds now. Returns how many files went.
//
// A source goes only when the book is a move of a regular file whose source is still the file
// the pass found (the size, time and file system its line gives, unchanged since before the pass
// began) while the target holds the same bytes as another file. An empty file at the target goes
// only when the book never left its source, nobody holds the file, and it was made after the pass
// began.
int FinishInterruptedPasses(const QString& folder = JournalFolder());

// The empty file that a pass begun at passStartMs, killed as it reserved the target of book, left
// there: removed when it is one (the rules above). True when it went.
bool ClearInterruptedReservation(const JournalBook& book, qint64 passStartMs);
