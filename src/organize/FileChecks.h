#pragma once
// A question the window asks when a pass found a book's target name taken: does the file that
// stands there hold that same book?

#include <QString>

// What stands at a book's target compared with the book.
enum class ExistingFile {
    SameBook,       // the same bytes: the book is in the collection already
    DifferentFile,  // another file that happens to have the book's name
    Unknown,        // either file cannot be read (or nothing stands there)
};

// Compares two files byte for byte; the sizes first, so that files of different sizes are never
// read.
ExistingFile CompareWithExisting(const QString& book, const QString& existing);
