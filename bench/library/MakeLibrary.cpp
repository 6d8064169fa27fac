// Writes a synthetic library of generated books for the benchmarks:
//   varnok_make_library OUTDIR [COUNT=2000] [COVER_KB] [--shape=median|mixed|old|formats]
// Books get real metadata (several authors with several books each, three languages, every third
// book in a series) and are spread over a few nested folders, as a download folder would be.
//
// Shapes:
//   median  (default) the median of real third-party books: 35 entries (30 chapters of text that
//           compresses about as prose does, a cover image), a package of about 3.9 KB, an NCX of
//           about 4 KB with 30 points; about 215 KB a book. COVER_KB defaults to 120.
//   mixed   three books in four as median, the fourth heavy as a quarter of real books are: about
//           150 chapters, a package of over 20 KB (long description, many items), an NCX of over
//           30 KB (a nested point per chapter), about 1.7 MB. COVER_KB sets the median books' cover.
//   old     the shape earlier figures were measured on: 10 entries, a 1.3 KB package, a 0.8 KB
//           NCX and a cover of COVER_KB (default 300) incompressible bytes.
//   formats a quarter each of EPUB, PDF, Kindle and FB2 books, sized as books of each kind
//           commonly are when they come from shops and converters rather than as thumbnails of
//           them (COVER_KB is not used). Measured on 200 books (mean, lowest-highest, in MB):
//             EPUB  0.66 (0.4-0.9): the median book with a cover of 300 to 800 KB;
//             PDF   1.7 (0.8-2.8): 150 to 450 pages of text, a cover and 1 to 6 full-page
//                   pictures, which stand for the pictures and embedded fonts that make real
//                   PDF books weigh megabytes; half with object streams (PDF 1.5), half without;
//             .azw3 0.9 (0.6-1.4), .mobi 1.2 (0.5-1.7): 300 to 900 KB of uncompressed text (a
//                   novel, which real books store compressed to about half) and 1 to 4 pictures;
//                   a hybrid .mobi holds its text twice;
//             .fb2  1.0 (0.7-1.3), .fb2.zip 0.43 (0.25-0.65): 400 KB to 1.1 MB of text and a
//                   base64 cover of 80 to 250 KB; half of them Russian books in windows-1251.
//           About 1.05 MB a book on average: 2000 books make about 2.1 GB, which a machine's page
//           cache still holds whole, so rounds read from memory rather than from the disk. Larger
//           books (PDFs of 5 MB and more are common too) would only lengthen the copy rounds.
//           The files are written with the formats' own libraries (libzip, qpdf, ICU) and the
//           Mobipocket writer of the format tests; see Library.h and the *Book.cpp files.

#include "EpubBuilder.h"
#include "Library.h"

#include <QByteArray>
#include <QDir>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

using library::Pick;
using library::Prose;

enum class Shape { Median, Mixed, Old, Formats };

// How one book is built beyond its metadata.
struct Build {
    int chapters = 30;
    int chapterBytes = 0;        // raw text of each chapter; 0: the fixture's short chapter
    int sectionsPerChapter = 0;  // nested NCX points below each chapter's point
    int descriptionBytes = 0;
    int coverKb = 120;
};

QByteArray Ncx(const QString& title, int chapters, int sections)
{
    QByteArray ncx =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n"
        "  <head>\n    <meta name=\"dtb:uid\" content=\"urn:uuid:0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0\"/>\n"
        "    <meta name=\"dtb:depth\" content=\"" +
        QByteArray::number(sections ? 2 : 1) +
        "\"/>\n"
        "  </head>\n  <docTitle><text>" +
        fixtures::XmlEscape(title).toUtf8() +
        "</text></docTitle>\n"
        "  <navMap>\n";
    int order = 0;
    for (int i = 1; i <= chapters; ++i) {
        const QByteArray n = QByteArray::number(i);
        ncx += "    <navPoint id=\"np" + n + "\" playOrder=\"" + QByteArray::number(++order) +
            "\"><navLabel><text>Chapter " + n + "</text></navLabel><content src=\"text/ch" + n + ".xhtml\"/>\n";
        for (int s = 1; s <= sections; ++s) {
            const QByteArray m = QByteArray::number(s);
            ncx += "      <navPoint id=\"np" + n + "-" + m + "\" playOrder=\"" + QByteArray::number(++order) +
                "\"><navLabel><text>Section " + n + "." + m + "</text></navLabel><content src=\"text/ch" + n +
                ".xhtml#section" + m + "\"/></navPoint>\n";
        }
        ncx += "    </navPoint>\n";
    }
    ncx += "  </navMap>\n</ncx>\n";
    return ncx;
}

