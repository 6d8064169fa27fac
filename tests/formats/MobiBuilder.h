#pragma once
// Mobipocket and KF8 books written byte by byte: libmobi can rewrite a book it has loaded but not
// make one from nothing. The layout is the smallest one libmobi loads:
//
//   PalmDB header, 78 bytes, big-endian: name[32], attributes, version (u16 each), three times and
//     a modification number, app-info and sort-info offsets (u32 each), type "BOOK", creator
//     "MOBI", unique id seed, next list (u32 each), record count (u16).
//   Record list: per record its offset (u32), attributes (u8) and a three-byte id; 2 zero bytes.
//   Record 0: the PalmDOC header (16 bytes: compression 1 = none, text length, text record count,
//     record size 4096, encryption 0), then the MOBI header ("MOBI", its length counted from the
//     magic: 232 for a Mobipocket part, 264 for KF8; type 2, text encoding 65001, id, version 6 or 8,
//     unused indices 0xFFFFFFFF, first non-text record, full name offset and length, locale, first
//     image record, EXTH flag 0x40 at 128...), then the EXTH block ("EXTH", its length, record count,
//     records of tag, length including the 8 header bytes, and data; padded to 4 bytes), then the
//     full name.
//   Record 1: the text, uncompressed. Then the image records, if any.
//
// A hybrid book has the Mobipocket part first, whose EXTH 121 gives the index of the KF8 part's
// record 0; the record before that one holds "BOUNDARY".

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

namespace mobitest {

struct Part {
    int version = 6;  // 6: a Mobipocket part; 8: a KF8 part
    QByteArray fullName = "Full Name";
    std::uint32_t locale = 9;                                // 9: English
    std::vector<std::pair<std::uint32_t, QByteArray>> exth;  // tag and value, in order
    std::vector<QByteArray> images;                          // the part's resource records, the first being image 0
};

// A number as an EXTH value holds it: four bytes, big-endian.
QByteArray Number(std::uint32_t value);

// A book of one part.
QByteArray Book(const Part& part);
// A hybrid book: the Mobipocket part, then the KF8 part after a boundary record.
QByteArray HybridBook(const Part& mobipocket, const Part& kf8);

}  // namespace mobitest
