#pragma once
// The copying of a book's bytes into a new file, for the transfer (SafeTransfer.h).

#include <csignal>

// Copies all of in (from offset 0) into out, which is empty: a reflink where the file systems
// allow, else copy_file_range, else reads and writes. Ends early with EINTR when the cancel flag
// (SetTransferCancelFlag) is set. Returns 0 or an errno value.
int CopyData(int in, int out);

// Whether the cancel flag is set.
bool CopyCancelled();
