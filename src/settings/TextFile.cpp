/*
 * Reads and atomically replaces the small per-user text files, caps how much of one is taken, and
 * splits decoded text into lines that keep their own line ends. Every failure goes through
 * ThrowCannotRead or ThrowCannotWrite, so callers see one message shape. The limits live in one
 * function-local static that ReadLimitedTextFile, LineTooLong and PartialRead::Message all read,
 * so SetTextLimitsForTesting changes all three at once. PartialRead collects why a file was taken
 * only in part and words it like a read error.
 */
#include "settings/TextFile.h"

#include "settings/AppData.h"

#include <QFile>
#include <QSaveFile>

#include <stdexcept>

QString DataFilePath(const QString& dataDir, const QString& name)
{
    // An empty data folder yields an empty path rather than `name` on its own.
    if (dataDir.isEmpty()) return QString();
    return PathWithDelimiter(dataDir) + name;
}

void ThrowCannotRead(const QString& path, const QString& reason)
{
    throw std::runtime_error(("Cannot read " + path + ": " + reason).toStdString());
}

void ThrowCannotWrite(const QString& path, const QString& reason)
{
    throw std::runtime_error(("Cannot write " + path + ": " + reason).toStdString());
}

QByteArray ReadTextFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) ThrowCannotRead(path, file.errorString());
    QByteArray bytes = file.readAll();
    // readAll returns whatever it got even when reading fails, so the error is checked afterwards
    // and a partial read never passes as the whole file.
    if (file.error() != QFileDevice::NoError) ThrowCannotRead(path, file.errorString());
    return bytes;
}

namespace {

TextLimits& Limits()
{
    // Built on first use with the default limits.
    static TextLimits limits;
    return limits;
}

// Where the last whole line of a cut text ends, past its line end; when no line ends in it, where
// its text starts. In UTF-16 (known by its byte-order mark) a line end is a whole code unit.
qsizetype EndOfLastWholeLine(const QByteArray& bytes)
{
    const bool le = bytes.startsWith("\xFF\xFE");
    const bool be = bytes.startsWith("\xFE\xFF");
    if (!le && !be) {
        // Scans back from the end; returning i keeps the line end byte itself, e.g. "ab\ncd" gives
        // 3 and keeps "ab\n".
        for (qsizetype i = bytes.size(); i > 0; --i)
            if (bytes[i - 1] == '\n' || bytes[i - 1] == '\r') return i;
        return 0;
    }
    // Starts at the last even offset, so a cut inside a code unit drops its odd byte; i stops at 4
    // because the unit at bytes 2 and 3 is the first after the mark.
    for (qsizetype i = bytes.size() & ~qsizetype(1); i >= 4; i -= 2) {
        // Little-endian puts the low byte first: "\n" is 0A 00, so for i = 4, bytes[2] is low and
        // bytes[3] is high.
        const char low = le ? bytes[i - 2] : bytes[i - 1];
        const char high = le ? bytes[i - 1] : bytes[i - 2];
        // The high byte must be zero, so a code unit such as U+010A is not mistaken for a line
        // end.
        if (high == 0 && (low == '\n' || low == '\r')) return i;
    }
    // Only the mark is kept, so decoding still sees UTF-16 and yields an empty text.
    return 2;
}

}  // namespace

TextLimits CurrentTextLimits()
{
    return Limits();
}

void SetTextLimitsForTesting(const TextLimits& limits)
{
    Limits() = limits;
}

LimitedText ReadLimitedTextFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) ThrowCannotRead(path, file.errorString());
    const qint64 limit = Limits().fileBytes;
    // One byte more than the limit tells whether there is more, without reading it.
    LimitedText text;
    text.bytes = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError) ThrowCannotRead(path, file.errorString());
    if (text.bytes.size() > limit) {
        text.whole = false;
        text.bytes.truncate(limit);
        // Cutting to the limit first means the scan never sees the extra byte, which only
        // signalled that there is more.
        text.bytes.truncate(EndOfLastWholeLine(text.bytes));
    }
    return text;
}

bool LineTooLong(QStringView line)
{
    // Counts UTF-16 code units, and a line of exactly lineChars is kept.
    return line.size() > Limits().lineChars;
}

void PartialRead::LineTooLong(qsizetype lineNumber)
{
    // A few numbers tell the user where to look; a file full of them needs no list.
    if (m_longLines.size() < 3)
        m_longLines.append(lineNumber);
    else
        ++m_moreLongLines;
}

QString PartialRead::Message(const QString& path) const
{
    if (Whole()) return QString();
    QStringList reasons;
    const TextLimits limits = Limits();
    // Both %1 are filled with the same number by the one arg call.
    if (m_tooLarge)
        reasons << QStringLiteral("the file is larger than %1 bytes; only its first %1 bytes are used")
                       .arg(limits.fileBytes);
    if (!m_longLines.isEmpty()) {
        QStringList numbers;
        for (const qsizetype n : m_longLines) numbers << QString::number(n);
        QString lines = (m_longLines.size() == 1 ? QStringLiteral("line ") : QStringLiteral("lines ")) +
            numbers.join(QStringLiteral(", "));
        if (m_moreLongLines > 0) lines += QStringLiteral(" and %1 more").arg(m_moreLongLines);
        reasons << lines +
                QStringLiteral(" longer than %1 characters %2 passed over")
                    .arg(limits.lineChars)
                    .arg(m_longLines.size() + m_moreLongLines == 1 ? QStringLiteral("is") : QStringLiteral("are"));
    }
    return QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + reasons.join(QStringLiteral("; "));
}

void ReplaceTextFile(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and renames it over the old one only on commit; a throw
    // before commit leaves the old file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) ThrowCannotWrite(path, file.errorString());
    if (file.write(bytes) != bytes.size()) ThrowCannotWrite(path, file.errorString());
    if (!file.commit()) ThrowCannotWrite(path, file.errorString());
}

// "a\r\nb\rc\n" gives ("a", "\r\n"), ("b", "\r"), ("c", "\n"); the loop stops at the end, so a
// text ending in a line end has no empty last line.
std::vector<TextLine> SplitTextLines(QStringView text)
{
    std::vector<TextLine> lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        qsizetype i = start;
        while (i < n && text[i] != u'\r' && text[i] != u'\n') ++i;
        TextLine line{text.mid(start, i - start).toString(), QString()};
        if (i < n) {
            // "\r\n" is one line end, but "\n\r" is two, with an empty line between them.
            const qsizetype endLength = (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n') ? 2 : 1;
            line.end = text.mid(i, endLength).toString();
            i += endLength;
        }
        lines.push_back(std::move(line));
        start = i;
    }
    return lines;
}

bool HoldsLineBreak(QStringView text)
{
    for (const QChar c : text)
        if (c == u'\r' || c == u'\n' || c.unicode() == 0) return true;
    return false;
}
