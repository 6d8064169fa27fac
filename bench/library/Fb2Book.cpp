// An FB2 book: one XML document with the whole text and the cover in base64, in UTF-8 or in
// windows-1251 as much of the older Russian-language collections are, plain (.fb2) or zipped alone
// (.fb2.zip) as those collections often hand them out.

#include "EpubBuilder.h"
#include "Library.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>
#include <unicode/ucnv.h>

namespace library {

namespace {

using fixtures::XmlEscape;

QByteArray Encode(const QString& text, const char* encoding)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(encoding, &status);
    if (U_FAILURE(status)) throw std::runtime_error(std::string("ICU has no converter for ") + encoding);
    QByteArray out(text.size() * UCNV_GET_MAX_BYTES_FOR_STRING(1, ucnv_getMaxCharSize(converter)) + 16, '\0');
    const int32_t length = ucnv_fromUChars(converter, out.data(), static_cast<int32_t>(out.size()),
                                           reinterpret_cast<const UChar*>(text.utf16()),
                                           static_cast<int32_t>(text.size()), &status);
    ucnv_close(converter);
    if (U_FAILURE(status)) throw std::runtime_error(std::string("cannot encode the book in ") + encoding);
    out.resize(length);
    return out;
}

// The prose's letters as the book's language writes them: a Russian book's text is Cyrillic,
// which windows-1251 stores in one byte a letter as ASCII does, so both weigh the same.
QString Letters(const QByteArray& prose, bool cyrillic)
{
    QString text = QString::fromLatin1(prose);
    if (cyrillic) {
        for (QChar& c : text)
            if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(0x0430 + (c.unicode() - 'a'));
    }
    return text;
}

QString TitleInfo(const Book& book)
{
    QString info = QStringLiteral("  <title-info>\n    <genre>prose_contemporary</genre>\n");
    for (const QString& creator : book.creators) {
        const qsizetype space = creator.indexOf(QLatin1Char(' '));
        info += QStringLiteral("    <author><first-name>%1</first-name><last-name>%2</last-name></author>\n")
                    .arg(XmlEscape(creator.left(space)), XmlEscape(creator.mid(space + 1)));
    }
    info += QStringLiteral("    <book-title>%1</book-title>\n    <date>%2</date>\n"
                           "    <coverpage><image l:href=\"#cover.jpg\"/></coverpage>\n    <lang>%3</lang>\n")
                .arg(XmlEscape(book.title), book.date.left(4), book.language);
    if (!book.series.isEmpty())
        info +=
            QStringLiteral("    <sequence name=\"%1\" number=\"%2\"/>\n").arg(XmlEscape(book.series), book.seriesIndex);
    return info + QStringLiteral("  </title-info>\n");
}

}  // namespace

void WriteFb2Book(const QString& path, const Book& book, bool windows1251, bool zipped, const Prose& prose,
                  std::mt19937& random)
{
    // 0.5 to 1.5 MB unzipped: 400 KB to 1.1 MB of text (a novel, with its markup) and a cover of
    // 80 to 250 KB, a third more in base64. Zipped, the text shrinks to about half.
    QString document = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n"
                                      "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
                                      "xmlns:l=\"http://www.w3.org/1999/xlink\">\n<description>\n")
                           .arg(QLatin1String(windows1251 ? "windows-1251" : "UTF-8"));
    document += TitleInfo(book);
    document += QStringLiteral("  <document-info><author><nickname>scanner</nickname></author>"
                               "<program-used>A Converter 3.1</program-used><date value=\"%1\">%1</date>"
                               "<id>%2</id><version>1.0</version></document-info>\n"
                               "  <publish-info><publisher>%3</publisher><year>%4</year></publish-info>\n"
                               "</description>\n<body>\n<title><p>%5</p></title>\n")
                    .arg(book.date, QString::number(random(), 16), XmlEscape(book.publisher), book.date.left(4),
                         XmlEscape(book.title));
    const int textBytes = Between(random, 400, 1100) * 1024;
    qsizetype written = 0;
    for (int chapter = 1; written < textBytes; ++chapter) {
        document += QStringLiteral("<section><title><p>%1</p></title>\n").arg(chapter);
        for (int p = 0; p < 12 && written < textBytes; ++p) {
            const QByteArray paragraph = prose.Text(random, 700);
            written += paragraph.size() + 8;
            document += QStringLiteral("<p>") + Letters(paragraph, windows1251) + QStringLiteral("</p>\n");
        }
        document += QStringLiteral("</section>\n");
    }
    document += QStringLiteral("</body>\n");
    QByteArray bytes = windows1251 ? Encode(document, "windows-1251") : document.toUtf8();

    const QByteArray cover = Picture(random, Between(random, 80, 250) * 1024).toBase64();
    bytes += "<binary id=\"cover.jpg\" content-type=\"image/jpeg\">\n";
    for (qsizetype at = 0; at < cover.size(); at += 76) bytes += cover.mid(at, 76) + '\n';
    bytes += "</binary>\n</FictionBook>\n";

    if (zipped) {
        // The archive holds the document alone, under the book's name less ".zip".
        fixtures::WriteZip(path, {{QFileInfo(path).fileName().chopped(4), bytes, fixtures::Method::Deflate}});
        return;
    }
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

}  // namespace library
