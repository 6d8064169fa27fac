#pragma once
// RAR archives written byte by byte for the CBR tests: no free tool writes RAR, and libarchive
// only reads it. The smallest archive of the RAR 5 layout, every file stored (not compressed):
//
//   the signature "Rar!\x1A\x07\x01\x00";
//   blocks, each: CRC32 of the rest of the header (u32, little-endian), the header's size from
//     the type on (a vint: 7 bits a byte, low bits first, high bit set on all but the last byte),
//     the type, the header flags (0x0002: a data area follows, its size next as a vint), the
//     type's fields, then the data area;
//   a main archive header (type 1, archive flags 0);
//   per file a file header (type 2): file flags 0x0004 (a data CRC32 is given), unpacked size,
//     attributes (a Unix mode: 0100644), the data's CRC32 (u32), compression information 0 (stored), host OS 1 (Unix),
//     name length and the UTF-8 name; its data area is the file's bytes;
//   an end of archive header (type 5, flags 0).

#include <QByteArray>
#include <utility>
#include <vector>

namespace rartest {

QByteArray Rar5(const std::vector<std::pair<QByteArray, QByteArray>>& files);

}  // namespace rartest
