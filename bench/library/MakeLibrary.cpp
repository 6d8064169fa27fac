// Writes a synthetic library of generated EPUB books for the benchmarks:
//   varnok_make_library OUTDIR [COUNT=2000] [COVER_KB] [--shape=median|mixed|old]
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

#include "EpubBuilder.h"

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

const char* const kGiven[] = {"Anna",  "Béla",  "Clara", "Dénes",  "Eva",   "Ferenc", "Gizella", "Hugo",
                              "Ilona", "János", "Kata",  "László", "Mária", "Nándor", "Olga",    "Péter"};
const char* const kFamily[] = {"Kiss",   "Nagy",    "Szabó", "Tóth",  "Varga",   "Horváth", "Smith", "Jones",
                               "Müller", "Schmidt", "Brown", "Weber", "Fischer", "Molnár",  "Farkas"};
const char* const kWords[] = {"Night",   "River", "Stone",   "Garden", "Winter", "Letters", "Crown", "Shadow",
                              "Harbour", "Glass", "Orchard", "Bridge", "Fire",   "Silence", "Road",  "Salt"};
const char* const kLanguages[] = {"hu", "en", "de"};

template <typename T, size_t N>
QString Pick(const T (&table)[N], size_t index)
{
    return QString::fromUtf8(table[index % N]);
}

enum class Shape { Median, Mixed, Old };

// How one book is built beyond its metadata.
struct Build {
    int chapters = 30;
    int chapterBytes = 0;        // raw text of each chapter; 0: the fixture's short chapter
    int sectionsPerChapter = 0;  // nested NCX points below each chapter's point
    int descriptionBytes = 0;
    int coverKb = 120;
};

// Prose-like text: words of a fixed vocabulary drawn at random; Deflate packs it to a little over
// half, where real chapters shrink to a third or so, so the chapters are shorter than real ones.
class Prose {
public:
    explicit Prose(std::mt19937& random)
    {
        for (int i = 0; i < 2048; ++i) {
            QByteArray word;
            const int length = 2 + static_cast<int>(random() % 9);
            for (int c = 0; c < length; ++c) word += static_cast<char>('a' + random() % 26);
            m_vocabulary.push_back(word);
        }
    }
    QByteArray Text(std::mt19937& random, int bytes) const
    {
        QByteArray text;
        text.reserve(bytes + 16);
        int sentence = 0;
        while (text.size() < bytes) {
            text += m_vocabulary[random() % m_vocabulary.size()];
            text += (++sentence % 14 == 0) ? ". " : " ";
        }
        return text;
    }

private:
    std::vector<QByteArray> m_vocabulary;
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

bool ParseShape(const char* text, Shape& shape)
{
    if (std::strcmp(text, "median") == 0)
        shape = Shape::Median;
    else if (std::strcmp(text, "mixed") == 0)
        shape = Shape::Mixed;
    else if (std::strcmp(text, "old") == 0)
        shape = Shape::Old;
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
                std::fprintf(stderr, "unknown shape %s (median, mixed or old)\n", argv[i] + 8);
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
        std::fprintf(stderr, "usage: %s OUTDIR [COUNT=2000] [COVER_KB] [--shape=median|mixed|old]\n", argv[0]);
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
            spec.creator = Pick(kGiven, author) + QLatin1Char(' ') + Pick(kFamily, author * 7 + 3);
            spec.title = QStringLiteral("The %1 of %2 %3").arg(Pick(kWords, random()), Pick(kWords, random())).arg(i);
            spec.language = Pick(kLanguages, author);
            if (i % 3 == 0) {
                spec.series = Pick(kWords, author) + QStringLiteral(" Cycle");
                spec.seriesIndex = QString::number(i / 3 % 12 + 1);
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

            const QString folder = out + QStringLiteral("/shelf%1/box%2").arg(i % 8).arg(i % 5);
            if (!QDir().mkpath(folder)) throw std::runtime_error("cannot create " + folder.toStdString());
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
