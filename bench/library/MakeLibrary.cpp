// Writes a synthetic library of generated EPUB books for the organize benchmark:
//   varnok_make_library OUTDIR [COUNT=2000] [SIZE_KB=300]
// Books get real metadata (several authors with several books each, three languages, every third
// book in a series) and are spread over a few nested folders, as a download folder would be.

#include "EpubBuilder.h"

#include <QByteArray>
#include <QDir>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <random>

namespace {

const char* const kGiven[] = {"Anna", "Béla", "Clara", "Dénes", "Eva", "Ferenc", "Gizella", "Hugo",
                              "Ilona", "János", "Kata", "László", "Mária", "Nándor", "Olga", "Péter"};
const char* const kFamily[] = {"Kiss", "Nagy", "Szabó", "Tóth", "Varga", "Horváth", "Smith", "Jones",
                               "Müller", "Schmidt", "Brown", "Weber", "Fischer", "Molnár", "Farkas"};
const char* const kWords[] = {"Night", "River", "Stone", "Garden", "Winter", "Letters", "Crown", "Shadow",
                              "Harbour", "Glass", "Orchard", "Bridge", "Fire", "Silence", "Road", "Salt"};
const char* const kLanguages[] = {"hu", "en", "de"};

template <typename T, size_t N>
QString Pick(const T (&table)[N], size_t index)
{
    return QString::fromUtf8(table[index % N]);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTDIR [COUNT=2000] [SIZE_KB=300]\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const int count = argc > 2 ? std::atoi(argv[2]) : 2000;
    const int sizeKb = argc > 3 ? std::atoi(argv[3]) : 300;
    if (count <= 0 || sizeKb < 0) {
        std::fprintf(stderr, "COUNT must be positive and SIZE_KB not negative\n");
        return 2;
    }

    std::mt19937 random(20261213);
    try {
        for (int i = 0; i < count; ++i) {
            const size_t author = static_cast<size_t>(i) % 97;  // about twenty books per author
            fixtures::BookSpec spec;
            spec.creator = Pick(kGiven, author) + QLatin1Char(' ') + Pick(kFamily, author * 7 + 3);
            spec.title = QStringLiteral("The %1 of %2 %3")
                             .arg(Pick(kWords, random()), Pick(kWords, random()))
                             .arg(i);
            spec.language = Pick(kLanguages, author);
            if (i % 3 == 0) {
                spec.series = Pick(kWords, author) + QStringLiteral(" Cycle");
                spec.seriesIndex = QString::number(i / 3 % 12 + 1);
            }
            spec.chapters = 5;
            // Incompressible bytes, stored: the book has its size on disk as well as in the archive.
            spec.padding.resize(sizeKb * 1024);
            for (char& byte : spec.padding) byte = static_cast<char>(random());

            const QString folder = out + QStringLiteral("/shelf%1/box%2").arg(i % 8).arg(i % 5);
            if (!QDir().mkpath(folder)) throw std::runtime_error("cannot create " + folder.toStdString());
            fixtures::WriteBook(folder + QStringLiteral("/book-%1.epub").arg(i, 5, 10, QLatin1Char('0')), spec);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::printf("%d books written to %s\n", count, argv[1]);
    return 0;
}
