// Mobipocket and KF8 details from books written byte by byte (see MobiBuilder.h): the EXTH
// records, the header's fallbacks, the cover, the parts of a hybrid book, and damaged files.

#include "FormatsTestSupport.h"
#include "MobiBuilder.h"
#include "formats/MobiDetails.h"

#include <mobi.h>

using mobitest::Number;
using mobitest::Part;

namespace {

const QByteArray kJpeg = QByteArray::fromHex("ffd8ffe000104a46494600010100000100010000ffd9");
const QByteArray kPng = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");

Part FullPart(int version)
{
    Part part;
    part.version = version;
    part.fullName = "Header Name";
    part.exth = {{EXTH_AUTHOR, "Jane Roe"},    {EXTH_PUBLISHER, "Small Press"},
                 {EXTH_ISBN, "9780000000002"}, {EXTH_PUBLISHINGDATE, "2019-03-07"},
                 {EXTH_AUTHOR, "John Doe"},    {EXTH_UPDATEDTITLE, "Updated Title"},
                 {EXTH_LANGUAGE, "hu"},        {EXTH_COVEROFFSET, Number(1)}};
    part.images = {kPng, kJpeg};
    return part;
}

class MobiDetailsTest : public FormatsTest {};

TEST_F(MobiDetailsTest, TheBuiltBooksAreWhatLibmobiTakesThemFor)
{
    // The fixtures stand for real books only if libmobi reads them as such.
    struct Case {
        QByteArray bytes;
        bool kf8, hybrid;
    } cases[] = {{mobitest::Book(FullPart(6)), false, false},
                 {mobitest::Book(FullPart(8)), true, false},
                 {mobitest::HybridBook(FullPart(6), FullPart(8)), true, true}};
    for (const Case& c : cases) {
        const QString path = Write(QStringLiteral("check.mobi"), c.bytes);
        MOBIData* mobi = mobi_init();
        ASSERT_EQ(mobi_load_filename(mobi, path.toUtf8().constData()), MOBI_SUCCESS);
        EXPECT_EQ(mobi_is_kf8(mobi), c.kf8);
        EXPECT_EQ(mobi_is_hybrid(mobi), c.hybrid);
        mobi_free(mobi);
    }
}

TEST_F(MobiDetailsTest, ReadsTheExthRecordsOfEveryKindOfPart)
{
    for (const int version : {6, 8}) {
        const FormatDetails result = ReadFormatDetails(
            Write(QStringLiteral("book.azw3"), mobitest::Book(FullPart(version))));
        ASSERT_TRUE(result.details.ok) << Why(result);
        EXPECT_EQ(result.format, BookFormat::Azw3);
        // The updated title wins over the header's full name; every author in order.
        EXPECT_EQ(result.details.title, "Updated Title") << version;
        EXPECT_EQ(result.details.creators, QStringList({"Jane Roe", "John Doe"})) << version;
        EXPECT_EQ(result.details.language, "hu") << version;
        EXPECT_EQ(result.details.publisher, "Small Press") << version;
        EXPECT_EQ(result.details.isbn, "9780000000002") << version;
        EXPECT_EQ(result.details.date, "2019-03-07") << version;
        // EXTH 201 counts from the first image record: image 1 is the second.
        EXPECT_EQ(result.details.cover, kJpeg) << version;
    }
}

TEST_F(MobiDetailsTest, FallsBackToTheHeadersNameAndLocale)
{
    Part part;
    part.fullName = "Only The Full Name";
    part.locale = 7;  // German
    part.exth = {{EXTH_AUTHOR, "Jane Roe"}};
    const FormatDetails result = ReadFormatDetails(Write(QStringLiteral("book.mobi"), mobitest::Book(part)));
    ASSERT_TRUE(result.details.ok) << Why(result);
    EXPECT_EQ(result.format, BookFormat::Mobi);
    EXPECT_EQ(result.details.title, "Only The Full Name");
    EXPECT_EQ(result.details.language, "de");
    EXPECT_TRUE(result.details.cover.isEmpty());
}

TEST_F(MobiDetailsTest, AHybridBookPrefersItsKf8PartAndFillsGapsFromTheOther)
{
    Part old = FullPart(6);
    old.exth = {
        {EXTH_UPDATEDTITLE, "Old Title"}, {EXTH_AUTHOR, "Old Author"}, {EXTH_PUBLISHER, "Only In The Old Part"}};
    Part kf8 = FullPart(8);
    kf8.exth = {{EXTH_UPDATEDTITLE, "New Title"}, {EXTH_AUTHOR, "New Author"}, {EXTH_COVEROFFSET, Number(0)}};
    const FormatDetails result = ReadFormatDetails(Write(QStringLiteral("book.mobi"), mobitest::HybridBook(old, kf8)));
    ASSERT_TRUE(result.details.ok) << Why(result);
    EXPECT_EQ(result.details.title, "New Title");
    EXPECT_EQ(result.details.creators, QStringList{"New Author"});
    EXPECT_EQ(result.details.publisher, "Only In The Old Part");
    EXPECT_EQ(result.details.cover, kPng);
}

TEST_F(MobiDetailsTest, ACoverOffsetPastTheImagesGivesNoCover)
{
    Part part = FullPart(6);
    part.exth = {{EXTH_COVEROFFSET, Number(7)}};
    const FormatDetails result = ReadFormatDetails(Write(QStringLiteral("book.mobi"), mobitest::Book(part)));
    ASSERT_TRUE(result.details.ok) << Why(result);
    EXPECT_TRUE(result.details.cover.isEmpty());
}

TEST_F(MobiDetailsTest, AFileCutShortSaysSo)
{
    const QByteArray whole = mobitest::Book(FullPart(6));
    // Within the header, within the record list, within the records.
    for (const qsizetype size :
         {qsizetype(70), qsizetype(82), whole.size() - kJpeg.size() - kPng.size() - 4, whole.size() / 2}) {
        const FormatDetails result = ReadFormatDetails(Write(QStringLiteral("cut.mobi"), whole.left(size)));
        EXPECT_FALSE(result.details.ok) << size;
        EXPECT_EQ(result.failure, ReadFailure::CutShort) << size << ": " << Why(result);
    }
}

TEST_F(MobiDetailsTest, AFileThatIsNoMobipocketBookIsToldApart)
{
    for (const QByteArray& bytes : {QByteArray("%PDF-1.7 named .mobi"), QByteArray(100, 'x'), QByteArray()}) {
        const FormatDetails result = ReadFormatDetails(Write(QStringLiteral("other.azw"), bytes));
        EXPECT_FALSE(result.details.ok);
        EXPECT_EQ(result.failure, ReadFailure::NotThisFormat) << Why(result);
        EXPECT_EQ(result.details.error, "not a MOBI file");
    }
}

TEST_F(MobiDetailsTest, ADamagedFirstRecordIsRefused)
{
    QByteArray bytes = mobitest::Book(FullPart(6));
    // The MOBI header's magic, 16 bytes into record 0 (which follows the 78-byte header, a
    // record list of 4 entries and 2 bytes of padding).
    const qsizetype magic = 78 + 4 * 8 + 2 + 16;
    ASSERT_EQ(bytes.mid(magic, 4), "MOBI");
    bytes.replace(magic, 4, "XXXX");
    const FormatDetails result = ReadFormatDetails(Write(QStringLiteral("damaged.mobi"), bytes));
    // libmobi takes such a record for an old PalmDOC text's; a database that says it is a
    // Mobipocket book has lost its header.
    EXPECT_FALSE(result.details.ok);
    EXPECT_EQ(result.failure, ReadFailure::Damaged) << Why(result);
}

TEST_F(MobiDetailsTest, RecordsOutOfOrderAreRefusedBeforeLibmobiSizesThem)
{
    // libmobi sizes a record as the distance to the next offset, in 32 bits: the second record
    // listed before the first would make one of nearly 4 GiB.
    QByteArray bytes = mobitest::Book(FullPart(6));
    const qsizetype list = 78;
    const QByteArray first = bytes.mid(list, 4), second = bytes.mid(list + 8, 4);
    bytes.replace(list, 4, second);
    bytes.replace(list + 8, 4, first);
    const FormatDetails result = ReadFormatDetails(Write(QStringLiteral("disordered.mobi"), bytes));
    EXPECT_FALSE(result.details.ok);
    EXPECT_EQ(result.failure, ReadFailure::Damaged) << Why(result);
}

}  // namespace
