// An EPUB 3 book's cover image and navigation document, where the EPUB 2 rules find no cover and
// no contents.

#include "EpubTestSupport.h"
#include "OpenBook.h"
#include "epub/BookDetails.h"
#include "epub/TEpuB.h"

#include <gtest/gtest.h>
#include <memory>

using epubtest::Book;
using epubtest::NavPoint;
using epubtest::Ncx;
using epubtest::OpenBook;
using epubtest::Package;
using epubtest::TempFolder;
using fixtures::ZipEntry;

namespace {

QStringList Entries(const QList<TToc>& toc)
{
    QStringList out;
    for (const TToc& entry : toc) out << entry.Text + "|" + entry.Src;
    return out;
}

// An EPUB 3 book made without the EPUB 2 parts: its cover named only by the manifest's
// cover-image property, its contents only in the navigation document. The EPUB 2 rules find
// neither, and the two values stand apart from them.
TEST(Epub3NavTest, CoverImageAndNavigationContents)
{
    const QByteArray nav =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
        "xmlns:epub=\"http://www.idpf.org/2007/ops\"><head><title>N</title></head><body>"
        "<nav epub:type=\"landmarks\"><ol><li><a href=\"c1.xhtml\">Landmark</a></li></ol></nav>"
        "<nav epub:type=\"toc\" id=\"toc\"><h1>Contents</h1><ol>"
        "<li><a href=\"c1.xhtml\">Loomings</a><ol><li><a href=\"c1.xhtml#s2\">The <em>Carpet</em>\n  Bag</a></li></ol></li>"
        "<li><span>Part Two</span><ol><li><a href=\"c2.xhtml\">The Spouter-Inn</a></li></ol></li>"
        "</ol></nav></body></html>\n";
    const QByteArray image = "\xFF\xD8\xFF\xE0 not really a jpeg";
    Package package;
    package.metadata = "<dc:title>Moby-Dick</dc:title>";
    package.manifest =
        "<item id=\"nav\" href=\"text/nav.xhtml\" properties=\"nav\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"c1\" href=\"text/c1.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"img\" href=\"images/cover.jpg\" properties=\"svg cover-image\" media-type=\"image/jpeg\"/>";
    package.spineAttributes = "";
    auto entries = [&](const QByteArray& navDocument) {
        std::vector<ZipEntry> book = Book(package.Text());
        book.pop_back();  // no NCX
        book.push_back({QStringLiteral("OEBPS/text/nav.xhtml"), navDocument});
        book.push_back({QStringLiteral("OEBPS/images/cover.jpg"), image});
        return book;
    };
    TempFolder folder;
    const QString path = folder.Write("moby.epub", entries(nav));
    const auto book = OpenBook(path);
    EXPECT_TRUE(book->Toc().isEmpty());
    EXPECT_TRUE(book->CoverPath().isEmpty());
    EXPECT_EQ(book->CoverImagePath(), "images/cover.jpg");
    EXPECT_EQ(Entries(book->NavToc()),
              (QStringList{"Loomings|c1.xhtml", "The Carpet Bag|c1.xhtml#s2", "The Spouter-Inn|c2.xhtml"}));
    // The details a person looks at show that cover.
    const BookDetails details = ReadBookDetails(path);
    ASSERT_TRUE(details.ok) << details.error.toStdString();
    EXPECT_EQ(details.cover, image);

    // A navigation document that is not well-formed costs the book nothing but those contents.
    const auto broken = OpenBook(
        folder.Write("broken-nav.epub", entries("<html><nav epub:type=\"toc\"><a href=\"x\">")));
    EXPECT_TRUE(broken->Loaded());
    EXPECT_TRUE(broken->NavToc().isEmpty());
    EXPECT_EQ(broken->CoverImagePath(), "images/cover.jpg");

    // Where the NCX has entries, they are the contents, and the navigation document is not read.
    std::vector<ZipEntry> both = entries(nav);
    package.manifest += "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>";
    both[2].data = package.Text();
    both.push_back({QStringLiteral("OEBPS/toc.ncx"), Ncx(NavPoint("One", "text/c1.xhtml"))});
    const auto withNcx = OpenBook(folder.Write("both.epub", both));
    EXPECT_EQ(Entries(withNcx->Toc()), QStringList{"One|text/c1.xhtml"});
    EXPECT_TRUE(withNcx->NavToc().isEmpty());

    // Opened only as far as the pass needs, nothing of this is read.
    TEpuB checked;
    checked.Open(path, TEpuB::Contents::Check);
    EXPECT_TRUE(checked.CoverImagePath().isEmpty());
    EXPECT_TRUE(checked.NavToc().isEmpty());
}

}  // namespace
