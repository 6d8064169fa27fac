#pragma once
// Two questions the window and varnok-cli ask about files after a pass has told them what became
// of a book: why a book could not be opened at all, and whether the file that already stands at
// a book's target holds that same book.

#include <QString>

// Why path cannot be opened for reading, in the system's words; empty when it can be.
QString OpenFailure(const QString& path);

// What stands at a book's target compared with the book.
enum class ExistingFile {
    SameBook,       // the same bytes: the book is in the collection already
    DifferentFile,  // another file that happens to have the book's name
    Unknown,        // either file cannot be read (or nothing stands there)
};

// Compares two files byte for byte; the sizes first, so that files of different sizes are never
// read.
ExistingFile CompareWithExisting(const QString& book, const QString& existing);
