#pragma once
// One JSON object written as one compact line, byte for byte as QJsonDocument::toJson(Compact)
// writes it (members sorted by key, the same escapes, text as UTF-8), without building a
// QJsonObject: for a command that prints a line per book, that tree costs more than reading the book.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class JsonLine {
public:
    // Each key once, ASCII, as a literal that outlives the line.
    void AddString(const char* key, QStringView value);
    void AddNumber(const char* key, qint64 value);
    void AddStringArray(const char* key, const QStringList& values);
    // A value already written as compact JSON (an array of objects, say), with its own objects'
    // members in sorted order.
    void AddJson(const char* key, QByteArray json);

    // The object followed by a line feed.
    QByteArray Line();

    // value as a JSON string, quotes included, appended to out. Text is written as UTF-8. A path
    // byte that is not UTF-8, held as the lone surrogate U+DC80..U+DCFF (organize/NativePath.h),
    // is written as the escape "\udcXX": the line stays valid UTF-8, a JSON reader gives the
    // surrogate back (Python's surrogateescape gives the byte), and the path its bytes. The CLI's
    // JSON and the pass journal both write paths through here, so they name a file alike.
    static void AppendString(QByteArray& out, QStringView value);

private:
    std::vector<std::pair<const char*, QByteArray>> m_members;
};
