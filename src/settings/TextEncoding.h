#pragma once
// Text encodings of the per-user files. A byte-order mark selects UTF-8 or UTF-16; without one a
// file is UTF-8 when it is valid UTF-8 and Windows-1250 otherwise (files kept from Hungarian
// Windows installations). Text is written back in the encoding it was read in.

#include <QByteArray>
#include <QString>

enum class TextEncoding {
    Utf8,  // no byte-order mark
    Utf8Bom,
    Utf16LE,      // always with its byte-order mark
    Utf16BE,      // always with its byte-order mark
    Windows1250,  // no byte-order mark
};

struct DecodedText {
    QString text;
    TextEncoding encoding = TextEncoding::Utf8;
};

// Detects the encoding and decodes; a byte-order mark is not part of the text. Windows-1250
// bytes that the code page leaves undefined become the code points of the same value, so that
// encoding the text again gives the same bytes.
DecodedText DecodeText(const QByteArray& bytes);

// Encodes text, with the byte-order mark of the encoding when it has one.
QByteArray EncodeText(const QString& text, TextEncoding encoding);

// Whether every character of text can be written in the encoding.
bool CanEncode(const QString& text, TextEncoding encoding);
