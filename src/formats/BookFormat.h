#pragma once
// The kinds of book file the collection holds, told by their file names: which reader a file goes
// to, what the format is called where a person or a script reads it, which part of the name a
// renamed file keeps, and the extensions and MIME types the intake and the desktop entry offer.

#include <QString>
#include <QStringList>

enum class BookFormat { Epub, Pdf, Mobi, Azw3, Fb2, Fb2Zip, Cbz, Cbr, Unknown };

// The format a file name's extension says, ignoring letter case; ".fb2.zip" is one extension.
// ".mobi", ".prc" and ".azw" are Mobipocket books; ".azw3" is a KF8 book. Both go to the same
// reader, which finds out which parts the file really holds.
BookFormat FormatOfPath(const QString& path);

// The format's short name, as shown and as written to JSON: "EPUB", "PDF", "MOBI", "AZW3", "FB2",
// "FB2.ZIP", "CBZ", "CBR"; empty for Unknown.
QString FormatName(BookFormat format);

// The extension a renamed file keeps, with its dot and as the file has it (letter case kept):
// ".fb2.zip" keeps both parts, ".azw" stays ".azw". Empty when the name has no known extension.
QString KeptExtension(const QString& path);

// Every extension a book file may have, lower case with the dot, longest first where one ends
// another (".fb2.zip" before ".zip" would matter to a matcher that stops at the first hit).
QStringList BookExtensions();
// Name filters for a file dialog or a folder scan: "*.epub", "*.fb2.zip"...
QStringList BookNameFilters();
// The MIME types of every format, for the desktop entry and for what the window accepts dropped.
QStringList BookMimeTypes();
