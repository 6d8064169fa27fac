#pragma once
// Archives built byte by byte, for the oddities libzip will not write, and the outcomes of reading
// one entry with the quick reader, with libzip alone, and with the reader Open uses.

#include "epub/TEpuB.h"
#include "epub/ZipQuickRead.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace ziptest {

inline QByteArray Le16(std::uint32_t value)
{
    QByteArray bytes(2, '\0');
    bytes[0] = static_cast<char>(value & 0xFF);
    bytes[1] = static_cast<char>((value >> 8) & 0xFF);
    return bytes;
}

inline QByteArray Le32(std::uint32_t value)
{
    return Le16(value & 0xFFFF) + Le16(value >> 16);
}

inline std::uint32_t Crc(const QByteArray& data)
{
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.constData()), static_cast<uInt>(data.size())));
}

// Raw deflate data, as a ZIP entry holds it.
inline QByteArray RawDeflate(const QByteArray& data)
{
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    QByteArray out(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(data.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(static_cast<qsizetype>(z.total_out));
    deflateEnd(&z);
    return out;
}

// One entry of a byte-built archive. Unset values are the true ones.
struct RawEntry {
    QByteArray name;
    QByteArray content;        // uncompressed
    std::uint16_t method = 0;  // 0 stored, 8 deflated; others are stored as given
    std::uint16_t flags = 0;
    QByteArray centralExtra;
    QByteArray localExtra;
    QByteArray comment;
    std::optional<std::uint32_t> crc;
    std::optional<std::uint32_t> size;            // uncompressed, in both headers
    std::optional<std::uint32_t> compressedSize;  // in both headers
    std::optional<QByteArray> data;               // the bytes written as the entry's data
    QByteArray descriptor;                        // written after the data
    QByteArray localName;                         // the local header's name, when it differs
    std::uint16_t disk = 0;
    QByteArray localMagic = "PK\x03\x04";
};

struct RawArchive {
    std::vector<RawEntry> entries;
    QByteArray prefix;           // before the first entry
    QByteArray beforeDirectory;  // between the last entry's data and the central directory
    QByteArray beforeEnd;        // between the central directory and the end record
    QByteArray comment;          // the archive comment
    std::optional<std::uint16_t> commentLength;
    QByteArray afterEnd;  // after the comment
    std::optional<std::uint16_t> countOnDisk;
    std::optional<std::uint16_t> count;
    std::optional<std::uint32_t> directorySize;
    std::optional<std::uint32_t> directoryOffset;
    std::uint16_t disk = 0;

    QByteArray Bytes() const
    {
        QByteArray out = prefix;
        QByteArray directory;
        for (const RawEntry& e : entries) {
            const QByteArray data = e.data ? *e.data : e.method == 8 ? RawDeflate(e.content) : e.content;
            const std::uint32_t crc = e.crc.value_or(Crc(e.content));
            const std::uint32_t size = e.size.value_or(static_cast<std::uint32_t>(e.content.size()));
            const std::uint32_t compressed = e.compressedSize.value_or(static_cast<std::uint32_t>(data.size()));
            const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
            const QByteArray localName = e.localName.isEmpty() ? e.name : e.localName;
            out += e.localMagic + Le16(20) + Le16(e.flags) + Le16(e.method) + Le32(0) + Le32(crc) + Le32(compressed) +
                Le32(size) + Le16(static_cast<std::uint32_t>(localName.size())) +
                Le16(static_cast<std::uint32_t>(e.localExtra.size())) + localName + e.localExtra + data + e.descriptor;
            directory += QByteArray("PK\x01\x02") + Le16(20) + Le16(20) + Le16(e.flags) + Le16(e.method) + Le32(0) +
                Le32(crc) + Le32(compressed) + Le32(size) + Le16(static_cast<std::uint32_t>(e.name.size())) +
                Le16(static_cast<std::uint32_t>(e.centralExtra.size())) +
                Le16(static_cast<std::uint32_t>(e.comment.size())) + Le16(e.disk) + Le16(0) + Le32(0) + Le32(offset) +
                e.name + e.centralExtra + e.comment;
        }
        out += beforeDirectory;
        const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
        out += directory + beforeEnd;
        const std::uint16_t n = static_cast<std::uint16_t>(entries.size());
        out += QByteArray("PK\x05\x06") + Le16(disk) + Le16(disk) + Le16(countOnDisk.value_or(count.value_or(n))) +
            Le16(count.value_or(n)) + Le32(directorySize.value_or(static_cast<std::uint32_t>(directory.size()))) +
            Le32(directoryOffset.value_or(offset)) +
            Le16(commentLength.value_or(static_cast<std::uint16_t>(comment.size()))) + comment + afterEnd;
        return out;
    }
};

inline void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// All that an extraction shows: whether it succeeded, the stream's bytes and its position.
struct Extracted {
    bool ok = false;
    QByteArray data;
    qint64 position = -1;
    bool operator==(const Extracted&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Extracted& e)
{
    return out << (e.ok ? "read " : "failed ") << e.data.size() << " bytes at " << e.position << ": "
               << e.data.left(60).toHex().constData();
}

inline Extracted Extract(const QString& archive, const QString& entryPath, TEpuB::ZipReading reading,
                         const QByteArray& initial = {})
{
    QByteArray bytes = initial;
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadWrite);
    stream.seek(bytes.size());
    Extracted result;
    result.ok = TEpuB::ExtractEntry(archive, entryPath, stream, reading);
    result.position = stream.pos();
    result.data = bytes;
    return result;
}

// What the quick reader alone answers, and what it wrote.
struct QuickAnswer {
    ZipQuickReader::Outcome outcome = ZipQuickReader::Outcome::Declined;
    QByteArray data;
    qint64 position = -1;
};

inline QuickAnswer AskQuick(const QString& archive, const QByteArray& entryPath, const QByteArray& initial = {})
{
    const int descriptor = ::open(QFile::encodeName(archive).constData(), O_RDONLY | O_CLOEXEC);
    QuickAnswer answer;
    QByteArray bytes = initial;
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadWrite);
    stream.seek(bytes.size());
    {
        ZipQuickReader reader(descriptor, TEpuB::kMaxEntrySize);
        answer.outcome = reader.Extract(entryPath, stream);
    }
    answer.position = stream.pos();
    answer.data = bytes;
    if (descriptor >= 0) ::close(descriptor);
    return answer;
}

inline const char* Name(ZipQuickReader::Outcome outcome)
{
    switch (outcome) {
    case ZipQuickReader::Outcome::Read: return "read";
    case ZipQuickReader::Outcome::Unreadable: return "unreadable";
    case ZipQuickReader::Outcome::Declined: return "declined";
    }
    return "?";
}

}  // namespace ziptest
