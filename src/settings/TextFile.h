#pragma once
// The small per-user text files (settings, favourites, language file): reading and replacing
// them, splitting their text into lines, and one error policy. Every failure throws
// std::runtime_error "Cannot read PATH: reason" or "Cannot write PATH: reason".

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <vector>

// A file named `name` in the data folder; empty when dataDir is empty (no data folder).
QString DataFilePath(const QString& dataDir, const QString& name);

// The whole file. Throws "Cannot read PATH: reason".
QByteArray ReadTextFile(const QString& path);

// Limits of the per-user files. Nothing a person keeps there comes near them; a file past them
// was made by something else, and taking it whole could stall the start or end the program.
struct TextLimits {
    qint64 fileBytes = 1024 * 1024;
    qsizetype lineChars = 64 * 1024;
};
TextLimits CurrentTextLimits();
// Smaller limits let a test or a fuzz target reach them with small files; no value restores them.
void SetTextLimitsForTesting(const TextLimits& limits = {});

// What was read of a file that may be over the file limit.
struct LimitedText {
    // The whole file; or, when it is larger than the limit, its first limit bytes up to the end
    // of the last whole line in them (a line cut short is not taken). Nothing past the limit is
    // ever read from the file.
    QByteArray bytes;
    bool whole = true;
};
// Throws "Cannot read PATH: reason" when the file cannot be opened or read.
LimitedText ReadLimitedTextFile(const QString& path);

// Why a file was taken only in part: its size past the limit, lines past the line limit. The
// report reads like the one for a file that cannot be read at all, "Cannot read PATH: reason".
class PartialRead {
public:
    void FileTooLarge() { m_tooLarge = true; }
    // lineNumber counts from 1.
    void LineTooLong(qsizetype lineNumber);
    bool Whole() const { return !m_tooLarge && m_longLines.isEmpty(); }
    // Empty when the file was read whole.
    QString Message(const QString& path) const;

private:
    bool m_tooLarge = false;
    QList<qsizetype> m_longLines;
    qsizetype m_moreLongLines = 0;
};

// Whether a line is past the line limit and is therefore passed over.
bool LineTooLong(QStringView line);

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
