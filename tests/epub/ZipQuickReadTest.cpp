// The quick ZIP reader: what it takes it reads exactly as libzip does; what it declines, libzip
// reads, so that every extraction ends as with libzip alone.

#include "EpubTestSupport.h"
#include "ZipTestSupport.h"
#include "epub/TEpuB.h"
#include "epub/ZipQuickRead.h"

#include <QDir>
#include <QRandomGenerator>
#include <functional>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

using epubtest::TempFolder;
using fixtures::Method;
using ziptest::Extract;
using ziptest::Extracted;
using ziptest::RawArchive;
using ziptest::RawEntry;
using Outcome = ZipQuickReader::Outcome;
using Reading = TEpuB::ZipReading;

namespace {

QByteArray Noise(qsizetype size, quint32 seed)
{
    // The fixed seed gives the same bytes on every run. Random bytes barely compress, so deflating
    // them leaves roughly the size asked for.
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    // bounded(256) yields 0 to 255, so every byte value can occur.
    for (char& c : bytes) c = static_cast<char>(random.bounded(256));
    return bytes;
}

QByteArray Text(int lines)
{
    QByteArray text;
    // Each line differs only in its number, so the text is highly repetitive and deflates well.
    for (int i = 0; i < lines; ++i) text += "<p>line " + QByteArray::number(i) + " of a chapter</p>\n";
    return text;
}

RawArchive Archive(const std::vector<RawEntry>& entries, const std::function<void(RawArchive&)>& more = {})
{
    RawArchive archive;
    archive.entries = entries;
    // The optional callback runs after the entries are set. It can therefore change an entry or
    // archive-wide fields such as the comment or prefix.
    if (more) more(archive);
    return archive;
}

// Checks that the quick reader alone answers expected for each path, with libzip's bytes, and that
// the reader Open uses ends as libzip does.
void ExpectTaken(const QString& archive, const std::vector<QByteArray>& paths, Outcome expected = Outcome::Read)
{
    // For each path, a libzip-only extraction into a stream that already holds "kept:" is the
    // reference. The quick reader is then asked on its own about the same stream contents.
    for (const QByteArray& path : paths) {
        const Extracted libzip = Extract(archive, QString::fromUtf8(path), Reading::LibzipOnly, "kept:");
        const ziptest::QuickAnswer quick = ziptest::AskQuick(archive, path, "kept:");
        // Outcomes are compared by name, so a failure prints readable words rather than enum
        // values.
        EXPECT_STREQ(ziptest::Name(quick.outcome), ziptest::Name(expected)) << path.constData();
        if (expected == Outcome::Read) {
            EXPECT_TRUE(libzip.ok) << path.constData();
            EXPECT_EQ(quick.data, libzip.data) << path.constData();
            // The quick reader's stream position must end equal to the size of libzip's result,
            // that is, just after the bytes it wrote.
            EXPECT_EQ(quick.position, libzip.data.size()) << path.constData();
        } else {
            // On a miss libzip must fail, and the quick reader must leave the stream holding only
            // the prefix.
            EXPECT_FALSE(libzip.ok) << path.constData();
            EXPECT_EQ(quick.data, "kept:") << path.constData();
        }
        // The reader used when opening books, with the quick reader tried first, must produce an
        // Extracted equal to libzip's own.
        EXPECT_EQ(Extract(archive, QString::fromUtf8(path), Reading::QuickWherePossible, "kept:"), libzip)
            << path.constData();
    }
}

TEST(ZipQuickReadTest, ReadsArchivesWrittenByLibzipAsLibzipDoes)
{
    TempFolder folder;
    const QByteArray chapter = Text(4000);        // deflates to a few kilobytes
    const QByteArray picture = Noise(150000, 1);  // does not deflate: data past any one read
    // Entries are stored with forward slashes, except one stored with a backslash. The lookups
    // below use backslashes, so a backslash in a lookup must find an entry stored with "/".
    const QString archive = folder.Write("book.epub",
                                         {
                                             {"mimetype", "application/epub+zip", Method::Stored},
                                             {"META-INF/container.xml", epubtest::ContainerFor("OEBPS/content.opf")},
                                             {"OEBPS/content.opf", epubtest::Package().Text()},
                                             {"OEBPS\\back.opf", "stored with a backslash", Method::Stored},
                                             {"OEBPS/chapter.xhtml", chapter},
                                             {"OEBPS/picture.jpg", picture},
                                             {"OEBPS/stored.jpg", picture, Method::Stored},
                                             {"\xC3\xA1rv\xC3\xADz.txt", "a UTF-8 name elsewhere"},
                                             {"empty", "", Method::Stored},
                                             {"empty-deflated", ""},
                                             {"OEBPS/toc.ncx", epubtest::Ncx(epubtest::NavPoint("One", "c1.xhtml"))},
                                         });
    // Every listed path is expected as Outcome::Read, with bytes identical to libzip's, including
    // the empty stored and empty deflated entries.
    ExpectTaken(archive,
                {"mimetype", "META-INF\\container.xml", "OEBPS\\content.opf", "OEBPS\\back.opf", "OEBPS\\chapter.xhtml",
                 "OEBPS\\picture.jpg", "OEBPS\\stored.jpg", "empty", "empty-deflated", "OEBPS\\toc.ncx"});
    // Paths that name no entry: libzip gives false, and so may the quick reader.
    ExpectTaken(archive, {"META-INF/container.xml", "oebps\\content.opf", "OEBPS\\content.opf ", "", "mimetyp"},
                Outcome::Unreadable);
}

TEST(ZipQuickReadTest, TakesPlainArchivesOfOtherShapes)
{
    TempFolder folder;
    // Method 8 is the default here, and 0 is used for stored entries, matching the mapping from
    // Method::Stored further down.
    const auto entry = [](const QByteArray& name, const QByteArray& content, std::uint16_t method = 8) {
        RawEntry e;
        e.name = name;
        e.content = content;
        e.method = method;
        return e;
    };
    RawEntry described = entry("described", Text(50));
    // Bit 3 of the flags is set. The descriptor then carries a signature, the CRC, the deflated
    // size and the plain size, each as 32-bit little-endian values.
    described.flags = 1 << 3;
    described.descriptor = QByteArray("PK\x07\x08") + ziptest::Le32(ziptest::Crc(described.content)) +
        ziptest::Le32(static_cast<std::uint32_t>(ziptest::RawDeflate(described.content).size())) +
        ziptest::Le32(static_cast<std::uint32_t>(described.content.size()));
    RawEntry unsigned_ = described;
    unsigned_.name = "described-without-signature";
    // mid(4) drops the 4-byte signature, giving the descriptor form without one.
    unsigned_.descriptor = described.descriptor.mid(4);
    RawEntry cp437 = entry("caf\x82.txt", "a CP437 name elsewhere");
    RawEntry flaggedUtf8 = entry("\xE2\x82\xAC.txt", "a flagged UTF-8 name elsewhere");
    // Bit 11 of the flags marks the name as UTF-8. The name itself is three UTF-8 bytes followed
    // by ".txt".
    flaggedUtf8.flags = 1 << 11;
    RawEntry extra = entry("with-extra", "an entry with a plain extra field", 0);
    // The central extra block is a tag, a length of 5, and five bytes. The local block below uses
    // the same tag with nine bytes, so the two headers differ in size.
    extra.centralExtra = ziptest::Le16(0x5455) + ziptest::Le16(5) + QByteArray(5, '\x01');
    extra.localExtra = ziptest::Le16(0x5455) + ziptest::Le16(9) + QByteArray(9, '\x02');  // longer than the central one
    std::vector<RawEntry> many;
    for (int i = 0; i < 1500; ++i)  // a central directory longer than the tail read at first
        many.push_back(entry("OEBPS/text/a-rather-long-chapter-file-name-" + QByteArray::number(i) + ".xhtml",
                             "chapter " + QByteArray::number(i)));

    struct Case {
        const char* what;
        RawArchive archive;
        std::vector<QByteArray> paths;
    };
    // Each case must read exactly as libzip does. For "dup", libzip's answer is the reference, and
    // "d/x" and "d\\x" coexist so the lookup with a backslash is tested against both.
    const Case cases[] = {
        {"the first of two entries of one name wins",
         Archive({entry("dup", "first"), entry("dup", "second", 0), entry("d/x", "third"), entry("d\\x", "fourth")}),
         {"dup", "d\\x"}},
        {"data descriptors that agree", Archive({described, unsigned_}), {"described", "described-without-signature"}},
        {"names that are not ASCII elsewhere", Archive({cp437, flaggedUtf8, entry("plain", "plain")}), {"plain"}},
        {"plain extra fields", Archive({extra}), {"with-extra"}},
        {"a local name other than the directory's (libzip reads only its length)",
         Archive({entry("x", "x data")}, [](RawArchive& a) { a.entries[0].localName = "a longer local name"; }),
         {"x"}},
        {"an archive comment",
         Archive({entry("x", "x data")}, [](RawArchive& a) { a.comment = "comment PK\x03\x04 text"; }),
         {"x"}},
        {"bytes before the first entry",
         Archive({entry("x", "x data")}, [](RawArchive& a) { a.prefix = "#!/bin/sh\nexit 0\n"; }),
         {"x"}},
        {"a long central directory",
         Archive(many),
         {"OEBPS\\text\\a-rather-long-chapter-file-name-0.xhtml",
          "OEBPS\\text\\a-rather-long-chapter-file-name-1499.xhtml"}},
    };
    // Every case overwrites the same raw.zip before its paths are checked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = folder.Path("raw.zip");
        ziptest::WriteFile(path, c.archive.Bytes());
        ExpectTaken(path, c.paths);
    }
}

