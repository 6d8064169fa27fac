// Telling a book's format from its file name, and what the intake and the renaming get to see.

#include "formats/BookFormat.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
    const char* path;
    BookFormat format;
    const char* kept;  // the extension a renamed file keeps
};

class FormatOfPathTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(FormatOfPathTest, TellsTheFormatAndTheExtensionKept)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(FormatOfPath(QString::fromUtf8(c.path)), c.format) << c.path;
    EXPECT_EQ(KeptExtension(QString::fromUtf8(c.path)), QString::fromUtf8(c.kept)) << c.path;
}

INSTANTIATE_TEST_SUITE_P(
    Names, FormatOfPathTest,
    ::testing::Values(NameCase{"/books/a.epub", BookFormat::Epub, ".epub"},
                      NameCase{"/books/A.PDF", BookFormat::Pdf, ".PDF"}, NameCase{"b.mobi", BookFormat::Mobi, ".mobi"},
                      NameCase{"b.prc", BookFormat::Mobi, ".prc"}, NameCase{"b.Azw", BookFormat::Mobi, ".Azw"},
                      NameCase{"b.azw3", BookFormat::Azw3, ".azw3"}, NameCase{"c.fb2", BookFormat::Fb2, ".fb2"},
                      // One extension of two parts, kept whole when renamed.
                      NameCase{"Tolstoy. War.fb2.zip", BookFormat::Fb2Zip, ".fb2.zip"},
                      NameCase{"d.FB2.Zip", BookFormat::Fb2Zip, ".FB2.Zip"}, NameCase{"e.cbz", BookFormat::Cbz, ".cbz"},
                      NameCase{"e.CBR", BookFormat::Cbr, ".CBR"},
                      // A plain ZIP archive is no book, nor is a text file.
                      NameCase{"f.zip", BookFormat::Unknown, ""}, NameCase{"f.txt", BookFormat::Unknown, ""},
                      // Only the file name counts, not its folders.
                      NameCase{"/books/x.pdf/readme", BookFormat::Unknown, ""},
                      // A hidden file named as the extension alone has none.
                      NameCase{"/books/.pdf", BookFormat::Unknown, ""},
                      NameCase{"/books/notes.zip.fb2", BookFormat::Fb2, ".fb2"},
                      NameCase{"no extension", BookFormat::Unknown, ""}));

TEST(FormatNameTest, NamesEveryFormatApartAndNoneForUnknown)
{
    const BookFormat all[] = {BookFormat::Epub, BookFormat::Pdf,    BookFormat::Mobi, BookFormat::Azw3,
                              BookFormat::Fb2,  BookFormat::Fb2Zip, BookFormat::Cbz,  BookFormat::Cbr};
    QStringList names;
    for (BookFormat format : all) names << FormatName(format);
    EXPECT_EQ(names, QStringList({"EPUB", "PDF", "MOBI", "AZW3", "FB2", "FB2.ZIP", "CBZ", "CBR"}));
    EXPECT_TRUE(FormatName(BookFormat::Unknown).isEmpty());
}

TEST(BookExtensionsTest, EveryExtensionListedIsReadAsABook)
{
    for (const QString& extension : BookExtensions())
        EXPECT_NE(FormatOfPath(QStringLiteral("book") + extension), BookFormat::Unknown) << extension.toStdString();
    for (const QString& filter : BookNameFilters()) {
        ASSERT_TRUE(filter.startsWith(QLatin1Char('*')));
        EXPECT_TRUE(BookExtensions().contains(filter.mid(1))) << filter.toStdString();
    }
}

TEST(BookMimeTypesTest, OfferTheTypesOfEveryFormat)
{
    const QStringList types = BookMimeTypes();
    for (const char* type :
         {"application/epub+zip", "application/pdf", "application/x-mobipocket-ebook", "application/vnd.amazon.ebook",
          "application/x-mobi8-ebook", "application/x-fictionbook+xml", "application/x-zip-compressed-fb2",
          "application/vnd.comicbook+zip", "application/vnd.comicbook-rar"})
        EXPECT_TRUE(types.contains(QString::fromLatin1(type))) << type;
}

}  // namespace
