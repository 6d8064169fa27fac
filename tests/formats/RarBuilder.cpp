/*
 * Writes a RAR 5 archive in memory: the 8-byte signature, a main header, one file header per name
 * and data pair with that data written as it is right after it, and an end header. Block gives
 * every header its size prefix and CRC32.
 */
#include "RarBuilder.h"

#include <zlib.h>

namespace rartest {

namespace {

// Encodes little-endian base-128: seven bits per byte, low bits first, with the high bit set while
// more bytes follow. 300 gives 0xAC 0x02, and 0 still gives one byte.
QByteArray Vint(quint64 value)
{
    QByteArray bytes;
    do {
        char byte = static_cast<char>(value & 0x7F);
        value >>= 7;
        if (value) byte = static_cast<char>(byte | 0x80);
        bytes += byte;
    } while (value);
    return bytes;
}

QByteArray Le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

quint32 Crc(const QByteArray& bytes)
{
    return static_cast<quint32>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), static_cast<uInt>(bytes.size())));
}

// A block of the type with the fields; data, when given, is its data area.
QByteArray Block(quint64 type, const QByteArray& fields, const QByteArray* data = nullptr)
{
    QByteArray header = Vint(type) + Vint(data ? 0x0002 : 0);
    if (data) header += Vint(static_cast<quint64>(data->size()));
    header += fields;
    const QByteArray sized = Vint(static_cast<quint64>(header.size())) + header;
    // The CRC32 covers the size field and the header but not the data area. Flag 0x0002 is what
    // announces the data-size field.
    return Le32(Crc(sized)) + sized + (data ? *data : QByteArray());
}

}  // namespace

QByteArray Rar5(const std::vector<std::pair<QByteArray, QByteArray>>& files)
{
    QByteArray archive("Rar!\x1A\x07\x01\x00", 8);
    archive += Block(1, Vint(0));
    for (const auto& [name, data] : files) {
        const QByteArray fields = Vint(0x0004) + Vint(static_cast<quint64>(data.size())) + Vint(0100644) +
            Le32(Crc(data)) + Vint(0) + Vint(1) + Vint(static_cast<quint64>(name.size())) + name;
        archive += Block(2, fields, &data);
    }
    archive += Block(5, Vint(0));
    return archive;
}

}  // namespace rartest
