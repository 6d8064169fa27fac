#pragma once
// What reading a book of any format gives: the book's details as the EPUB reader gives them, the
// format the file was read as, and, when it could not be read, why in a form a caller can act on
// (a PDF that needs a password is its own outcome, not a damaged file).

#include "epub/BookDetails.h"
#include "formats/BookFormat.h"

#include <QString>

enum class ReadFailure {
    None,           // details.ok
    NeedsPassword,  // an encrypted PDF that does not open with an empty password
    Encrypted,      // a book locked to a device or an account (DRM): its details are not readable
    CutShort,       // the file ends before what its own structure says it holds
    NotThisFormat,  // the bytes are not of the format the name says
    TooLarge,       // the file, or a part of it that would have to be read, is over the reader's limits
    Damaged,        // of the right format, but broken or beyond the reader's limits in another way
    Unreadable,     // the file cannot be opened or read at all (missing, no permission, I/O error)
    Unsupported,    // a format without a reader, or a variant of one the reader does not handle
};

struct FormatDetails {
    BookFormat format = BookFormat::Unknown;
    ReadFailure failure = ReadFailure::None;
    BookDetails details;  // details.error holds the reason in English when failure is not None
};

// Reads the book at path with the reader its extension names. Never throws.
FormatDetails ReadFormatDetails(const QString& path);

// Reads the file open as descriptor as a book of format, whatever it is called by now: the book
// read is the file the caller holds (and copies), even when its path has been given to another
// file meanwhile. The descriptor stays open and its position is not used. Never throws.
FormatDetails ReadOpenFormatDetails(int descriptor, BookFormat format);

// ReadFormatDetails(path).details.
BookDetails ReadAnyBookDetails(const QString& path);

// A failed reading: ok false, the reason given, nothing else filled.
FormatDetails FailedDetails(BookFormat format, ReadFailure failure, const QString& reason);
