#pragma once
// The small per-user text files (settings, favourites, language file): reading and replacing
// them, splitting their text into lines, and one error policy. Every failure throws
// std::runtime_error "Cannot read PATH: reason" or "Cannot write PATH: reason".

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <vector>

// A file named `name` in the data folder; empty when dataDir is empty (no data folder).
QString DataFilePath(const QString& dataDir, const QString& name);

// The whole file. Throws "Cannot read PATH: reason".
QByteArray ReadTextFile(const QString& path);

// Replaces the file with bytes atomically: a crash leaves the old file or the new one.
// Throws "Cannot write PATH: reason".
void ReplaceTextFile(const QString& path, const QByteArray& bytes);

[[noreturn]] void ThrowCannotRead(const QString& path, const QString& reason);
[[noreturn]] void ThrowCannotWrite(const QString& path, const QString& reason);

// One line of a text with its own line end: "\r\n", "\r", "\n", or "" for a last line without
// one. Text after the last line end is one more line; an empty text has no line.
struct TextLine {
    QString text;
    QString end;
};
std::vector<TextLine> SplitTextLines(QStringView text);

// Whether text holds a line break or a NUL: written as one line of a file, it would come back as
// several lines, or end the file's text.
bool HoldsLineBreak(QStringView text);