TEST(ZipQuickReadTest, AnEntryOverTheCapIsRefusedUnread)
{
    TempFolder folder;
    RawArchive archive;
    RawEntry big;
    big.name = "big";
    big.content = "small data that claims to be large";
    // The size field claims kMaxEntrySize + 1 bytes while the data is short. The quick reader must
    // answer Unreadable, libzip must fail as well, and the stream must still hold only "kept:".
    big.size = static_cast<std::uint32_t>(TEpuB::kMaxEntrySize) + 1;
    archive.entries = {big};
    const QString path = folder.Path("claim.zip");
    ziptest::WriteFile(path, archive.Bytes());
    ExpectTaken(path, {"big"}, Outcome::Unreadable);
}

// A plain archive of three entries, for the cases below to spoil.
RawArchive Plain()
{
    // The mimetype entry keeps RawEntry's default method, while the container and package are
    // deflated.
    RawArchive archive;
    RawEntry mimetype;
    mimetype.name = "mimetype";
    mimetype.content = "application/epub+zip";
    RawEntry container;
    container.name = "META-INF/container.xml";
    container.content = epubtest::ContainerFor("OEBPS/content.opf");
    container.method = 8;
    RawEntry package;
    package.name = "OEBPS/content.opf";
    package.content = epubtest::Package().Text();
    package.method = 8;
    archive.entries = {mimetype, container, package};
    return archive;
}

