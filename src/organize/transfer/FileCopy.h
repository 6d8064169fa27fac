#pragma once
// The copying of a book's bytes into a new file, for the transfer (SafeTransfer.h), and the flag
// that calls a copy off.

#include <csignal>

// Copies all of in (from offset 0) into out, which is empty: a reflink where the file systems
// allow, else copy_file_range, else reads and writes. Ends early with EINTR when the cancel flag
// (SetTransferCancelFlag) is set. Returns 0 or an errno value.
int CopyData(int in, int out);

// Whether the cancel flag is set.
bool CopyCancelled();

// A flag that a signal handler sets to stop the copy under way (Ctrl-C): the copy ends within one
// chunk, leaves nothing behind and fails with EINTR. Process-wide, as signals are; null: none.
void SetTransferCancelFlag(const volatile std::sig_atomic_t* flag);