std::vector<fixtures::ZipEntry> Entries(const fixtures::BookSpec& spec, const Build& build, const Prose& prose,
                                        std::mt19937& random)
{
    std::vector<fixtures::ZipEntry> entries = fixtures::BookEntries(spec);
    for (fixtures::ZipEntry& entry : entries) {
        if (entry.name == QLatin1String("OEBPS/toc.ncx") && build.chapterBytes > 0) {
            entry.data = Ncx(spec.title, build.chapters, build.sectionsPerChapter);
        } else if (entry.name == QLatin1String("OEBPS/content.opf") && build.descriptionBytes > 0) {
            const QByteArray description = "    <dc:description>" + prose.Text(random, build.descriptionBytes) +
                "</dc:description>\n    <dc:publisher>A Publisher</dc:publisher>\n";
            entry.data.replace("  </metadata>", description + "  </metadata>");
        } else if (entry.name.startsWith(QLatin1String("OEBPS/text/")) && build.chapterBytes > 0) {
            const QByteArray number = entry.name.mid(14).chopped(6).toUtf8();
            entry.data = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                         "<head><title>Chapter " +
                number + "</title></head><body><h1>Chapter " + number + "</h1><p>" +
                prose.Text(random, build.chapterBytes) + "</p></body></html>\n";
        }
    }
    return entries;
}

// The formats shape's Russian books, the ones in windows-1251.
const char* const kGivenRu[] = {"Алексей", "Борис",  "Владимир", "Григорий", "Дмитрий", "Евгений", "Иван",
                                "Кирилл",  "Леонид", "Михаил",   "Николай",  "Олег",    "Павел",   "Сергей"};
const char* const kFamilyRu[] = {"Смирнов", "Кузнецов", "Попов",   "Соколов", "Лебедев",
                                 "Козлов",  "Новиков",  "Морозов", "Волков",  "Фёдоров"};
const char* const kWordsRu[] = {"Ночь",   "Река",   "Камень", "Сад",   "Зима",   "Письма", "Корона", "Тень",
                                "Гавань", "Стекло", "Мост",   "Огонь", "Тишина", "Дорога", "Соль",   "Ветер"};

// One book of the formats shape: a quarter each EPUB, PDF, Kindle and FB2, taking turns, so that
// every author (a book in 97) has books of every kind. Of the Kindle books half are .azw3 and half
// .mobi (old part alone or hybrid); the FB2 books are plain or zipped, in UTF-8 or in windows-1251.
void WriteFormatsBook(const QString& folder, int i, library::Book book, const Prose& prose, std::mt19937& random,
                      std::mt19937& textRandom)
{
    const QString name = folder + QStringLiteral("/book-%1").arg(i, 5, 10, QLatin1Char('0'));
    const int turn = i / 4;
    switch (i % 4) {
    case 0: {
        // 0.4 to 0.9 MB: the median book's 30 chapters and a cover of 300 to 800 KB, a picture of
        // a cover as a shop or a publisher sends it rather than a thumbnail.
        fixtures::BookSpec spec;
        spec.creator = book.creators.value(0);
        spec.title = book.title;
        spec.language = book.language;
        spec.series = book.series;
        spec.seriesIndex = book.seriesIndex;
        spec.chapters = 30;
        spec.padding = library::Picture(random, library::Between(random, 300, 800) * 1024);
        Build build;
        build.chapterBytes = 5000;
        fixtures::WriteZip(name + QStringLiteral(".epub"), Entries(spec, build, prose, textRandom));
        break;
    }
    case 1: library::WritePdfBook(name + QStringLiteral(".pdf"), book, prose, textRandom); break;
    case 2:
        if (turn % 2 == 0)
            library::WriteMobiBook(name + QStringLiteral(".azw3"), book, 8, false, prose, textRandom);
        else
            library::WriteMobiBook(name + QStringLiteral(".mobi"), book, 6, turn % 4 == 3, prose, textRandom);
        break;
    default: {
        const bool russian = turn % 2 == 1;
        if (russian) {
            const size_t author = static_cast<size_t>(i) % 97;
            book.creators = {Pick(kGivenRu, author) + QLatin1Char(' ') + Pick(kFamilyRu, author * 7 + 3)};
            book.title = QStringLiteral("%1 и %2 %3").arg(Pick(kWordsRu, random()), Pick(kWordsRu, random())).arg(i);
            book.language = QStringLiteral("ru");
            if (!book.series.isEmpty()) book.series = QStringLiteral("Цикл «%1»").arg(Pick(kWordsRu, author));
        }
        const bool zipped = turn % 4 >= 2;
        library::WriteFb2Book(name + QLatin1String(zipped ? ".fb2.zip" : ".fb2"), book, russian, zipped, prose,
                              textRandom);
        break;
    }
    }
}

