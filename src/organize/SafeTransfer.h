#pragma once
// File transfer that never leaves a partial file under the target name and never replaces one.
// The data goes to a hidden temporary file in the target folder and is published under the
// target name with a no-replace rename (or link + unlink where the file system lacks it).

#include <QString>
#include <sys/types.h>

enum class TransferStatus {
    Done,
    TargetExists,  // something already stands at the target name; nothing was changed
    Failed,        // nothing was changed: no target, no temporary file, the source untouched
};

// How a filed book got to its target.
enum class TransferKind {
    None,         // nothing was transferred (or, in a dry run, nothing would be)
    Copied,       // a copy; the source stays
    Renamed,      // a move within one file system
    MovedByCopy,  // a move across file systems (or of a listed link): copied, then the source removed
};

struct TransferResult {
    TransferStatus status = TransferStatus::Failed;
    int error = 0;          // errno of the failure
    QString message;        // what failed, for diagnostics
    bool copied = false;    // data was written (not a rename): the target's file system needs a flush
    dev_t targetDevice = 0; // file system of the target folder when copied
    TransferKind kind = TransferKind::None;  // when Done
};

// Copies source to target (whose folder must exist). The copy is not flushed to disk.
// Uses a reflink or copy_file_range where the file systems allow, plain reads and writes otherwise.
TransferResult CopyNoReplace(const QString& source, const QString& target);

// Moves source to target. Within one file system this is a rename. A source that is a symbolic
// link is moved as the book it leads to: its bytes are copied as for a move across file systems,
// then the link is removed and the file it led to stays. Across file systems the data
// is copied, flushed and published before the source is removed; if the source cannot be removed,
// the published copy is withdrawn again, so the book is never lost and never doubled.
TransferResult MoveNoReplace(const QString& source, const QString& target);

// Flushes the file system that holds folder (syncfs). 0, or the errno value of the failure.
int FlushFileSystem(const QString& folder);