TEST(ZipQuickReadTest, DeclinesWhatItIsNotSureOfAndLibzipDecides)
{
    // This is the name the Unicode path field gives in the cases below. It is the container's real
    // name, so the field can make another entry answer that path.
    const QByteArray unicodeName = "META-INF/container.xml";
    // A block made of a tag, a length of 8, and eight zero bytes.
    const QByteArray zip64Extra = ziptest::Le16(0x0001) + ziptest::Le16(8) + QByteArray(8, '\0');
    struct Case {
        const char* what;
        std::function<void(RawArchive&)> spoil;
        // The default lookup is the container entry, which most cases spoil. Cases that spoil
        // another entry name their own path.
        QByteArray path = "META-INF\\container.xml";
    };
    // For each case the quick reader must answer "declined", leave the stream untouched, and the
    // combined reader must end exactly as libzip alone.
    const Case cases[] = {
        {"a Zip64 locator before the end record",
         [](RawArchive& a) { a.beforeEnd = QByteArray("PK\x06\x07") + QByteArray(16, '\0'); }},
        {"a Zip64 extra field", [&](RawArchive& a) { a.entries[1].centralExtra = zip64Extra; }},
        {"a Zip64 size",
         [&](RawArchive& a) {
             // The directory's compressed size is set to all ones, and the extra block carries the
             // real deflated size followed by a zero.
             a.entries[1].compressedSize = 0xFFFFFFFF;
             a.entries[1].centralExtra = ziptest::Le16(0x0001) + ziptest::Le16(8) +
                 ziptest::Le32(static_cast<std::uint32_t>(ziptest::RawDeflate(a.entries[1].content).size())) +
                 ziptest::Le32(0);
         }},
        {"an archive on several disks", [](RawArchive& a) { a.disk = 1; }},
        {"an entry on another disk", [](RawArchive& a) { a.entries[1].disk = 1; }},
        {"an encrypted entry", [](RawArchive& a) { a.entries[1].flags = 1; }},
        {"strong encryption", [](RawArchive& a) { a.entries[1].flags = 0x41; }},
        {"masked headers", [](RawArchive& a) { a.entries[1].flags = 1 << 13; }},
        {"bzip2", [](RawArchive& a) { a.entries[1].method = 12; }},
        {"WinZip AES elsewhere",
         [](RawArchive& a) {
             a.entries[2].method = 99;
             a.entries[2].flags = 1;
             // The extra block's length of 7 covers a 16-bit value, two letters, one byte and
             // another 16-bit value (2 + 2 + 1 + 2).
             a.entries[2].centralExtra = ziptest::Le16(0x9901) + ziptest::Le16(7) + ziptest::Le16(2) + "AE" + '\x03' +
                 ziptest::Le16(8);
         }},
        {"a data descriptor that disagrees",
         [](RawArchive& a) {
             a.entries[1].flags = 1 << 3;
             // A valid descriptor signature, but CRC 1 and sizes 2 and 3 match nothing in the
             // entry.
             a.entries[1].descriptor = ziptest::Le32(0x08074b50) + ziptest::Le32(1) + ziptest::Le32(2) +
                 ziptest::Le32(3);
         }},
        {"a data descriptor missing", [](RawArchive& a) { a.entries[2].flags = 1 << 3; }, "OEBPS\\content.opf"},
        {"a name flagged UTF-8 that is not",
         [](RawArchive& a) {
             a.entries[2].name = "caf\xE9.opf";
             a.entries[2].flags = 1 << 11;
         }},
        {"a comment flagged UTF-8 that is not",
         [](RawArchive& a) {
             a.entries[0].comment = "\xFF";
             a.entries[0].flags = 1 << 11;
         }},
        {"a Unicode path field naming the entry",
         [&](RawArchive& a) {
             a.entries[1].name = "other.xml";
             // The length is 5 plus the name: one byte, a 4-byte CRC of the directory name, then
             // the new name. This entry is stored as "other.xml" but named as the container by its
             // field.
             a.entries[1].centralExtra = ziptest::Le16(0x7075) +
                 ziptest::Le16(static_cast<std::uint32_t>(5 + unicodeName.size())) + '\x01' +
                 ziptest::Le32(ziptest::Crc("other.xml")) + unicodeName;
         }},
        {"a Unicode path field renaming an earlier entry",
         [&](RawArchive& a) {
             // Entry 0 stays "mimetype" in the directory, but its field also gives the container's
             // name. Two entries can then answer the default lookup.
             a.entries[0].centralExtra = ziptest::Le16(0x7075) +
                 ziptest::Le16(static_cast<std::uint32_t>(5 + unicodeName.size())) + '\x01' +
                 ziptest::Le32(ziptest::Crc("mimetype")) + unicodeName;
         }},
        {"an extra field running past its block",
         [](RawArchive& a) { a.entries[1].centralExtra = ziptest::Le16(0x5455) + ziptest::Le16(9) + "abc"; }},
        {"an extra field block too short for a header", [](RawArchive& a) { a.entries[1].centralExtra = "ab"; }},
        {"a second end record in the comment",
         [](RawArchive& a) { a.comment = QByteArray("PK\x05\x06") + QByteArray(18, '\0'); }},
        {"an end record signature in the data",
         [](RawArchive& a) {
             a.entries[2].content = "text with PK\x05\x06 inside";
             // Stored, so the signature bytes appear in the file exactly as written.
             a.entries[2].method = 0;
         }},
        {"a CRC that does not match", [](RawArchive& a) { a.entries[1].crc = 12345; }},
        {"damaged deflate data", [](RawArchive& a) { a.entries[1].data = QByteArray("\xFF\xFF\xFF\xFF garbage"); }},
        {"bytes after the deflate stream",
         [](RawArchive& a) { a.entries[1].data = ziptest::RawDeflate(a.entries[1].content) + "xyz"; }},
        {"a deflate stream cut short",
         [](RawArchive& a) { a.entries[1].data = ziptest::RawDeflate(a.entries[1].content).chopped(3); }},
        {"an understated size", [](RawArchive& a) { a.entries[1].size = 10; }},
        {"an overstated size", [](RawArchive& a) { a.entries[1].size = 100000; }},
        {"stored sizes that differ", [](RawArchive& a) { a.entries[0].compressedSize = 10; }, "mimetype"},
        {"a local header without its signature", [](RawArchive& a) { a.entries[1].localMagic = "PK\x01\x02"; }},
        {"a count above the entries", [](RawArchive& a) { a.count = 4; }},
        {"a count below the entries", [](RawArchive& a) { a.count = 2; }},
        {"counts that differ", [](RawArchive& a) { a.countOnDisk = 2; }},
        {"a directory size too large", [](RawArchive& a) { a.directorySize = 10000; }},
        {"a directory size too small", [](RawArchive& a) { a.directorySize = 100; }},
        {"a directory offset out of place", [](RawArchive& a) { a.directoryOffset = 7; }},
        {"bytes between the directory and the end record", [](RawArchive& a) { a.beforeEnd = "gap"; }},
        {"bytes after the comment", [](RawArchive& a) { a.afterEnd = "tail"; }},
        {"a comment length past the end", [](RawArchive& a) { a.commentLength = 10; }},
        {"an entry whose data runs into the directory", [](RawArchive& a) { a.entries[2].compressedSize = 100000; },
         "OEBPS\\content.opf"},
        {"a name holding a NUL", [](RawArchive& a) { a.entries[0].name = QByteArray("mimetype\0x", 10); },
         "mimetype x"},
        {"a name holding a control character", [](RawArchive& a) { a.entries[0].name = "mime\x01type"; },
         "mime\x01type"},
        {"a name behind a byte-order mark", [](RawArchive& a) { a.entries[0].name = "\xEF\xBB\xBFmimetype"; },
         "mimetype"},
        {"an empty name", [](RawArchive& a) { a.entries[0].name = ""; }, ""},
        {"a path that is not ASCII",
         [](RawArchive& a) {
             a.entries[1].name = "caf\xC3\xA9.xml";
             a.entries[1].flags = 1 << 11;
         },
         "caf\xC3\xA9.xml"},
        {"no entries", [](RawArchive& a) { a.entries.clear(); }},
    };
    TempFolder folder;
    const QString path = folder.Path("odd.zip");
    // Plain() is rebuilt for each case, so one spoiling never leaks into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawArchive archive = Plain();
        c.spoil(archive);
        ziptest::WriteFile(path, archive.Bytes());
        const ziptest::QuickAnswer quick = ziptest::AskQuick(path, c.path, "kept:");
        EXPECT_STREQ(ziptest::Name(quick.outcome), "declined");
        // A stream that starts as "kept:" must still hold exactly that after a decline.
        EXPECT_EQ(quick.data, "kept:") << "a declined entry leaves the stream as it was";
        // 5 is the length of "kept:", so a decline also leaves the position where it was.
        EXPECT_EQ(quick.position, 5);
        const QString entryPath = QString::fromUtf8(c.path);
        // After the decline, the combined reader must match libzip alone, whether libzip reads the
        // entry or fails.
        EXPECT_EQ(Extract(path, entryPath, Reading::QuickWherePossible, "kept:"),
                  Extract(path, entryPath, Reading::LibzipOnly, "kept:"));
    }
}

