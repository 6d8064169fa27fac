// PDF details from PDFs that qpdf writes: the XMP packet against the information dictionary,
// several authors, encryption with and without a user password, and files that are not whole.

#include "FormatsTestSupport.h"
#include "PdfBuilder.h"
#include "formats/PdfDetails.h"

using pdftest::Lock;
using pdftest::PdfSpec;
using pdftest::WritePdf;
using pdftest::XmpPacket;

namespace {

class PdfDetailsTest : public FormatsTest {
protected:
    // Each call writes book.pdf again in the fixture's folder, replacing the last one, so one test
    // can read several specs in turn.
    FormatDetails WriteAndRead(const PdfSpec& spec)
    {
        const QString path = PathOf(QStringLiteral("book.pdf"));
        WritePdf(path, spec);
        return ReadFormatDetails(path);
    }
};

TEST_F(PdfDetailsTest, ReadsTheInformationDictionaryAndTheCatalogsLanguage)
{
    PdfSpec spec;
    // The title has letters outside ASCII, which checks that text strings come back as written.
    // The date keeps only its day from the D: form, and the keywords split on both semicolons and
    // commas and are trimmed.
    spec.info = {{"/Title", QStringLiteral("Árvíztűrő tükörfúrógép")},
                 {"/Author", "Jane Roe"},
                 {"/CreationDate", "D:20190307120000+01'00'"},
                 {"/Keywords", "history; maps, sea"}};
    spec.language = "hu-HU";
    const FormatDetails result = WriteAndRead(spec);
    ASSERT_TRUE(result.details.ok) << Why(result);
    EXPECT_EQ(result.format, BookFormat::Pdf);
    EXPECT_EQ(result.failure, ReadFailure::None);
    EXPECT_EQ(result.details.title, QStringLiteral("Árvíztűrő tükörfúrógép"));
    EXPECT_EQ(result.details.creators, QStringList{"Jane Roe"});
    EXPECT_EQ(result.details.language, "hu-HU");
    EXPECT_EQ(result.details.date, "2019-03-07");
    EXPECT_EQ(result.details.subjects, QStringList({"history", "maps", "sea"}));
}

TEST_F(PdfDetailsTest, TheXmpPacketWinsOverTheDictionaryValueByValue)
{
    PdfSpec spec;
    spec.info = {{"/Title", "Dictionary Title"}, {"/Author", "Dictionary Author"}};
    spec.language = "de";
    // The dictionary's title and author and the catalog's /Lang all differ from the packet's
    // values, so each expectation shows the packet won for that value. The loop reruns the same
    // spec, changing only whether the packet is compressed.
    spec.xmp = XmpPacket("Packet Title", {"First Author", "Second, Author"}, "en", "The Cycle", "2.5");
    for (const bool compressed : {false, true}) {
        spec.compressXmp = compressed;
        const FormatDetails result = WriteAndRead(spec);
        ASSERT_TRUE(result.details.ok) << Why(result);
        EXPECT_EQ(result.details.title, "Packet Title") << compressed;
        // Every creator apart, as the packet lists them, commas and all.
        EXPECT_EQ(result.details.creators, QStringList({"First Author", "Second, Author"})) << compressed;
        EXPECT_EQ(result.details.language, "en") << compressed;
        EXPECT_EQ(result.details.series, "The Cycle") << compressed;
        EXPECT_EQ(result.details.seriesIndex, "2.5") << compressed;
    }
}

TEST_F(PdfDetailsTest, WhatThePacketLacksComesFromTheDictionary)
{
    PdfSpec spec;
    spec.info = {{"/Title", "Dictionary Title"}, {"/Author", "Ann One & Bob Two"}};
    spec.language = "fr";
    // This packet has no title, creators or language, so all three fall back: the /Author value is
    // split on " & " and the language comes from /Lang.
    spec.xmp = XmpPacket("", {}, "");
    const FormatDetails result = WriteAndRead(spec);
    ASSERT_TRUE(result.details.ok) << Why(result);
    EXPECT_EQ(result.details.title, "Dictionary Title");
    EXPECT_EQ(result.details.creators, QStringList({"Ann One", "Bob Two"}));
    EXPECT_EQ(result.details.language, "fr");
}

TEST_F(PdfDetailsTest, APacketThatIsNotXmlLeavesTheDictionaryValues)
{
    PdfSpec spec;
    spec.info = {{"/Title", "Dictionary Title"}};
    // An XML fragment cut off inside its second element. The packet is ignored rather than failing
    // the read.
    spec.xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF";
    const FormatDetails result = WriteAndRead(spec);
    ASSERT_TRUE(result.details.ok) << Why(result);
    EXPECT_EQ(result.details.title, "Dictionary Title");
}

TEST_F(PdfDetailsTest, APdfWithoutATitleReadsWithAnEmptyOne)
{
    PdfSpec spec;
    // An information dictionary with neither /Title nor /Author.
    spec.info = {{"/Producer", "a scanner"}};
    const FormatDetails result = WriteAndRead(spec);
    ASSERT_TRUE(result.details.ok) << Why(result);
    EXPECT_TRUE(result.details.title.isEmpty());
    EXPECT_TRUE(result.details.creators.isEmpty());
    // No dictionary at all is the same.
    const FormatDetails bare = WriteAndRead(PdfSpec{});
    ASSERT_TRUE(bare.details.ok) << Why(bare);
    EXPECT_TRUE(bare.details.title.isEmpty());
}

TEST_F(PdfDetailsTest, AnEncryptedPdfOpensWithAnEmptyUserPassword)
{
    PdfSpec spec;
    spec.info = {{"/Title", "Locked Against Printing"}};
    spec.xmp = XmpPacket("Locked Against Printing", {"An Author"}, "en");
    // The metadata is encrypted too, so these values show the reader decrypted the file with the
    // empty user password rather than merely opening it.
    spec.lock = Lock::OwnerPassword;
    const FormatDetails result = WriteAndRead(spec);
    ASSERT_TRUE(result.details.ok) << Why(result);
    EXPECT_EQ(result.details.title, "Locked Against Printing");
    EXPECT_EQ(result.details.creators, QStringList{"An Author"});
}

TEST_F(PdfDetailsTest, APdfThatNeedsAPasswordIsItsOwnOutcome)
{
    PdfSpec spec;
    spec.info = {{"/Title", "Secret"}};
    spec.lock = Lock::UserPassword;
    const FormatDetails result = WriteAndRead(spec);
    // A password-protected file has its own outcome and message, not CutShort or Damaged, and no
    // value reaches the details.
    EXPECT_FALSE(result.details.ok);
    EXPECT_EQ(result.failure, ReadFailure::NeedsPassword);
    EXPECT_EQ(result.details.error, "the PDF needs a password");
    EXPECT_TRUE(result.details.title.isEmpty());
}

TEST_F(PdfDetailsTest, AFileCutShortSaysSo)
{
    PdfSpec spec;
    spec.info = {{"/Title", "Whole"}};
    spec.xmp = XmpPacket("Whole", {"An Author"}, "en");
    const QString path = PathOf(QStringLiteral("cut.pdf"));
    // The file is written again each round because CutShort shrinks it in place. At 0.9 most
    // objects remain but the end of the file is lost; at 0.1 only the first tenth is left.
    for (const double part : {0.9, 0.5, 0.1}) {
        WritePdf(path, spec);
        CutShort(path, part);
        const FormatDetails result = ReadFormatDetails(path);
        EXPECT_FALSE(result.details.ok) << part;
        EXPECT_EQ(result.failure, ReadFailure::CutShort) << part << ": " << Why(result);
    }
}

TEST_F(PdfDetailsTest, AWrongCrossReferenceTableIsRebuilt)
{
    PdfSpec spec;
    spec.info = {{"/Title", "Shifted"}};
    const QString path = PathOf(QStringLiteral("shifted.pdf"));
    WritePdf(path, spec);
    // Bytes added after the header move every object away from where the table says it is.
    QByteArray bytes = Read(path);
    // The inserted line is 28 bytes, so every offset in the table now points 28 bytes before its
    // object. The title can only come back if the objects are found anew.
    bytes.insert(bytes.indexOf('\n') + 1, "% a comment some tool added\n");
    Write(QStringLiteral("shifted.pdf"), bytes);
    const FormatDetails result = ReadFormatDetails(path);
    ASSERT_TRUE(result.details.ok) << Why(result);
    EXPECT_EQ(result.details.title, "Shifted");
}

TEST_F(PdfDetailsTest, AFileThatIsNoPdfIsToldApart)
{
    // A ZIP signature, an empty file, and "%PD" (three bytes that start like a PDF header but stop
    // short) are all NotThisFormat.
    for (const QByteArray& bytes :
         {QByteArray("PK\x03\x04 a ZIP archive named .pdf"), QByteArray(), QByteArray("%PD")}) {
        const FormatDetails result = ReadFormatDetails(Write(QStringLiteral("other.pdf"), bytes));
        EXPECT_FALSE(result.details.ok);
        EXPECT_EQ(result.failure, ReadFailure::NotThisFormat) << Why(result);
        EXPECT_EQ(result.details.error, "not a PDF file");
    }
    // A file that does not exist is Unreadable, not NotThisFormat.
    const FormatDetails missing = ReadFormatDetails(PathOf(QStringLiteral("missing.pdf")));
    EXPECT_EQ(missing.failure, ReadFailure::Unreadable) << Why(missing);
}

TEST(SplitPdfAuthorsTest, SplitsOnTheUsualSeparatorsOnly)
{
    using formats::SplitPdfAuthors;
    // A comma is no separator, since "Roe, Jane" is one name in inverted order. "&", ";" and the
    // word "and" are separators; a trailing ";" adds no empty name, and blank input gives no
    // names.
    EXPECT_EQ(SplitPdfAuthors("Jane Roe"), QStringList{"Jane Roe"});
    EXPECT_EQ(SplitPdfAuthors("Roe, Jane"), QStringList{"Roe, Jane"});
    EXPECT_EQ(SplitPdfAuthors("Jane Roe & John Doe"), QStringList({"Jane Roe", "John Doe"}));
    EXPECT_EQ(SplitPdfAuthors("Roe, Jane; Doe, John;"), QStringList({"Roe, Jane", "Doe, John"}));
    EXPECT_EQ(SplitPdfAuthors("Jane Roe and John Doe"), QStringList({"Jane Roe", "John Doe"}));
    // "and" inside a name is no separator.
    EXPECT_EQ(SplitPdfAuthors("Alexander Andersen"), QStringList{"Alexander Andersen"});
    EXPECT_TRUE(SplitPdfAuthors("  ").isEmpty());
}

TEST(PdfDateToIsoTest, GoesAsFarAsTheDateGoes)
{
    using formats::PdfDateToIso;
    // The result stops where the date's digits stop: year, month, day. The time and zone are
    // dropped and the D: prefix is optional. Text that does not start with a year gives an empty
    // string.
    EXPECT_EQ(PdfDateToIso("D:20190307120000+01'00'"), "2019-03-07");
    EXPECT_EQ(PdfDateToIso("D:201903"), "2019-03");
    EXPECT_EQ(PdfDateToIso("1999"), "1999");
    EXPECT_EQ(PdfDateToIso("March 2019"), "");
}

}  // namespace
