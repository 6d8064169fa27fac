#pragma once
// One UTF-8 sequence, decoded strictly: the readers of names and documents must agree byte for byte
// on what is UTF-8 and what is not, so they share this one decoder.

#include <cstddef>

struct Utf8Sequence {
    std::size_t length;  // bytes taken; 0 when the bytes are not a valid sequence
    char32_t point;      // the code point, when length > 0
};

// Decodes the sequence at text, of which left bytes (at least one) may be read. Not valid: a stray
// continuation byte, a lead byte that can only start an overlong form or a code point past
// U+10FFFF, a truncated sequence, an overlong form, a surrogate.
inline Utf8Sequence DecodeUtf8(const unsigned char* text, std::size_t left)
{
    const unsigned char lead = text[0];
    if (lead < 0x80) return {1, lead};
    std::size_t length;
    char32_t point;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07;
    } else {
        return {0, 0};
    }
    if (left < length) return {0, 0};
    for (std::size_t i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80) return {0, 0};
        point = point << 6 | (text[i] & 0x3F);
    }
    if (length == 3 && (point < 0x800 || (point >= 0xD800 && point <= 0xDFFF))) return {0, 0};
    if (length == 4 && (point < 0x10000 || point > 0x10FFFF)) return {0, 0};
    return {length, point};
}
