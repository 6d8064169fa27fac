#pragma once
// What the library generator's book writers share: the books' metadata, prose-like text and the
// bytes that stand for pictures.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace library {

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

// The metadata of one generated book, whatever its format.
struct Book {
    QStringList creators;  // "Given Family"
    QString title;
    QString language;  // "hu", "en", "de"; "ru" for the books in windows-1251
    QString series;    // empty: none
    QString seriesIndex;
    QString publisher = QStringLiteral("A Publisher");
    QString date;  // "2014-03-01"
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

// A number between low and high, both included.
inline int Between(std::mt19937& random, int low, int high)
{
    return low + static_cast<int>(random() % static_cast<unsigned>(high - low + 1));
}

// Bytes that stand for a JPEG picture: the markers at both ends, incompressible bytes between, as
// a picture's compressed data is. Nothing here decodes pictures, so only the size and the
// incompressibility matter.
inline QByteArray Picture(std::mt19937& random, int bytes)
{
    QByteArray picture("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20);
    picture.reserve(bytes);
    while (picture.size() + 4 < bytes - 2) {
        const auto word = static_cast<std::uint32_t>(random());
        picture.append(reinterpret_cast<const char*>(&word), 4);
    }
    while (picture.size() < bytes - 2) picture += static_cast<char>(random());
    return picture + QByteArray("\xFF\xD9", 2);
}

// Writers of one book each; they throw std::runtime_error (or what the format's library throws)
// when the file cannot be written. Sizes and shapes are chosen from random.
void WritePdfBook(const QString& path, const Book& book, const Prose& prose, std::mt19937& random);
void WriteMobiBook(const QString& path, const Book& book, int version, bool hybrid, const Prose& prose,
                   std::mt19937& random);
void WriteFb2Book(const QString& path, const Book& book, bool windows1251, bool zipped, const Prose& prose,
                  std::mt19937& random);

}  // namespace library
