// A Kindle book: a Mobipocket file (.mobi: the old part alone, or the old and the KF8 part in one
// hybrid file, as converters write them) or a KF8 part alone (.azw3), its details in EXTH records.

#include "Library.h"
#include "MobiBuilder.h"

#include <QFile>

#include <stdexcept>

namespace library {

namespace {

// The locale of the MOBI header: the language's Windows code (English 9, German 7, Hungarian 14).
std::uint32_t Locale(const QString& language)
{
    if (language == QLatin1String("de")) return 7;
    if (language == QLatin1String("hu")) return 14;
    return 9;
}

// The book's text as a converter lays it out: chapters of paragraphs in one HTML document.
QByteArray Html(const Prose& prose, std::mt19937& random, int bytes)
{
    QByteArray html = "<html><head><guide></guide></head><body>";
    html.reserve(bytes + 4096);
    for (int chapter = 1; html.size() < bytes; ++chapter) {
        html += "<mbp:pagebreak/><h2>Chapter " + QByteArray::number(chapter) + "</h2>";
        for (int p = 0; p < 12 && html.size() < bytes; ++p) html += "<p>" + prose.Text(random, 700) + "</p>";
    }
    return html + "</body></html>";
}

mobitest::Part PartOf(const Book& book, int version)
{
    mobitest::Part part;
    part.version = version;
    part.fullName = book.title.toUtf8();
    part.locale = Locale(book.language);
    for (const QString& creator : book.creators) part.exth.emplace_back(100, creator.toUtf8());
    part.exth.emplace_back(101, book.publisher.toUtf8());
    part.exth.emplace_back(106, book.date.toUtf8());
    part.exth.emplace_back(503, book.title.toUtf8());
    part.exth.emplace_back(524, book.language.toUtf8());
    return part;
}

// The cover (image 0, EXTH 201) and a few pictures.
void AddPictures(mobitest::Part& part, std::mt19937& random)
{
    part.images.push_back(Picture(random, Between(random, 100, 400) * 1024));
    const int pictures = Between(random, 0, 3);
    for (int i = 0; i < pictures; ++i) part.images.push_back(Picture(random, Between(random, 50, 200) * 1024));
    part.exth.emplace_back(201, mobitest::Number(0));
}

}  // namespace

void WriteMobiBook(const QString& path, const Book& book, int version, bool hybrid, const Prose& prose,
                   std::mt19937& random)
{
    // 0.5 to 2 MB. The text is stored uncompressed here, where real books compress it to about
    // half, so 300 to 900 KB of it stand for a novel; the pictures add 100 KB to 1 MB. A hybrid file
    // holds the text twice, once a part, and its pictures once, in the Mobipocket part.
    QByteArray file;
    if (hybrid) {
        mobitest::Part mobipocket = PartOf(book, 6);
        mobitest::Part kf8 = PartOf(book, 8);
        const int textBytes = Between(random, 300, 600) * 1024;
        mobipocket.text = Html(prose, random, textBytes);
        kf8.text = Html(prose, random, textBytes);
        AddPictures(mobipocket, random);
        file = mobitest::HybridBook(mobipocket, kf8);
    } else {
        mobitest::Part part = PartOf(book, version);
        part.text = Html(prose, random, Between(random, 300, 900) * 1024);
        AddPictures(part, random);
        file = mobitest::Book(part);
    }
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(file) != file.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

}  // namespace library
