// Comic details from CBZ archives written with libzip: ComicInfo.xml, the cover as the first page
// in name order, and archives that are no comic or not whole.

#include "EpubBuilder.h"
#include "FormatsTestSupport.h"
#include "RarBuilder.h"
#include "formats/ComicDetails.h"

namespace {

// The two page payloads only need to differ from each other, so that a cover equal to kFirstPage
// proves which entry was picked; whether an entry is a page goes by its name, as PageImageTest
// below shows.
const QByteArray kFirstPage = QByteArray::fromHex("ffd8ffe000104a464946000101ffd9");
const QByteArray kLaterPage = QByteArray::fromHex("89504e470d0a1a0a");

// The Writer value carries a stray space and a trailing comma, the date is spread over three
// fields, and a Penciller is present, so the expectations below show how each is split, padded or
// left out.
const QByteArray kComicInfo =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<ComicInfo xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
    "  <Title>The Long Night</Title>\n  <Series>Night Watch</Series>\n  <Number>3</Number>\n"
    "  <Writer>Jane Roe, John Doe ,</Writer>\n  <Penciller>Not A Writer</Penciller>\n"
    "  <Publisher>Small Press</Publisher>\n  <Year>2019</Year>\n  <Month>3</Month>\n  <Day>7</Day>\n"
    "  <LanguageISO>en</LanguageISO>\n  <Genre>Horror, Mystery</Genre>\n"
    "  <Pages><Page Image=\"0\" Type=\"FrontCover\"/></Pages>\n</ComicInfo>\n";

// Each call writes to the same comic.cbz, replacing the previous archive, so a loop of cases never
// reads a stale file.
class ComicDetailsTest : public FormatsTest {
protected:
    FormatDetails WriteAndRead(const std::vector<fixtures::ZipEntry>& entries)
    {
        const QString path = PathOf(QStringLiteral("comic.cbz"));
        fixtures::WriteZip(path, entries);
        return ReadFormatDetails(path);
    }
};

TEST_F(ComicDetailsTest, ReadsComicInfoAndTheFirstPageInNameOrder)
{
    // "page10" sorts after "page2" as a person counts; the archive's own order is not the pages'.
    const FormatDetails result = WriteAndRead({{"pages/page10.png", kLaterPage},
                                               {"ComicInfo.xml", kComicInfo},
                                               {"pages/page2.jpg", kFirstPage},
                                               {"pages/.hidden.jpg", kLaterPage},
                                               {"__MACOSX/pages/._page1.jpg", kLaterPage}});
    ASSERT_TRUE(result.details.ok) << Why(result);
    EXPECT_EQ(result.format, BookFormat::Cbz);
    EXPECT_EQ(result.details.title, "The Long Night");
    EXPECT_EQ(result.details.series, "Night Watch");
    EXPECT_EQ(result.details.seriesIndex, "3");
    // Splitting the Writer value on commas, trimming each part and dropping the empty one after
    // the trailing comma gives two creators; the Penciller is not among them.
    EXPECT_EQ(result.details.creators, QStringList({"Jane Roe", "John Doe"}));
    EXPECT_EQ(result.details.publisher, "Small Press");
    // Month 3 and day 7 are padded to two digits each when joined with the year.
    EXPECT_EQ(result.details.date, "2019-03-07");
    EXPECT_EQ(result.details.language, "en");
    EXPECT_EQ(result.details.subjects, QStringList({"Horror", "Mystery"}));
    // This holds only if page2.jpg was chosen: plain byte order puts page10.png first, and the
    // hidden file and the __MACOSX entry would sort ahead of both were they counted as pages.
    EXPECT_EQ(result.details.cover, kFirstPage);
}

TEST_F(ComicDetailsTest, TheDateGoesAsFarAsItsFieldsAreValid)
{
    // Each case pairs the ComicInfo fields with the date expected; the date keeps fields from the
    // year onward until the first invalid one, so month 13 drops the month and also a valid day.
    struct Case {
        const char* fields;
        const char* date;
    } cases[] = {{"<Year>2019</Year>", "2019"},
                 {"<Year>2019</Year><Month>11</Month>", "2019-11"},
                 {"<Year>2019</Year><Month>13</Month><Day>1</Day>", "2019"},
                 {"<Month>3</Month>", ""},
                 {"<Year>-1</Year>", ""}};
    // A page entry goes with every case so that the archive counts as a comic; the EPUB case below
    // shows that an archive without pages is refused as NotThisFormat.
    for (const Case& c : cases) {
        const FormatDetails result = WriteAndRead(
            {{"ComicInfo.xml", QByteArray("<ComicInfo>") + c.fields + "</ComicInfo>"}, {"1.jpg", kFirstPage}});
        ASSERT_TRUE(result.details.ok) << Why(result);
        EXPECT_EQ(result.details.date, QString::fromLatin1(c.date)) << c.fields;
    }
}

TEST_F(ComicDetailsTest, AComicWithoutComicInfoHasItsCoverAndNoTitle)
{
    // 001.jpg is stored second yet becomes the cover, and the details are still ok with no
    // ComicInfo.xml at all.
    const FormatDetails result = WriteAndRead({{"002.jpg", kLaterPage}, {"001.jpg", kFirstPage}});
    ASSERT_TRUE(result.details.ok) << Why(result);
    EXPECT_TRUE(result.details.title.isEmpty());
    EXPECT_EQ(result.details.cover, kFirstPage);
}

TEST_F(ComicDetailsTest, AComicInfoThatIsNotXmlIsADamagedComic)
{
    // The root element is never closed, so the result is Damaged rather than NotThisFormat, and
    // the error names the entry at fault.
    const FormatDetails result = WriteAndRead({{"ComicInfo.xml", "<ComicInfo><Title>Open"}, {"1.jpg", kFirstPage}});
    EXPECT_FALSE(result.details.ok);
    EXPECT_EQ(result.failure, ReadFailure::Damaged);
    EXPECT_TRUE(result.details.error.contains("ComicInfo.xml")) << Why(result);
}

TEST_F(ComicDetailsTest, AnArchiveThatIsNoComicIsToldApart)
{
    // An EPUB book named .cbz: a ZIP archive, but without pages.
    const QString path = PathOf(QStringLiteral("book.cbz"));
    fixtures::WriteBook(path);
    const FormatDetails book = ReadFormatDetails(path);
    EXPECT_FALSE(book.details.ok);
    EXPECT_EQ(book.failure, ReadFailure::NotThisFormat) << Why(book);

    // Bytes that are no ZIP archive at all get the same answer as a ZIP archive without pages.
    const FormatDetails text = ReadFormatDetails(Write(QStringLiteral("text.cbz"), "just text"));
    EXPECT_EQ(text.failure, ReadFailure::NotThisFormat) << Why(text);
}

TEST_F(ComicDetailsTest, AnArchiveCutShortSaysSo)
{
    const QString path = PathOf(QStringLiteral("cut.cbz"));
    // A failure of CutShort is expected here, kept apart from Damaged and NotThisFormat.
    fixtures::WriteZip(path, {{"ComicInfo.xml", kComicInfo}, {"1.jpg", kFirstPage.repeated(100)}});
    CutShort(path, 0.6);
    const FormatDetails result = ReadFormatDetails(path);
    EXPECT_FALSE(result.details.ok);
    EXPECT_EQ(result.failure, ReadFailure::CutShort) << Why(result);
}

TEST_F(ComicDetailsTest, ACbrIsReadLikeACbz)
{
    // The same entries as the first test except the hidden ones, so title, series, creators and
    // cover match what the CBZ gave, while the format comes from the .cbr name.
    const QByteArray archive = rartest::Rar5(
        {{"pages/page10.png", kLaterPage}, {"ComicInfo.xml", kComicInfo}, {"pages/page2.jpg", kFirstPage}});
    const FormatDetails result = ReadFormatDetails(Write(QStringLiteral("comic.cbr"), archive));
    ASSERT_TRUE(result.details.ok) << Why(result);
    EXPECT_EQ(result.format, BookFormat::Cbr);
    EXPECT_EQ(result.details.title, "The Long Night");
    EXPECT_EQ(result.details.series, "Night Watch");
    EXPECT_EQ(result.details.creators, QStringList({"Jane Roe", "John Doe"}));
    EXPECT_EQ(result.details.cover, kFirstPage);

    // Half of a RAR archive is reported as CutShort, as a truncated CBZ is.
    const FormatDetails cut = ReadFormatDetails(Write(QStringLiteral("cut.cbr"), archive.left(archive.size() / 2)));
    EXPECT_FALSE(cut.details.ok);
    EXPECT_EQ(cut.failure, ReadFailure::CutShort) << Why(cut);

    // A ZIP archive named .cbr is what many CBR files really are; it is still not RAR.
    const QString zip = PathOf(QStringLiteral("zip.cbr"));
    fixtures::WriteZip(zip, {{"1.jpg", kFirstPage}});
    EXPECT_EQ(ReadFormatDetails(zip).failure, ReadFailure::NotThisFormat);
}

TEST(PageImageTest, TellsPagesFromTheRest)
{
    using formats::IsPageImage;
    // Extensions match whatever their case, and pages may sit in folders at any depth.
    for (const char* page : {"1.jpg", "a/b/02.JPEG", "x.png", "x.webp", "x.gif"})
        EXPECT_TRUE(IsPageImage(page)) << page;
    // Refused in turn: a non-image extension, a name starting with a dot, anything under __MACOSX,
    // and a bare name equal to an extension with no dot before it.
    for (const char* other : {"ComicInfo.xml", ".cover.jpg", "__MACOSX/1.jpg", "notes.txt", "jpg"})
        EXPECT_FALSE(IsPageImage(other)) << other;
}

}  // namespace