TEST(ZipQuickReadTest, WhatLibzipReadsAfterADeclineIsRead)
{
    // Where libzip takes a Unicode path field's name, so does the reader Open uses.
    RawArchive archive = Plain();
    const QByteArray unicodeName = "META-INF/container.xml";
    archive.entries[1].name = "other.xml";
    // The same field as in the decline test. Here the quick reader declines, and libzip then finds
    // the container under the name the field gives.
    archive.entries[1].centralExtra = ziptest::Le16(0x7075) +
        ziptest::Le16(static_cast<std::uint32_t>(5 + unicodeName.size())) + '\x01' +
        ziptest::Le32(ziptest::Crc("other.xml")) + unicodeName;
    TempFolder folder;
    const QString path = folder.Path("unicode.zip");
    ziptest::WriteFile(path, archive.Bytes());
    // No prefix is passed here, so the stream holds only what the reader writes.
    const Extracted read = Extract(path, "META-INF\\container.xml", Reading::QuickWherePossible);
    EXPECT_TRUE(read.ok);
    EXPECT_EQ(read.data, archive.entries[1].content);
    EXPECT_EQ(read.position, 0);
}

TEST(ZipQuickReadTest, OneDeclineHandsTheRestOfTheArchiveToLibzip)
{
    TempFolder folder;
    const QString archive = folder.Write("mixed.epub",
                                         {
                                             {"mimetype", "application/epub+zip", Method::Stored},
                                             {"META-INF/container.xml", "container"},
                                             {"caf\xC3\xA9.opf", "package with an accented name"},
                                             {"OEBPS/toc.ncx", "contents"},
                                         });
    // "missing" names no entry. The accented name is not plain ASCII, which the decline test shows
    // the quick reader declines.
    const QStringList paths = {"mimetype", QString::fromUtf8("caf\xC3\xA9.opf"), "OEBPS\\toc.ncx", "missing",
                               "META-INF\\container.xml"};
    // The results must equal libzip's for every path, including paths listed after the decline.
    const auto quick = TEpuB::ExtractEntries(archive, paths, Reading::QuickWherePossible);
    EXPECT_EQ(quick, TEpuB::ExtractEntries(archive, paths, Reading::LibzipOnly));
    // There is one result per path, in the order asked. A path that names no entry gives an empty
    // optional.
    ASSERT_EQ(quick.size(), 5u);
    EXPECT_EQ(quick[1], QByteArray("package with an accented name"));
    EXPECT_EQ(quick[2], QByteArray("contents"));
    EXPECT_FALSE(quick[3].has_value());
}

