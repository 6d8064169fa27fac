#pragma once
// The favourite output folders and their file directory.txt in the data folder.

#include "settings/TextEncoding.h"

#include <QString>
#include <QStringList>

// dataDir + "directory.txt"; empty when dataDir is empty.
QString FavouritesFilePath(const QString& dataDir);

class FavouritesStore {
public:
    // The list in order, exactly as added or read. Change it through Add so that Save knows.
    QStringList items;

    // Replaces items with the lines of the file when it exists (a link to a file counts); a
    // missing file leaves the list empty. Remembers the encoding and that the list was loaded.
    // An empty path or one without a folder reads nothing. A file past the size limit gives the
    // items of its first part, and lines past the line limit are passed over; ReadProblem() then
    // says so.
    // Throws std::runtime_error naming the file when it exists but cannot be read.
    void Load(const QString& filePath);

    // Writes the list atomically, in the encoding it was read in (a new file: UTF-8 without BOM),
    // each item followed by CR LF - only when it changed in this run, so a file is never
    // rewritten just for having been read. Items added in a run that never read the file are
    // appended to what the file holds. An empty path or one without a folder writes nothing.
    // A file that was not read whole as plain text (see KeepsFile) is never replaced.
    // Throws std::runtime_error naming the file when it cannot be written, or when the list
    // changed but the file must be kept.
    void Save(const QString& filePath);

    // The add button: appends text unless an item equals it ignoring case (empty text matches
    // an empty item). Returns whether it appended. A text holding a line break or NUL is not
    // added: the file keeps one item per line, so it would come back as other items. Nor is a
    // text past the line limit, which the next start would pass over.
    bool Add(const QString& text);

    bool WasLoaded() const { return m_loaded; }
    bool IsChanged() const { return items != m_asLoaded; }
    TextEncoding Encoding() const { return m_encoding; }
    // "Cannot read PATH: reason" when the file was read only in part; empty otherwise.
    QString ReadProblem() const { return m_readProblem; }
    // Whether the file must be kept as it is: it was read only in part, or it holds more than
    // plain text (text after a NUL, UTF-16 without a byte-order mark, bytes of no encoding), so
    // writing the list back would lose some of it.
    bool KeepsFile() const { return m_keepFile; }

private:
    bool m_loaded = false;
    bool m_keepFile = false;
    QString m_readProblem;
    QStringList m_asLoaded;
    TextEncoding m_encoding = TextEncoding::Utf8;
};

// The lines of a favourites file's text: CR LF, CR and LF end a line, text after the last line
// end is one more item, a NUL ends the text.
QStringList SplitFavouriteLines(const QString& text);

// The bytes of a favourites file: every item followed by CR LF, in the given encoding.
QByteArray JoinFavouriteLines(const QStringList& items, TextEncoding encoding);

// Whether choosing the item may put it into the directory edit: it names an existing folder
// (a link to a folder counts).
bool ChoosableFolder(const QString& item);
