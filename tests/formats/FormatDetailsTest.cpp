// Reading a book of any format: each goes to its reader, EPUB to the EPUB reader, and a file of
// no known format fails without being read.

#include "EpubBuilder.h"
#include "FormatsTestSupport.h"
#include "PdfBuilder.h"

namespace {

class FormatDetailsTest : public FormatsTest {};

TEST_F(FormatDetailsTest, AnEpubBookGoesToTheEpubReader)
{
    const QString path = PathOf(QStringLiteral("book.EPUB"));
    fixtures::BookSpec spec;
    spec.title = QStringLiteral("An EPUB Title");
    spec.series = QStringLiteral("A Series");
    fixtures::WriteBook(path, spec);
    const FormatDetails result = ReadFormatDetails(path);
    ASSERT_TRUE(result.details.ok) << Why(result);
    EXPECT_EQ(result.format, BookFormat::Epub);
    EXPECT_EQ(result.details.title, "An EPUB Title");
    EXPECT_EQ(result.details.series, "A Series");
    EXPECT_EQ(ReadAnyBookDetails(path).title, "An EPUB Title");

    const FormatDetails damaged = ReadFormatDetails(Write(QStringLiteral("damaged.epub"), "not a book"));
    EXPECT_FALSE(damaged.details.ok);
    EXPECT_NE(damaged.failure, ReadFailure::None);
    EXPECT_FALSE(damaged.details.error.isEmpty());
}

TEST_F(FormatDetailsTest, TheExtensionChoosesTheReaderWhateverTheBytes)
{
    // A real PDF named as each other format is refused by that format's reader, and read only
    // under its own name.
    const QString pdf = PathOf(QStringLiteral("real.pdf"));
    pdftest::PdfSpec spec;
    spec.info = {{"/Title", "A PDF"}};
    pdftest::WritePdf(pdf, spec);
    const QByteArray bytes = Read(pdf);
    for (const char* name : {"a.mobi", "a.azw3", "a.fb2", "a.fb2.zip", "a.cbz", "a.cbr"}) {
        const FormatDetails result = ReadFormatDetails(Write(QString::fromLatin1(name), bytes));
        EXPECT_FALSE(result.details.ok) << name;
        EXPECT_EQ(result.failure, ReadFailure::NotThisFormat) << name << ": " << Why(result);
        EXPECT_EQ(result.format, FormatOfPath(QString::fromLatin1(name))) << name;
    }
    EXPECT_EQ(ReadAnyBookDetails(pdf).title, "A PDF");
}

TEST_F(FormatDetailsTest, AFileOfNoKnownFormatIsNotRead)
{
    const FormatDetails result = ReadFormatDetails(Write(QStringLiteral("notes.txt"), "text"));
    EXPECT_FALSE(result.details.ok);
    EXPECT_EQ(result.format, BookFormat::Unknown);
    EXPECT_EQ(result.failure, ReadFailure::Unsupported);
}

}  // namespace
