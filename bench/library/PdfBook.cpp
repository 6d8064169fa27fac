// A PDF book as a converter or a scanner's software writes one: a cover picture, a few plates and
// some hundreds of pages of text, the details in the information dictionary and again in an XMP
// packet.

#include "Library.h"
#include "PdfBuilder.h"

namespace library {

void WritePdfBook(const QString& path, const Book& book, const Prose& prose, std::mt19937& random)
{
    pdftest::PdfSpec spec;
    spec.info = {{QStringLiteral("/Title"), book.title},
                 {QStringLiteral("/Author"), book.creators.join(QStringLiteral(", "))},
                 {QStringLiteral("/Producer"), QStringLiteral("A Converter 3.1")},
                 {QStringLiteral("/CreationDate"),
                  QStringLiteral("D:") + QString(book.date).remove(QLatin1Char('-')) + QStringLiteral("120000Z")}};
    spec.xmp = pdftest::XmpPacket(book.title, book.creators, book.language, book.series, book.seriesIndex);
    spec.language = book.language;
    // 1 to 3 MB: a cover of 200 to 400 KB, 1 to 6 plates of 100 to 400 KB, 150 to 450 pages of
    // about 2.5 KB of text (1.3 KB compressed). Text alone makes a PDF of a few hundred KB; what
    // takes real books to several MB is pictures and embedded fonts, which the plates stand for.
    spec.jpegPages.push_back(Picture(random, Between(random, 200, 400) * 1024));
    const int plates = Between(random, 1, 6);
    for (int i = 0; i < plates; ++i) spec.jpegPages.push_back(Picture(random, Between(random, 100, 400) * 1024));
    const int pages = Between(random, 150, 450);
    for (int i = 0; i < pages; ++i) spec.textPages.push_back(prose.Text(random, 2500));
    // Half are written the newer way (PDF 1.5 object and cross-reference streams), as most
    // current software does; the rest with a classic cross-reference table.
    spec.objectStreams = random() % 2 == 0;
    pdftest::WritePdf(path, spec);
}

}  // namespace library
