#include "epub/ZipQuickRead.h"

#include "base/Utf8Sequence.h"

#include <QBuffer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

// Every rule below is at least as strict as libzip (as of 1.7) for the same bytes, or declines.
// Declining is always safe, since libzip then decides; so wherever libzip's handling is subtle
// (Zip64, several end records, names it re-encodes or replaces, encryption) this reader declines
// rather than follow it.

namespace {

constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kDirectoryEntrySize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
// libzip looks for the end record in the last 64 KiB (the longest archive comment), plus the
// record and the Zip64 locator before it. This reader reads at least that much, so that it sees
// every candidate libzip could weigh.
constexpr std::size_t kTailSize = 65536 + kEndRecordSize + 20;

// General purpose flags.
constexpr std::uint16_t kEncrypted = 1 << 0;
constexpr std::uint16_t kDataDescriptor = 1 << 3;
constexpr std::uint16_t kStrongEncryption = 1 << 6;
constexpr std::uint16_t kUtf8Names = 1 << 11;
constexpr std::uint16_t kMaskedHeaders = 1 << 13;

constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kWinZipAes = 99;

// Extra fields that change how libzip reads an entry: Zip64 sizes, and Info-ZIP's UTF-8 name and
// comment, which replace the stored ones.
constexpr std::uint16_t kZip64Field = 0x0001;
constexpr std::uint16_t kUnicodeNameField = 0x7075;
constexpr std::uint16_t kUnicodeCommentField = 0x6375;

std::uint16_t Le16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>(u[0] | (u[1] << 8));
}

std::uint32_t Le32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint32_t>(u[0]) | (static_cast<std::uint32_t>(u[1]) << 8) |
        (static_cast<std::uint32_t>(u[2]) << 16) | (static_cast<std::uint32_t>(u[3]) << 24);
}

bool HasMagic(const char* p, char third, char fourth)
{
    return p[0] == 'P' && p[1] == 'K' && p[2] == third && p[3] == fourth;
}

