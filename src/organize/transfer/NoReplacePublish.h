#pragma once
// Giving a finished file its target name without ever replacing a file this process did not
// make, on every file system. Three ways, tried in this order and remembered per file system:
//
// 1. renameat2 with RENAME_NOREPLACE: one step; the kernel refuses a taken name.
// 2. link, then unlink the old name: a hard link refuses a taken name just as well.
// 3. Where both are refused (FAT and exFAT through FUSE say EINVAL, then EPERM): a reservation is
//    made at the target name with O_EXCL, which refuses a taken name, and the file is renamed
//    onto it once it is checked to be still that reservation. The rename replaces only the
//    reservation. A kill between the two leaves the reservation, which the next pass recognises
//    (TemporaryFiles.h) and removes; never a partial book.

#include "organize/fs/FileSystemAnswers.h"
#include "organize/transfer/TransferSeams.h"

#include <QByteArray>
#include <functional>

enum class Publish {
    Done,     // target names the file; from is gone
    Linked,   // target names the file and so does from still: the caller removes from
    Exists,   // something stands at target; nothing was changed
    Changed,  // unchanged() said no right before the last step; nothing was changed
    Failed,   // error says why; nothing was changed
};

// What a publishing needs besides the two names.
struct PublishPlan {
    FileSystemAnswers::Ways& ways;  // what this file system said before; updated
    // from is a file this process made, so a refused link says something about the file system
    // rather than about whose file it is (a protected hard link).
    bool ownFile = false;
    const TransferSeams& seams;
    // Asked right before a rename that follows a reservation (which takes a moment to make):
    // whether from is still the file the caller means. Empty: always.
    std::function<bool()> unchanged = {};
};

Publish PublishNoReplace(const QByteArray& from, const QByteArray& target, const PublishPlan& plan, int& error);

// The system calls and steps as the seams give them.
void TransferStepReached(const TransferSeams& seams, TransferStep step);
int CallLink(const TransferSeams& seams, const char* from, const char* to);
