#pragma once
// File transfer that never leaves a partial file under the target name and never replaces one.
// The data goes to an unnamed temporary file in the target folder (O_TMPFILE), which is given
// the target name with linkat, so that a crash at any moment leaves nothing behind. Where the
// file system has no unnamed files, a hidden temporary file (TemporaryFiles.h) takes its place
// and is published with a no-replace rename, or link + unlink where the file system lacks that,
// or, where it has neither (FAT and exFAT through FUSE), by a rename onto a reservation that this
// process made at the target name (NoReplacePublish.h). What each file system refused is kept in
// a FileSystemAnswers for the pass.

#include "organize/fs/FileSystemAnswers.h"
#include "organize/fs/SourceFile.h"
#include "organize/transfer/TransferSeams.h"
#include "base/Messages.h"

#include <QString>
#include <functional>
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
    int error = 0;                           // errno of the failure
    Fault fault;                             // what failed, for the caller to say in its language
    bool cancelled = false;                  // failed because the cancel flag was set (SetTransferCancelFlag)
    bool copied = false;                     // data was written (not a rename): the target's file system needs a flush
    dev_t targetDevice = 0;                  // file system of the target folder when copied
    TransferKind kind = TransferKind::None;  // when Done
    // The source book as the transfer found it (a listed link: the book it leads to), when Done;
    // a journal records them without looking at the source again.
    qint64 sourceSize = -1;
    qint64 sourceMtimeMs = 0;  // milliseconds since the epoch
};

// Copies the opened source to target (whose folder must exist). The copy is not flushed to disk.
// Uses a reflink or copy_file_range where the file systems allow, plain reads and writes otherwise.
// The bytes come from the open file; the copy is published only when all of them were copied and
// the source's path still names that file, unchanged since it was opened. Otherwise nothing is
// published and the fault is Msg::FaultBookChanged. The copy gets the source's mode bits less the
// umask, as cp gives them.
// answers: what the file systems said to earlier transfers of the pass; null for none.
TransferResult CopyNoReplace(const SourceFile& source, const QString& target, const TransferSeams& seams = {},
                             FileSystemAnswers* answers = nullptr);

// Moves the opened source to target. Within one file system this is a rename, done only when the
// path still names the file opened, unchanged. A source that is a symbolic link is moved as the
// book it leads to: its bytes are copied as for a move across file systems, then the link is
// removed and the file it led to stays. Across file systems the data is copied, flushed and
// published (with the source's mode bits and, for root, its owner and group, as mv keeps them)
// before the source is removed; if the source changed meanwhile or cannot be removed, the
// published copy is withdrawn again, so the book is never lost and never doubled.
// beforeSourceRemoved, when given, runs across file systems once the copy is on disk and published
// and before the source goes (a journal records the book there); it gets the copy's result.
TransferResult MoveNoReplace(const SourceFile& source, const QString& target,
                             const std::function<void(const TransferResult&)>& beforeSourceRemoved = {},
                             const TransferSeams& seams = {}, FileSystemAnswers* answers = nullptr);

// The same for a path, opened first.
TransferResult CopyNoReplace(const QString& source, const QString& target);
TransferResult MoveNoReplace(const QString& source, const QString& target);
TransferResult MoveNoReplace(const QString& source, const QString& target,
                             const std::function<void(const TransferResult&)>& beforeSourceRemoved);

// Flushes the file system that holds folder (syncfs). 0, or the errno value of the failure.
int FlushFileSystem(const QString& folder);

// Tests stand in for the opening of an unnamed temporary file: the function gets the target
// folder's descriptor and returns a descriptor, or -1 with errno set (EOPNOTSUPP: the file system
// has none). An empty function restores the real one.
void SetUnnamedOpenForTesting(std::function<int(int folder)> open);