bool IsAscii(const char* text, std::size_t length)
{
    return std::all_of(text, text + length, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// How a name or comment reads to libzip. Printable ASCII is taken as it stands; libzip takes
// other text as UTF-8 where it looks so and as CP437 otherwise (where control characters stand for
// symbols), so such a name never equals an ASCII path.
enum class Text { Printable, Utf8, Other };

Text Classify(const char* text, std::size_t length)
{
    const auto* u = reinterpret_cast<const unsigned char*>(text);
    Text kind = Text::Printable;
    for (std::size_t i = 0; i < length;) {
        const unsigned char c = u[i];
        if (c >= 0x20 && c < 0x7F) {
            ++i;
            continue;
        }
        if (c < 0x80) return Text::Other;  // a control character
        const Utf8Sequence sequence = DecodeUtf8(u + i, length - i);
        if (sequence.length == 0) return Text::Other;
        kind = Text::Utf8;
        i += sequence.length;
    }
    return kind;
}

// Reads size bytes at offset whole; false on any error or an early end of file.
bool ReadAt(int descriptor, char* out, std::size_t size, std::uint64_t offset)
{
    while (size > 0) {
        const ssize_t got = ::pread(descriptor, out, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        size -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

// Whether the extra fields tile their block exactly, none of them one that changes the entry.
bool PlainExtraFields(const char* fields, std::size_t length)
{
    while (length > 0) {
        if (length < 4) return false;
        const std::uint16_t id = Le16(fields);
        const std::size_t size = Le16(fields + 2);
        if (size > length - 4) return false;
        if (id == kZip64Field || id == kUnicodeNameField || id == kUnicodeCommentField) return false;
        fields += 4 + size;
        length -= 4 + size;
    }
    return true;
}

struct InflateStream {
    z_stream stream{};
    bool ready = false;
    InflateStream() { ready = inflateInit2(&stream, -MAX_WBITS) == Z_OK; }
    ~InflateStream()
    {
        if (ready) inflateEnd(&stream);
    }
};

}  // namespace

ZipQuickReader::ZipQuickReader(int descriptor, std::int64_t maxEntrySize)
    : m_descriptor(descriptor),
      m_maxEntrySize(maxEntrySize)
{}

ZipQuickReader::~ZipQuickReader() = default;

ZipQuickReader::Outcome ZipQuickReader::Extract(const QByteArray& entryPath, QBuffer& stream)
{
    // A stored name that is not printable ASCII is decoded (as UTF-8 or CP437) before it is
    // compared; this reader only compares bytes, and an ASCII path can match only a printable name.
    // Asked first, so that a path libzip must look for costs no read here.
    if (!IsAscii(entryPath.constData(), static_cast<std::size_t>(entryPath.size()))) return Outcome::Declined;
    if (m_state == State::Unread) m_state = ReadDirectory() ? State::Usable : State::Declined;
    if (m_state == State::Declined) return Outcome::Declined;

    const std::size_t length = static_cast<std::size_t>(entryPath.size());
    for (const Entry& entry : m_entries) {
        if (!entry.printable || entry.nameLength != length) continue;
        bool same = true;
        for (std::size_t i = 0; i < length && same; ++i)
            same = (entry.name[i] == '/' ? '\\' : entry.name[i]) == entryPath[static_cast<qsizetype>(i)];
        if (same) return Copy(entry, stream);
    }
    return Outcome::Unreadable;
}

bool ZipQuickReader::ReadDirectory()
{
    struct stat status;
    if (::fstat(m_descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return false;
    if (status.st_size < static_cast<off_t>(kEndRecordSize)) return false;
    m_fileSize = static_cast<std::uint64_t>(status.st_size);
    m_tailSize = static_cast<std::size_t>(std::min<std::uint64_t>(m_fileSize, kTailSize));
    m_tailOffset = m_fileSize - m_tailSize;
    m_tail.reset(new char[m_tailSize]);
    if (!ReadAt(m_descriptor, m_tail.get(), m_tailSize, m_tailOffset)) return false;

    std::uint32_t directoryOffset = 0;
    std::uint32_t directorySize = 0;
    std::uint16_t count = 0;
    if (!ReadEndRecord(directoryOffset, directorySize, count)) return false;

    m_directoryOffset = directoryOffset;
    const char* directory = nullptr;
    if (directoryOffset >= m_tailOffset) {
        directory = m_tail.get() + (directoryOffset - m_tailOffset);
    } else {
        m_directory.reset(new char[directorySize]);
        if (!ReadAt(m_descriptor, m_directory.get(), directorySize, directoryOffset)) return false;
        directory = m_directory.get();
    }
    return ReadEntries(directory, directorySize, count);
}

bool ZipQuickReader::ReadEndRecord(std::uint32_t& directoryOffset, std::uint32_t& directorySize, std::uint16_t& count)
{
    // libzip weighs every record signature in the tail, and where several read it picks one by
    // its own measure: only an archive with a single signature there is taken. Searching for the
    // rarest byte of the signature keeps the scan quick.
    const char* tail = m_tail.get();
    const char* record = nullptr;
    for (const char* at = tail; at < tail + m_tailSize;) {
        const auto* found = static_cast<const char*>(
            std::memchr(at, '\x06', static_cast<std::size_t>(tail + m_tailSize - at)));
        if (!found) break;
        if (found - tail >= 3 && HasMagic(found - 3, '\x05', '\x06')) {
            if (record) return false;
            record = found - 3;
        }
        at = found + 1;
    }
    if (!record) return false;
    const std::size_t recordAt = static_cast<std::size_t>(record - tail);
    if (m_tailSize - recordAt < kEndRecordSize) return false;

    const std::uint16_t disk = Le16(record + 4);
    const std::uint16_t directoryDisk = Le16(record + 6);
    const std::uint16_t countOnDisk = Le16(record + 8);
    count = Le16(record + 10);
    directorySize = Le32(record + 12);
    directoryOffset = Le32(record + 16);
    const std::uint16_t commentLength = Le16(record + 20);
    if (disk != 0 || directoryDisk != 0 || countOnDisk != count) return false;
    // Values at their maximum stand for Zip64 ones.
    if (count == 0 || count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) return false;
    // The comment runs exactly to the end of the file, and the directory exactly up to the record.
    if (commentLength != m_tailSize - recordAt - kEndRecordSize) return false;
    const std::uint64_t recordOffset = m_tailOffset + recordAt;
    if (static_cast<std::uint64_t>(directoryOffset) + directorySize != recordOffset) return false;
    // A Zip64 locator just before the record.
    if (recordAt >= 20 && HasMagic(record - 20, '\x06', '\x07')) return false;
    return directorySize >= static_cast<std::uint64_t>(count) * kDirectoryEntrySize;
}

bool ZipQuickReader::ReadEntries(const char* directory, std::uint32_t size, std::uint16_t count)
{
    m_entries.clear();
    m_entries.reserve(count);
    const char* at = directory;
    std::size_t left = size;
    for (std::uint16_t i = 0; i < count; ++i) {
        if (left < kDirectoryEntrySize || !HasMagic(at, '\x01', '\x02')) return false;
        Entry entry;
        entry.flags = Le16(at + 8);
        entry.method = Le16(at + 10);
        entry.crc = Le32(at + 16);
        entry.compressedSize = Le32(at + 20);
        entry.size = Le32(at + 24);
        entry.nameLength = Le16(at + 28);
        entry.extraLength = Le16(at + 30);
        const std::size_t extraLength = entry.extraLength;
        const std::size_t commentLength = Le16(at + 32);
        const std::uint16_t disk = Le16(at + 34);
        entry.localOffset = Le32(at + 42);
        const std::size_t entrySize = kDirectoryEntrySize + entry.nameLength + extraLength + commentLength;
        if (entrySize > left) return false;
        if (disk != 0 || entry.compressedSize == 0xFFFFFFFF || entry.size == 0xFFFFFFFF ||
            entry.localOffset == 0xFFFFFFFF)
            return false;
        // libzip reads WinZip AES details while opening, and may refuse the archive for them.
        if (entry.method == kWinZipAes) return false;

        entry.name = at + kDirectoryEntrySize;
        // An empty name is an oddity of its own; libzip turns a NUL in one into a space.
        if (entry.nameLength == 0 || std::memchr(entry.name, '\0', entry.nameLength)) return false;
        const Text name = Classify(entry.name, entry.nameLength);
        entry.printable = name == Text::Printable;
        const char* comment = entry.name + entry.nameLength + extraLength;
        if (entry.flags & kUtf8Names) {
            // libzip refuses the whole archive when a name or comment flagged UTF-8 does not look so;
            // only text that is UTF-8 by the strictest reading is taken.
            if (name == Text::Other || Classify(comment, commentLength) == Text::Other) return false;
        }
        // A byte-order mark might be dropped when the name is decoded; control characters are
        // decoded as symbols, or make libzip refuse the name.
        if (!entry.printable) {
            if (std::any_of(entry.name, entry.name + entry.nameLength,
                            [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
                return false;
            if (entry.nameLength >= 3 && std::memcmp(entry.name, "\xEF\xBB\xBF", 3) == 0) return false;
        }
        if (!PlainExtraFields(entry.name + entry.nameLength, extraLength)) return false;
        // Every entry's header and data lie before the central directory.
        if (static_cast<std::uint64_t>(entry.localOffset) + kLocalHeaderSize + entry.compressedSize > m_directoryOffset)
            return false;

        m_entries.push_back(entry);
        at += entrySize;
        left -= entrySize;
    }
    return left == 0;
}

ZipQuickReader::Outcome ZipQuickReader::Copy(const Entry& entry, QBuffer& stream)
{
    if (entry.flags & (kEncrypted | kStrongEncryption | kMaskedHeaders)) return Outcome::Declined;
    if (entry.method != kStored && entry.method != kDeflated) return Outcome::Declined;
    // libzip's size is the directory's; one over the cap is refused before anything is read.
    if (static_cast<std::int64_t>(entry.size) > m_maxEntrySize) return Outcome::Unreadable;
    if (entry.method == kStored && entry.compressedSize != entry.size) return Outcome::Declined;
    if (entry.method == kDeflated && entry.compressedSize == 0) return Outcome::Declined;

    // The header, and with it (when small) the name, extra fields and data that follow.
    const std::size_t ahead = kLocalHeaderSize + entry.nameLength + entry.extraLength + entry.compressedSize + 16;
    const char* header = Bytes(entry.localOffset, kLocalHeaderSize, ahead);
    if (!header || !HasMagic(header, '\x03', '\x04')) return Outcome::Declined;
    const std::uint64_t dataOffset = std::uint64_t{entry.localOffset} + kLocalHeaderSize + Le16(header + 26) +
        Le16(header + 28);
    const std::uint64_t dataEnd = dataOffset + entry.compressedSize;
    if (dataEnd > m_directoryOffset) return Outcome::Declined;
    if ((entry.flags & kDataDescriptor) && !DescriptorAgrees(entry, dataEnd)) return Outcome::Declined;

    QByteArray& buffer = stream.buffer();
    const qint64 position = stream.pos();
    const qsizetype size = static_cast<qsizetype>(entry.size);
    if (position == buffer.size()) {
        // Decoded straight into the stream's buffer, which is cut back should the entry fail.
        buffer.resize(static_cast<qsizetype>(position) + size);
        if (!Decode(entry, dataOffset, buffer.data() + position)) {
            buffer.resize(static_cast<qsizetype>(position));
            return Outcome::Declined;
        }
        stream.seek(position + size);
        return Outcome::Read;
    }
    QByteArray decoded(size, Qt::Uninitialized);
    if (!Decode(entry, dataOffset, decoded.data())) return Outcome::Declined;
    if (stream.write(decoded) != size) return Outcome::Declined;
    return Outcome::Read;
}

bool ZipQuickReader::Decode(const Entry& entry, std::uint64_t dataOffset, char* out)
{
    if (entry.method == kStored) {
        if (const char* data = entry.size <= kChunk ? Bytes(dataOffset, entry.size) : nullptr)
            std::memcpy(out, data, entry.size);
        else if (!ReadAt(m_descriptor, out, entry.size, dataOffset))
            return false;
    } else if (!Inflate(entry, dataOffset, out)) {
        return false;
    }
    return crc32_z(0, reinterpret_cast<const Bytef*>(out), entry.size) == entry.crc;
}

bool ZipQuickReader::Inflate(const Entry& entry, std::uint64_t dataOffset, char* out)
{
    InflateStream inflater;
    if (!inflater.ready) return false;
    z_stream& z = inflater.stream;
    // A valid pointer even for an empty entry, as zlib asks.
    char none = 0;
    z.next_out = reinterpret_cast<Bytef*>(entry.size ? out : &none);
    z.avail_out = entry.size;

    const std::uint64_t tailEnd = m_tailOffset + m_tailSize;
    std::uint64_t offset = dataOffset;
    std::uint64_t left = entry.compressedSize;
    int result = Z_OK;
    while (left > 0) {
        // All at once when the data is in the tail already, otherwise a chunk at a time.
        const bool inTail = offset >= m_tailOffset && offset + left <= tailEnd;
        const std::size_t piece = inTail ? static_cast<std::size_t>(left)
                                         : static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk));
        const char* input = Bytes(offset, piece, piece);
        if (!input) return false;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input));
        z.avail_in = static_cast<uInt>(piece);
        // With the last of the input, Z_FINISH: the whole output is at hand, so zlib need not
        // keep a window of its own (allocated, and filled with a copy of the output).
        result = inflate(&z, piece == left ? Z_FINISH : Z_NO_FLUSH);
        // The stream must end exactly with the data, having given exactly the size declared.
        if (result == Z_STREAM_END) {
            if (z.avail_in != 0 || left != piece) return false;
        } else if (result != Z_OK && result != Z_BUF_ERROR) {
            return false;
        } else if (z.avail_in != 0) {
            return false;  // output full before the input was used: the entry is larger than declared
        }
        offset += piece;
        left -= piece;
    }
    return result == Z_STREAM_END && z.total_out == entry.size;
}

bool ZipQuickReader::DescriptorAgrees(const Entry& entry, std::uint64_t descriptorOffset)
{
    // The descriptor after the data repeats the CRC and sizes, with or without a signature.
    const char* descriptor = nullptr;
    if (descriptorOffset + 16 <= m_directoryOffset && (descriptor = Bytes(descriptorOffset, 16)) &&
        HasMagic(descriptor, '\x07', '\x08'))
        descriptor += 4;
    else if (descriptorOffset + 12 > m_directoryOffset || !(descriptor = Bytes(descriptorOffset, 12)))
        return false;
    return Le32(descriptor) == entry.crc && Le32(descriptor + 4) == entry.compressedSize &&
        Le32(descriptor + 8) == entry.size;
}

const char* ZipQuickReader::Bytes(std::uint64_t offset, std::size_t size, std::size_t ahead)
{
    if (offset >= m_tailOffset && offset + size <= m_tailOffset + m_tailSize)
        return m_tail.get() + (offset - m_tailOffset);
    if (m_chunk && offset >= m_chunkOffset && offset + size <= m_chunkOffset + m_chunkSize)
        return m_chunk.get() + (offset - m_chunkOffset);
    if (size > kChunk || offset + size > m_fileSize) return nullptr;
    if (!m_chunk) m_chunk.reset(new char[kChunk]);
    // What the caller expects to want next comes in the same read, as far as the file goes.
    const std::size_t wanted = std::min<std::uint64_t>(std::max(size, std::min(ahead, kChunk)), m_fileSize - offset);
    m_chunkSize = 0;
    if (!ReadAt(m_descriptor, m_chunk.get(), wanted, offset)) return nullptr;
    m_chunkOffset = offset;
    m_chunkSize = wanted;
    return m_chunk.get();
}
