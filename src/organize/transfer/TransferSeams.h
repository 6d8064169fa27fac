#pragma once
// The points inside a transfer where tests act as the world may, apart from the transfer itself so
// that the parts of a transfer (publishing, copying) can take them without seeing the whole.

#include <functional>

// The steps of a transfer after which a crash leaves something different behind.
enum class TransferStep {
    TemporaryMade,  // the temporary file exists (named or not), empty
    DataWritten,    // the temporary file holds the whole book
    NameReserved,   // a reservation holds the target name (only where nothing better exists)
    Published,      // the target name gives the complete book; a move's source is still there
};

// Points inside a transfer where tests act as the world may: a book saved anew, truncated or
// replaced while it is being copied; a file system that refuses a call; a crash at a step.
struct TransferSeams {
    // The copy is complete in its temporary file and not yet under the target name; or, for a
    // move within one file system, the rename is next.
    std::function<void()> beforePublish;
    // A move across file systems: the copy is published, the source not yet removed.
    std::function<void()> beforeSourceRemoved;
    // Stand-ins for system calls, each answering as the call would: a result, or -1 with errno
    // set. Empty: the real call.
    std::function<int(int folder)> openUnnamed;                            // O_TMPFILE in folder
    std::function<int(const char* from, const char* to)> renameNoReplace;  // renameat2 NOREPLACE
    std::function<int(const char* from, const char* to)> link;             // link / linkat
    std::function<void(TransferStep)> step;  // told at each step (a test may end the process)
};
