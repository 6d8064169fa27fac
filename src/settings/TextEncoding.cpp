/*
 * Decodes settings-file bytes into text while remembering their encoding, and encodes text back
 * into that same encoding. DecodeText tries, in order, a UTF-8, UTF-16LE or UTF-16BE byte-order
 * mark, then strict UTF-8, and falls back to Windows-1250, which accepts any bytes. Windows-1250
 * goes through a 256-entry table built once through iconv. CanEncode tells whether text fits that
 * table, because EncodeText writes '?' for characters outside it.
 */
#include "settings/TextEncoding.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);
const QByteArray kUtf16LeBom("\xFF\xFE", 2);
const QByteArray kUtf16BeBom("\xFE\xFF", 2);

// Owns one iconv conversion descriptor.
class Iconv {
public:
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from))
    {
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
    ~Iconv() { iconv_close(m_cd); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // Converts one unit; false when the input is not representable.
    bool Convert(const char* in, size_t inLen, char* out, size_t outCap, size_t* outLen)
    {
        // Resets the descriptor's shift state so each unit is converted on its own, unaffected by
        // an earlier failed call.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* inPtr = const_cast<char*>(in);
        char* outPtr = out;
        size_t outLeft = outCap;
        // A call that returns without consuming all of its input also counts as a failure.
        if (iconv(m_cd, &inPtr, &inLen, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLen != 0) return false;
        *outLen = outCap - outLeft;
        return true;
    }

private:
    iconv_t m_cd;
};

// Windows-1250 is a single-byte code page, so one table of 256 entries describes it completely.
// Bytes that the code page leaves undefined map to the code point of the same value.
struct Cp1250Table {
    char16_t toUnicode[256];
    Cp1250Table()
    {
        Iconv cv("UTF-16LE", "CP1250");
        for (int b = 0; b < 256; ++b) {
            const char in = static_cast<char>(b);
            unsigned char out[4];
            size_t outLen = 0;
            // Exactly one UTF-16 unit of output is accepted; a failure or any other length takes
            // the identity fallback.
            if (cv.Convert(&in, 1, reinterpret_cast<char*>(out), sizeof out, &outLen) && outLen == 2)
                toUnicode[b] = static_cast<char16_t>(out[0] | (out[1] << 8));
            else
                toUnicode[b] = static_cast<char16_t>(b);
        }
    }
    // -1 when the code page has no byte for the character.
    int FromUnicode(char16_t c) const
    {
        // Linear search over all 256 entries; when several bytes map to the same character, the
        // lowest byte wins.
        for (int b = 0; b < 256; ++b)
            if (toUnicode[b] == c) return b;
        return -1;
    }
};

const Cp1250Table& Cp1250()
{
    // Built on first use and shared afterwards; a function-local static is initialised once even
    // under concurrent first calls, and an iconv failure throws out of this call.
    static const Cp1250Table table;
    return table;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. (QStringDecoder does
// not report every invalid sequence through hasError, so the check is done here.)
bool IsValidUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        // lo and hi narrow the second byte for the leads that would otherwise allow overlong forms
        // (E0, F0), surrogates (ED) or code points above U+10FFFF (F4).
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        // p points at the lead byte, so more continuation bytes need end - p > more; e.g. a lone
        // C3 as the last byte leaves end - p == 1 with more == 1 and is rejected.
        if (end - p <= more) return false;
        if (p[1] < lo || p[1] > hi) return false;
        for (int i = 2; i <= more; ++i)
            if (p[i] < 0x80 || p[i] > 0xBF) return false;
        p += more + 1;
    }
    return true;
}

QString DecodeUtf16(QByteArrayView bytes, QStringConverter::Encoding encoding)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

QByteArray EncodeUtf16(const QString& text, QStringConverter::Encoding encoding)
{
    QStringEncoder encoder(encoding, QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

}  // namespace

DecodedText DecodeText(const QByteArray& bytes)
{
    if (bytes.startsWith(kUtf8Bom)) return {QString::fromUtf8(bytes.mid(kUtf8Bom.size())), TextEncoding::Utf8Bom};
    if (bytes.startsWith(kUtf16LeBom))
        return {DecodeUtf16(QByteArrayView(bytes).sliced(2), QStringConverter::Utf16LE), TextEncoding::Utf16LE};
    if (bytes.startsWith(kUtf16BeBom))
        return {DecodeUtf16(QByteArrayView(bytes).sliced(2), QStringConverter::Utf16BE), TextEncoding::Utf16BE};
    // Empty input passes as valid UTF-8 and is reported as Utf8.
    if (IsValidUtf8(bytes)) return {QString::fromUtf8(bytes), TextEncoding::Utf8};

    const Cp1250Table& table = Cp1250();
    // One byte gives exactly one UTF-16 unit, so the text is sized to the byte count and filled in
    // place.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) *out++ = QChar(table.toUnicode[static_cast<unsigned char>(c)]);
    return {text, TextEncoding::Windows1250};
}

bool CanEncode(const QString& text, TextEncoding encoding)
{
    if (encoding != TextEncoding::Windows1250) return true;
    const Cp1250Table& table = Cp1250();
    for (const QChar c : text)
        if (table.FromUnicode(c.unicode()) < 0) return false;
    return true;
}

QByteArray EncodeText(const QString& text, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8: return text.toUtf8();
    // Each encoding that was recognised by its mark gets the mark written back, so DecodeText on
    // the result picks the same encoding again.
    case TextEncoding::Utf8Bom: return kUtf8Bom + text.toUtf8();
    case TextEncoding::Utf16LE: return kUtf16LeBom + EncodeUtf16(text, QStringConverter::Utf16LE);
    case TextEncoding::Utf16BE: return kUtf16BeBom + EncodeUtf16(text, QStringConverter::Utf16BE);
    case TextEncoding::Windows1250: {
        const Cp1250Table& table = Cp1250();
        QByteArray out;
        out.reserve(text.size());
        for (const QChar c : text) {
            const int b = table.FromUnicode(c.unicode());
            // Characters the table lacks become '?'; SaveValue checks CanEncode first and switches
            // to UTF-8 instead.
            out.append(static_cast<char>(b < 0 ? '?' : b));
        }
        return out;
    }
    }
    return {};
}