TEST(ZipQuickReadTest, WritesOverTheStreamFromItsPositionAsLibzipDoes)
{
    TempFolder folder;
    const QString archive = folder.Write("a.zip", {{"x", "new"}, {"y", "0123456789"}});
    for (const char* entry : {"x", "y"}) {
        // Index 0 holds the quick-first run and index 1 the libzip run, chosen by converting the
        // comparison to an index.
        QByteArray results[2];
        qint64 positions[2];
        for (const Reading reading : {Reading::QuickWherePossible, Reading::LibzipOnly}) {
            QByteArray& bytes = results[reading == Reading::LibzipOnly];
            bytes = "abcdef";
            QBuffer stream(&bytes);
            stream.open(QIODevice::ReadWrite);
            // The buffer holds "abcdef" and the write starts at offset 2. Both readers must
            // overwrite from there and leave the same bytes and the same final position.
            stream.seek(2);
            EXPECT_TRUE(TEpuB::ExtractEntry(archive, entry, stream, reading)) << entry;
            // Entry "x" writes three bytes and "y" ten, so one write stays inside "abcdef" and the
            // other extends past its end.
            positions[reading == Reading::LibzipOnly] = stream.pos();
        }
        EXPECT_EQ(results[0], results[1]) << entry;
        EXPECT_EQ(positions[0], positions[1]) << entry;
    }
}

