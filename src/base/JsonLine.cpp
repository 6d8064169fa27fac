/*
 * Builds one JSON object as a compact line of bytes without building a JSON tree. Each Add method
 * renders its value to JSON text at once and stores it with its key. Line then sorts the members
 * by key and joins them between braces, ending with a line feed. AppendString is the only string
 * writer: it turns UTF-16 into escaped UTF-8 straight into the output buffer, and AddString and
 * AddStringArray both use it. Line reorders the members, so it belongs after every Add.
 */
#include "base/JsonLine.h"

#include <algorithm>
#include <cstring>

namespace {

char HexDigit(unsigned value)
{
    // value is a masked nibble, 0..15, so 11 gives 'b': escapes come out in lowercase hex.
    return static_cast<char>(value < 10 ? '0' + value : 'a' + value - 10);
}

}  // namespace

QByteArray JsonLine::Line()
{
    // Members sorted by key, as QJsonObject keeps them.
    std::sort(m_members.begin(), m_members.end(),
              [](const auto& a, const auto& b) { return std::strcmp(a.first, b.first) < 0; });
    // Three bytes for the braces and line feed, then four per member for two quotes, colon and
    // comma. For key "id" and value "7" that reserves 3+2+1+4 = 10 against the 9 bytes written,
    // since the first member takes no comma.
    qsizetype size = 3;
    for (const auto& [key, value] : m_members) size += static_cast<qsizetype>(std::strlen(key)) + value.size() + 4;
    QByteArray out;
    out.reserve(size);
    out += '{';
    for (const auto& [key, value] : m_members) {
        // A lone opening brace means no member yet, so every member but the first gets a comma.
        if (out.size() > 1) out += ',';
        out += '"';
        out += key;
        out += "\":";
        out += value;
    }
    out += "}\n";
    return out;
}

void JsonLine::AppendString(QByteArray& out, QStringView value)
{
    // Written through a pointer into room for the longest form (six bytes per unit, for \u00XX),
    // then cut to what was written: appending byte by byte costs more than the whole book.
    const qsizetype start = out.size();
    // Six bytes per unit always suffices: a surrogate pair needs 4 bytes of its 12, a three-byte
    // character 3 of its 6.
    out.resize(start + 2 + 6 * value.size());
    char* cursor = out.data() + start;
    *cursor++ = '"';
    const char16_t* it = value.utf16();
    const char16_t* const end = it + value.size();
    const auto escape = [&cursor](char16_t unit) {
        *cursor++ = '\\';
        *cursor++ = 'u';
        *cursor++ = HexDigit(unit >> 12 & 0xF);
        *cursor++ = HexDigit(unit >> 8 & 0xF);
        *cursor++ = HexDigit(unit >> 4 & 0xF);
        *cursor++ = HexDigit(unit & 0xF);
    };
    while (it != end) {
        const char16_t unit = *it++;
        if (unit < 0x80) {
            if (unit >= 0x20 && unit != u'"' && unit != u'\\') {
                *cursor++ = static_cast<char>(unit);
                continue;
            }
            char shortForm = 0;
            switch (unit) {
            case u'"': shortForm = '"'; break;
            case u'\\': shortForm = '\\'; break;
            case u'\b': shortForm = 'b'; break;
            case u'\f': shortForm = 'f'; break;
            case u'\n': shortForm = 'n'; break;
            case u'\r': shortForm = 'r'; break;
            case u'\t': shortForm = 't'; break;
            default: break;
            }
            if (shortForm) {
                *cursor++ = '\\';
                *cursor++ = shortForm;
            } else {
                escape(unit);
            }
        } else if (unit < 0x800) {
            *cursor++ = static_cast<char>(0xC0 | unit >> 6);
            *cursor++ = static_cast<char>(0x80 | (unit & 0x3F));
        } else if (unit < 0xD800 || unit > 0xDFFF) {
            *cursor++ = static_cast<char>(0xE0 | unit >> 12);
            *cursor++ = static_cast<char>(0x80 | (unit >> 6 & 0x3F));
            *cursor++ = static_cast<char>(0x80 | (unit & 0x3F));
        } else if (unit <= 0xDBFF && it != end && *it >= 0xDC00 && *it <= 0xDFFF) {
            // For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            const char32_t point = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (*it++ - 0xDC00);
            *cursor++ = static_cast<char>(0xF0 | point >> 18);
            *cursor++ = static_cast<char>(0x80 | (point >> 12 & 0x3F));
            *cursor++ = static_cast<char>(0x80 | (point >> 6 & 0x3F));
            *cursor++ = static_cast<char>(0x80 | (point & 0x3F));
        } else {
            escape(unit);  // a surrogate without its pair has no UTF-8 form
        }
    }
    *cursor++ = '"';
    out.truncate(cursor - out.constData());
}

void JsonLine::AddString(const char* key, QStringView value)
{
    QByteArray text;
    AppendString(text, value);
    m_members.emplace_back(key, std::move(text));
}

void JsonLine::AddNumber(const char* key, qint64 value)
{
    m_members.emplace_back(key, QByteArray::number(value));
}

void JsonLine::AddStringArray(const char* key, const QStringList& values)
{
    QByteArray text = "[";
    for (const QString& value : values) {
        // text starts as "[", so the same comma rule applies as in Line.
        if (text.size() > 1) text += ',';
        AppendString(text, value);
    }
    text += ']';
    m_members.emplace_back(key, std::move(text));
}

void JsonLine::AddJson(const char* key, QByteArray json)
{
    // Stored as given; Line writes it unchanged, so it must already be valid compact JSON.
    m_members.emplace_back(key, std::move(json));
}
