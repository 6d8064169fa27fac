#pragma once
// The pass journal's format: one JSON Lines file per pass in the journal folder, only ever
// appended to. The pass writes it ahead of each step, so that after a kill at any moment undo
// knows every book that may have moved; undo appends what it did with each book, so that an
// undo cut short, or one that could not finish, can be run again.
//
// Version 3 (version 2 journals, the same without hash lines, and version 1 journals, which
// recorded a book after its transfer and had no device, link or undo lines, are still read):
//
//   {"type":"pass","version":3,"time":"2026-01-02T03:04:05.678Z","mode":"move","output":"/books/",
//    "options":{"levels":["author"],"noFolders":false,"rename":"author-title","asciiNames":false}}
//   {"path":"/books/Herbert/","type":"folder"}
//        a folder the pass made; written before the book line that needed it (also when the
//        book then fails), and removed by undo when it is empty
//   {"type":"book","move":true,"source":"/in/dune.epub","target":"/books/Herbert/Herbert - Dune.epub",
//    "size":123456,"mtime":"2025-05-06T07:08:09.123Z","device":2049,"link":"../shelf/dune.epub"}
//        written before the transfer begins, so the book may be at its source, at its target or
//        (a move across file systems cut short) at both. size and mtime are the book's as the pass
//        found it; device is the file system of the source's folder; link is there only when the
//        source was a symbolic link, and holds its text. Books are numbered from 0 in file order.
//        "edited":{"author":"Frank Herbert","language":"en"} is there when the book was filed
//        under values the user set instead of the book's own (keys title, author, language,
//        series), so the journal says why the book is where it is.
//   {"book":3,"type":"failed"}
//        book 3's transfer failed: nothing of it is in the collection
//   {"book":3,"hash":"9f86d081884c7d65","type":"hash"}
//        (version 3) book 3 is in the collection with bytes of this XXH3 64-bit hash, in 16
//        lower-case hex digits; written after its transfer where the target's file system did not
//        keep the book's time (FAT), so that undo can tell the book by its bytes there
//   {"book":3,"left":{"ctime":"1746515289.123456789","device":2049,"inode":"131",
//    "mtime":"1746515289.123456789","size":123456},"reason":"moved-back","type":"undo"}
//        what an undo did with book 3; the latest such line counts. left (IdentityJson.h) is there
//        when the book was taken back and a file stands at its source path: that file as undo
//        left it, links followed. A watch leaves such a book alone while it is still that file,
//        unchanged, instead of filing again what was just taken back. Older undo lines lack it.
//   {"time":"...","type":"undone"}
//        every book is back, or stays for a reason that will not change
//
// Every path is absolute. A last line without its line break was cut off by a crash: undo
// reports it and truncates it away under the lock. Any other line that is not one of these makes
// the journal unreadable: undo names it and stops.
//
// One writer at a time: the pass holds an exclusive flock on its journal from before its first
// line is visible until it ends, and undo takes the same lock (JournalWriter).

#include <QString>
#include <optional>

namespace journal {

inline constexpr int kVersion = 3;

// Line types.
inline constexpr char kPass[] = "pass";
inline constexpr char kFolder[] = "folder";
inline constexpr char kBook[] = "book";
inline constexpr char kFailed[] = "failed";
inline constexpr char kWithdrawn[] = "withdrawn";  // version 1: {"type":"withdrawn","target":...}
inline constexpr char kHash[] = "hash";            // version 3
inline constexpr char kUndo[] = "undo";
inline constexpr char kUndone[] = "undone";

}  // namespace journal

// What undo did with a book, or why it left it. Recorded in undo lines by name.
enum class UndoReason {
    MovedBack,          // moved back to its source path
    CopyDeleted,        // the copy matched its source and was deleted
    CopyGone,           // the copy is not there any more
    AlreadyBack,        // the book is at its source path already (the pass never got to move it)
    LinkBack,           // the link is back as it was, and the collection's copy was deleted
    TakenBackEarlier,   // an earlier undo took it back
    SourceTaken,        // kept: another file stands at the source path
    CopyChanged,        // kept: the copy differs from its source, or from what the pass filed
    BookChanged,        // kept: the book in the collection is not the one the pass filed
    SameFile,           // kept: the source path leads to the collection's copy itself
    LinkTargetChanged,  // kept: the file the link leads to differs from the copy
    SourceGone,         // kept: the source (or the file its link led to) is gone
    DriveMissing,       // kept: the source folder's drive is not there
    NotInCollection,    // failed: the moved book is not at its target any more
    SystemError,        // failed: the system refused (the row's detail says why)
};

enum class UndoOutcome {
    TakenBack = 1,  // the book is where it was before the pass (or its copy is gone)
    Failed = 2,     // the system refused, or the book is not found; the book stays where it is
    Kept = 3,       // the book stays in the collection on purpose, for the reason given
};

UndoOutcome OutcomeOf(UndoReason reason);

// Whether a book that ended so is done with: it is back, or it stays for a reason that will not
// change by itself (the user changed the copy or put another file at the source path). Undo run
// again retries every other book.
bool Settled(UndoReason reason);

// The name a reason is recorded and printed by ("moved-back"), and back.
const char* ReasonName(UndoReason reason);
std::optional<UndoReason> ReasonNamed(QStringView name);