TEST(ZipQuickReadTest, ABookOpenedByDescriptorIsTheFileOpenedWhereverItsPositionIs)
{
    // The quick reader reads the caller's descriptor; libzip (after a decline) a copy of it. Either
    // way it is the file opened that is read, not what its path names by now, from any position.
    TempFolder folder;
    const QString path = folder.Path("book.epub");
    const QString other = folder.Path("other.epub");
    fixtures::BookSpec plain;
    plain.title = QStringLiteral("Opened");
    fixtures::WriteBook(path, plain);
    std::vector<fixtures::ZipEntry> accented = fixtures::BookEntries(plain);
    accented[0].name = QString::fromUtf8("\xC3\xA9.txt");  // a name flagged UTF-8 elsewhere is taken ...
    fixtures::WriteZip(folder.Path("unusual.epub"), accented);
    RawArchive spoilt;  // ... and a second end record signature is not
    for (const fixtures::ZipEntry& entry : fixtures::BookEntries(plain)) {
        RawEntry raw;
        raw.name = entry.name.toUtf8();
        raw.content = entry.data;
        // Stored entries keep method 0 and all others use 8, so this archive holds the same book
        // as the plain one.
        raw.method = entry.method == Method::Stored ? 0 : 8;
        spoilt.entries.push_back(raw);
    }
    // The comment adds a second end record signature, one of the declines shown above, so this
    // archive is read by libzip.
    spoilt.comment = QByteArray("PK\x05\x06") + QByteArray(18, '\0');
    ziptest::WriteFile(folder.Path("spoilt.epub"), spoilt.Bytes());

    for (const QString& source : {path, folder.Path("unusual.epub"), folder.Path("spoilt.epub")}) {
        SCOPED_TRACE(source.toStdString());
        // The descriptor is opened before the file at this path is replaced, so it still refers to
        // the original book.
        const int descriptor = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(descriptor, 0);
        fixtures::BookSpec replacement;
        replacement.title = QStringLiteral("Replacement");
        // Another book with a different title is written and renamed over the path. Reading by
        // path would now find "Replacement".
        fixtures::WriteBook(other, replacement);
        ASSERT_TRUE(QFile::remove(source));
        ASSERT_TRUE(QFile::rename(other, source));
        // The descriptor is moved to offset 1234 first, so Open must read the book whatever the
        // descriptor's position.
        ASSERT_GE(::lseek(descriptor, 1234, SEEK_SET), 0);
        TEpuB book;
        book.Open(descriptor, source);
        // Only the book behind the descriptor has this title, so the check shows the opened file
        // was read, whether by the quick reader or by libzip.
        EXPECT_EQ(book.Title(), QStringLiteral("Opened"));
        // The reported file name is the path passed to Open, even though that path now names
        // another file.
        EXPECT_EQ(book.FileName(), source);
        ::close(descriptor);
    }
}

}  // namespace
