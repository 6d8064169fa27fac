#pragma once
// Questions asked of the files a pass meets: is a book still being written, and does the file
// that stands at a book's target hold that same book?

#include <QString>
#include <QtGlobal>

#include <optional>

// What stands at a book's target compared with the book.
enum class ExistingFile {
    SameBook,       // the same bytes: the book is in the collection already
    DifferentFile,  // another file that happens to have the book's name
    Unknown,        // either file cannot be read (or nothing stands there)
};

// Whether some process has the file open for writing, asked of a descriptor open for reading.
enum class OpenWriters {
    None,
    Some,     // a download, say, that is still being written
    Unknown,  // the system cannot tell: a file of another user, some network and FUSE file systems
};
OpenWriters OtherWriters(int descriptor);

// The XXH3 64-bit hash of the bytes of the file open as descriptor, read from its start (its
// position is not relied upon); nullopt when it cannot be read.
std::optional<quint64> ContentHash(int descriptor);

// Compares two files byte for byte; the sizes first, so that files of different sizes are never
// read.
ExistingFile CompareWithExisting(const QString& book, const QString& existing);