bool ParseShape(const char* text, Shape& shape)
{
    if (std::strcmp(text, "median") == 0)
        shape = Shape::Median;
    else if (std::strcmp(text, "mixed") == 0)
        shape = Shape::Mixed;
    else if (std::strcmp(text, "old") == 0)
        shape = Shape::Old;
    else if (std::strcmp(text, "formats") == 0)
        shape = Shape::Formats;
    else
        return false;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Shape shape = Shape::Median;
    std::vector<const char*> positional;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--shape=", 8) == 0) {
            if (!ParseShape(argv[i] + 8, shape)) {
                std::fprintf(stderr, "unknown shape %s (median, mixed, old or formats)\n", argv[i] + 8);
                return 2;
            }
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            // --help and the like: never taken for the folder to fill.
            positional.clear();
            break;
        } else {
            positional.push_back(argv[i]);
        }
    }
    if (positional.empty()) {
        std::fprintf(stderr, "usage: %s OUTDIR [COUNT=2000] [COVER_KB] [--shape=median|mixed|old|formats]\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(positional[0]);
    const int count = positional.size() > 1 ? std::atoi(positional[1]) : 2000;
    const int coverKb = positional.size() > 2 ? std::atoi(positional[2]) : (shape == Shape::Old ? 300 : 120);
    if (count <= 0 || coverKb < 0) {
        std::fprintf(stderr, "COUNT must be positive and COVER_KB not negative\n");
        return 2;
    }

    std::mt19937 random(20261213);
    // Text has a generator of its own, so that the old shape's books stay byte for byte as they were.
    std::mt19937 textRandom(1);
    const Prose prose(textRandom);
    try {
        for (int i = 0; i < count; ++i) {
            const size_t author = static_cast<size_t>(i) % 97;  // about twenty books per author
            fixtures::BookSpec spec;
            spec.creator = Pick(library::kGiven, author) + QLatin1Char(' ') + Pick(library::kFamily, author * 7 + 3);
            spec.title = QStringLiteral("The %1 of %2 %3")
                             .arg(Pick(library::kWords, random()), Pick(library::kWords, random()))
                             .arg(i);
            spec.language = Pick(library::kLanguages, author);
            if (i % 3 == 0) {
                spec.series = Pick(library::kWords, author) + QStringLiteral(" Cycle");
                spec.seriesIndex = QString::number(i / 3 % 12 + 1);
            }
            const QString folder = out + QStringLiteral("/shelf%1/box%2").arg(i % 8).arg(i % 5);
            if (!QDir().mkpath(folder)) throw std::runtime_error("cannot create " + folder.toStdString());

            if (shape == Shape::Formats) {
                library::Book book;
                book.creators = {spec.creator};
                book.title = spec.title;
                book.language = spec.language;
                book.series = spec.series;
                book.seriesIndex = spec.seriesIndex;
                book.date = QStringLiteral("20%1-%2-01")
                                .arg(5 + random() % 20, 2, 10, QLatin1Char('0'))
                                .arg(1 + random() % 12, 2, 10, QLatin1Char('0'));
                WriteFormatsBook(folder, i, book, prose, random, textRandom);
                continue;
            }

            Build build;
            build.coverKb = coverKb;
            if (shape == Shape::Old) {
                build.chapters = 5;
            } else if (shape == Shape::Mixed && i % 4 == 3) {
                build.chapters = 150;
                build.chapterBytes = 5000;
                build.sectionsPerChapter = 1;
                build.descriptionBytes = 3000;
                build.coverKb = 1200;
            } else {
                build.chapterBytes = 5000;
            }
            spec.chapters = build.chapters;
            // The cover: incompressible bytes, stored, as a JPEG is; the book has its size on disk
            // as well as in the archive.
            spec.padding.resize(build.coverKb * 1024);
            for (char& byte : spec.padding) byte = static_cast<char>(random());

            fixtures::WriteZip(folder + QStringLiteral("/book-%1.epub").arg(i, 5, 10, QLatin1Char('0')),
                               Entries(spec, build, prose, textRandom));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::printf("%d books written to %s\n", count, positional[0]);
    return 0;
}
