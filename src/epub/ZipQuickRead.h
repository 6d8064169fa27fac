#pragma once
// A quick reader for the entries of plain ZIP archives, beside libzip.
//
// Opening a book reads three small entries of its archive. libzip, to give them, reads and decodes
// the whole central directory (every entry's name, time stamp and extra fields, each allocated
// apart) and moves the file position back and forth. Most books are plain archives: one
// end-of-central-directory record, entries stored or deflated, ASCII names, no encryption, no
// Zip64. For such an archive this reader finds the entry with a few positioned reads and inflates it
// itself, giving exactly the bytes libzip would give. Anything it is not sure of (a damaged or
// unusual archive, a read error, a failed check) it declines, and the caller then asks libzip, so
// every outcome stays libzip's.

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <vector>

class QBuffer;

class ZipQuickReader {
public:
    enum class Outcome {
        Read,        // the entry's bytes were written to the stream
        Unreadable,  // libzip too would give nothing: no entry has that path, or it is over the cap
        Declined,    // not sure: ask libzip, for this entry and the rest of the archive
    };

    // descriptor: the archive, open for reading; not owned, and its file position is never used.
    // maxEntrySize: the largest entry given, as an uncompressed size.
    ZipQuickReader(int descriptor, std::int64_t maxEntrySize);
    ~ZipQuickReader();
    ZipQuickReader(const ZipQuickReader&) = delete;
    ZipQuickReader& operator=(const ZipQuickReader&) = delete;

    // Writes the first entry whose stored name, with every "/" taken as "\", is entryPath (UTF-8)
    // into stream from its position, leaving the position after the bytes written. On Unreadable
    // and Declined the stream is as it was.
    Outcome Extract(const QByteArray& entryPath, QBuffer& stream);

private:
    struct Entry {
        const char* name;
        std::uint16_t nameLength;
        std::uint16_t extraLength;
        std::uint16_t flags;
        std::uint16_t method;
        bool printable;  // printable ASCII, compared as it stands
        std::uint32_t crc;
        std::uint32_t compressedSize;
        std::uint32_t size;
        std::uint32_t localOffset;
    };

    bool ReadDirectory();
    bool ReadEndRecord(std::uint32_t& directoryOffset, std::uint32_t& directorySize, std::uint16_t& count);
    bool ReadEntries(const char* directory, std::uint32_t size, std::uint16_t count);
    Outcome Copy(const Entry& entry, QBuffer& stream);
    bool Decode(const Entry& entry, std::uint64_t dataOffset, char* out);
    bool Inflate(const Entry& entry, std::uint64_t dataOffset, char* out);
    bool DescriptorAgrees(const Entry& entry, std::uint64_t descriptorOffset);
    // The size bytes at offset, from the tail or the chunk already read, or else read into the
    // chunk (size at most kChunk) with up to ahead bytes in all; nullptr when they cannot be read.
    const char* Bytes(std::uint64_t offset, std::size_t size, std::size_t ahead = 0);

    static constexpr std::size_t kChunk = 64 * 1024;

    int m_descriptor;
    std::int64_t m_maxEntrySize;
    enum class State { Unread, Usable, Declined } m_state = State::Unread;
    std::uint64_t m_fileSize = 0;
    std::uint64_t m_tailOffset = 0;  // where the tail read starts in the file
    std::size_t m_tailSize = 0;
    std::unique_ptr<char[]> m_tail;
    std::unique_ptr<char[]> m_directory;  // the central directory, when it starts before the tail
    std::uint64_t m_directoryOffset = 0;  // where the local headers and data must end
    std::vector<Entry> m_entries;
    std::unique_ptr<char[]> m_chunk;
    std::uint64_t m_chunkOffset = 0;
    std::size_t m_chunkSize = 0;
};
