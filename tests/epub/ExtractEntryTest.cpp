// Copying archive entries into memory: naming and matching, methods, damaged and hostile archives.

#include "EpubTestSupport.h"
#include "epub/TEpuB.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <gtest/gtest.h>

using epubtest::TempFolder;
using fixtures::Method;
using fixtures::ZipEntry;

namespace {

// Outcome of one ExtractEntry call: its return value, the whole buffer afterwards (any prefix
// included) and where the call left the stream. The -1 default is never seen, because Extract
// always overwrites it.
struct Extracted {
    bool ok = false;
    QByteArray data;
    qint64 position = -1;
};

// Runs TEpuB::ExtractEntry into an in-memory QBuffer over a copy of initial, so the result shows
// what was written and where. For example, initial "kept:" and an entry holding "data" give data
// "kept:data".
Extracted Extract(const QString& archive, const QString& entryPath, const QByteArray& initial = {})
{
    QByteArray bytes = initial;
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadWrite);
    // Starting at the end of the prefilled bytes shows where ExtractEntry writes. If it wrote from
    // offset 0, a prefix such as "kept:" would be overwritten instead of kept.
    stream.seek(bytes.size());
    Extracted result;
    result.ok = TEpuB::ExtractEntry(archive, entryPath, stream);
    // The position is read right after the call, so it records whether ExtractEntry rewound the
    // stream once it had copied the entry.
    result.position = stream.pos();
    result.data = bytes;
    return result;
}

TEST(ExtractEntryTest, FindsEntriesByTheirBackslashPath)
{
    TempFolder folder;
    // The archive mixes slash and backslash names, both methods, a non-ASCII name and an empty
    // entry. dir/same.txt and dir\same.txt are two separate entries, and both answer the lookup
    // dir\same.txt.
    const QString archive = folder.Write("a.zip",
                                         {
                                             {"mimetype", "application/epub+zip", Method::Stored},
                                             {"META-INF/container.xml", "deflated container", Method::Deflate},
                                             {"OEBPS\\content.opf", "stored with a backslash", Method::Stored},
                                             {"dir/same.txt", "first", Method::Deflate},
                                             {"dir\\same.txt", "second", Method::Stored},
                                             {"Upper/Case.txt", "case", Method::Deflate},
                                             {"\xC3\xA1rv\xC3\xADz/t\xC5\xB1r\xC5\x91.txt", "accents", Method::Deflate},
                                             {"empty", "", Method::Stored},
                                         });
    struct Case {
        const char* entryPath;
        bool ok;
        QByteArray data;
    };
    // A slash-stored name is found through its backslash form, while a slash in the lookup finds
    // nothing. Beyond that, names compare byte for byte, so letter case, a trailing space or an
    // empty path all fail.
    const Case cases[] = {
        {"mimetype", true, "application/epub+zip"},
        {"META-INF\\container.xml", true, "deflated container"},
        {"OEBPS\\content.opf", true, "stored with a backslash"},
        {"dir\\same.txt", true, "first"},  // the first matching entry wins
        {"Upper\\Case.txt", true, "case"},
        {"\xC3\xA1rv\xC3\xADz\\t\xC5\xB1r\xC5\x91.txt", true, "accents"},
        {"empty", true, ""},
        {"META-INF/container.xml", false, ""},  // entry paths use backslashes only
        {"upper\\case.txt", false, ""},         // compared exactly
        {"META-INF\\container.xml ", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        const Extracted result = Extract(archive, QString::fromUtf8(c.entryPath));
        EXPECT_EQ(result.ok, c.ok) << c.entryPath;
        EXPECT_EQ(result.data, c.data) << c.entryPath;
        // The stream position is only checked on success. A failed lookup promises nothing about
        // where the stream stands.
        if (c.ok) {
            EXPECT_EQ(result.position, 0) << "the stream is rewound after a copy";
        }
    }
}

TEST(ExtractEntryTest, NamesThatAreNotUtf8AreReadAsCp437)
{
    // Written with a placeholder, whose byte then becomes 0x82 ("\xE9" in CP437) in both the local
    // header and the central directory; the name carries no UTF-8 flag.
    TempFolder folder;
    // The placeholder keeps the name plain ASCII while the archive is written. Stored data is not
    // touched by the later swap, and the CRC covers the data, not the name, so the entry stays
    // readable.
    const QString archive = folder.Write("cp437.zip", {{"dir/cafQ.txt", "cp437", Method::Stored}});
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // Exactly two hits, one in the local header and one in the central directory, so the replace
    // below rewrites both copies of the name and nothing else.
    ASSERT_EQ(bytes.count("cafQ.txt"), 2);
    // The replacement has the same length, so every offset and size recorded in the archive stays
    // valid.
    bytes.replace("cafQ.txt", "caf\x82.txt");
    file.seek(0);
    file.write(bytes);
    file.close();

    // The lookup gives the name in UTF-8 with a backslash. It succeeds only if the raw name byte
    // is decoded as CP437 before names are compared.
    EXPECT_EQ(Extract(archive, QString::fromUtf8("dir\\caf\xC3\xA9.txt")).data, "cp437");
    // A name carrying the replacement character where the decoded letter belongs matches nothing.
    // An undecodable byte is therefore not turned into a placeholder that could be looked up.
    EXPECT_FALSE(Extract(archive, QString::fromUtf8("dir\\caf\xEF\xBF\xBD.txt")).ok);
    EXPECT_FALSE(Extract(archive, QStringLiteral("dir\\caf") + QChar(0xD800) + QStringLiteral(".txt")).ok)
        << "a lone surrogate names nothing";
}

TEST(ExtractEntryTest, WritesFromTheStreamPosition)
{
    TempFolder folder;
    const QString archive = folder.Write("a.zip", {{"x", "data"}});
    // The prefix survives and the copy follows it, so writing begins at the current position. A
    // position of 0 afterwards means the stream is rewound to the start of the buffer, not to
    // where the copy began.
    const Extracted result = Extract(archive, "x", "kept:");
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.data, "kept:data");
    EXPECT_EQ(result.position, 0);
}

TEST(ExtractEntryTest, ReturnsFalseForFilesThatAreNoReadableArchive)
{
    TempFolder folder;
    QFile empty(folder.Path("empty.epub"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    QFile text(folder.Path("text.epub"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // The first bytes match the local file header signature, so a reader that only checks the
    // opening bytes would take this file for an archive.
    text.write("PK\x03\x04 this is not really an archive, only its first bytes look like one");
    text.close();
    // A directory named like a book must fail just as a missing file or an empty path does.
    QDir().mkpath(folder.Path("folder.epub"));

    for (const QString& path : {folder.Path("missing.epub"), folder.Path("empty.epub"), folder.Path("text.epub"),
                                folder.Path("folder.epub"), QString()}) {
        const Extracted result = Extract(path, "mimetype");
        EXPECT_FALSE(result.ok) << path.toStdString();
        // On failure nothing at all may reach the stream, not even a partial copy.
        EXPECT_TRUE(result.data.isEmpty()) << path.toStdString();
    }
}

// Overwrites the first occurrence of from with to (same length) in the file.
void Patch(const QString& path, const QByteArray& from, const QByteArray& to, int occurrence = 0)
{
    // Same-size replacement keeps every offset, size and count in the archive where it was. Only
    // the matched bytes change.
    ASSERT_EQ(from.size(), to.size());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    qsizetype at = -1;
    // Each pass searches from one byte past the previous hit, so occurrence 1 patches the second
    // match. A fatal ASSERT here returns from Patch only, and the calling test goes on.
    for (int i = 0; i <= occurrence; ++i) {
        at = bytes.indexOf(from, at + 1);
        ASSERT_GE(at, 0);
    }
    bytes.replace(at, from.size(), to);
    // The buffer has the file's original length, so writing it from offset 0 replaces every byte
    // without truncating.
    file.seek(0);
    file.write(bytes);
}

TEST(ExtractEntryTest, ReturnsFalseForDamagedEntries)
{
    TempFolder folder;
    const QByteArray stored = "stored payload that will be damaged";
    const QString storedArchive = folder.Write("stored.zip",
                                               {{"x", stored, Method::Stored}, {"y", "intact", Method::Stored}});
    Patch(storedArchive, "payload", "PAYLOAD");  // the CRC no longer matches
    EXPECT_FALSE(Extract(storedArchive, "x").ok);
    // Entry y lies after the damaged x. Reading it intact shows that a CRC failure stays with its
    // own entry and does not poison the archive.
    EXPECT_EQ(Extract(storedArchive, "y").data, "intact") << "other entries stay readable";

    QByteArray text;
    // Two hundred similar lines compress well yet stay long enough that the bytes flipped below
    // land inside the compressed stream, past the header and the one-byte name.
    for (int i = 0; i < 200; ++i) text += "line " + QByteArray::number(i) + " of some compressible text\n";
    const QString deflated = folder.Write("deflate.zip", {{"x", text, Method::Deflate}});
    QFile file(deflated);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    for (int i = 40; i < 80; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);  // inside the compressed data
    file.seek(0);
    file.write(bytes);
    file.close();
    // Whether inflation itself fails or the CRC check catches the changed output, the call must
    // report false.
    EXPECT_FALSE(Extract(deflated, "x").ok);
}

TEST(ExtractEntryTest, EntriesOverTheSizeCapAreUnreadable)
{
    TempFolder folder;
    // Zeros deflate to almost nothing: a small archive that would expand past the cap.
    const QByteArray big(static_cast<qsizetype>(TEpuB::kMaxEntrySize) + 1, '\0');
    const QByteArray atCap(static_cast<qsizetype>(TEpuB::kMaxEntrySize), '\0');
    const QString archive = folder.Write("bomb.zip", {{"big", big}, {"cap", atCap}});
    // An archive under 1 MiB holding more than kMaxEntrySize bytes of content shows the cap
    // applies to the uncompressed size, not to the file on disk.
    ASSERT_LT(QFileInfo(archive).size(), 1 << 20);

    // One byte over the cap fails while exactly the cap succeeds, so the limit is inclusive.
    EXPECT_FALSE(Extract(archive, "big").ok);
    const Extracted exact = Extract(archive, "cap");
    EXPECT_TRUE(exact.ok) << "an entry of exactly the cap is read";
    // No initial bytes were given, so the buffer size equals the entry size.
    EXPECT_EQ(exact.data.size(), TEpuB::kMaxEntrySize);
}

TEST(ExtractEntryTest, AnEntryThatUnderstatesItsSizeIsNotReadPastTheCap)
{
    TempFolder folder;
    // The real content is a full MiB over the cap, so it clearly exceeds the cap even though the
    // header will claim only 100 bytes.
    const QByteArray big(static_cast<qsizetype>(TEpuB::kMaxEntrySize) + (1 << 20), '\0');
    const QString archive = folder.Write("liar.zip", {{"big", big}});
    // Declared uncompressed size (little-endian, in the local header and the central directory) made small.
    const quint32 real = qToLittleEndian(static_cast<quint32>(big.size()));
    const QByteArray realBytes(reinterpret_cast<const char*>(&real), 4);
    const quint32 claimed = qToLittleEndian(quint32{100});
    const QByteArray claimedBytes(reinterpret_cast<const char*>(&claimed), 4);
    // Occurrence 0 is used twice on purpose. After the first call rewrites the local header, the
    // first remaining match is the central directory copy.
    Patch(archive, realBytes, claimedBytes, 0);
    Patch(archive, realBytes, claimedBytes, 0);
    // Inflation produces far more than the claimed 100 bytes. The reader must stop at the cap and
    // fail rather than trust the header or run unbounded.
    EXPECT_FALSE(Extract(archive, "big").ok);
}

}  // namespace
