#include "formats/BookFormat.h"

#include <QFileInfo>
#include <array>

namespace {

struct Extension {
    const char* suffix;  // lower case, with the dot
    BookFormat format;
};

// Longest first, so that ".fb2.zip" is found before anything shorter could be.
constexpr std::array<Extension, 10> kExtensions{{
    {".fb2.zip", BookFormat::Fb2Zip},
    {".epub", BookFormat::Epub},
    {".azw3", BookFormat::Azw3},
    {".mobi", BookFormat::Mobi},
    {".pdf", BookFormat::Pdf},
    {".azw", BookFormat::Mobi},
    {".prc", BookFormat::Mobi},
    {".fb2", BookFormat::Fb2},
    {".cbz", BookFormat::Cbz},
    {".cbr", BookFormat::Cbr},
}};

// The known extension the file name ends with, or nullptr. Only the name is looked at: a folder
// called "x.pdf" above the file says nothing about it.
const Extension* MatchingExtension(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    for (const Extension& extension : kExtensions) {
        const QLatin1StringView suffix(extension.suffix);
        // A name that is the extension alone (".pdf") is a hidden file without one.
        if (name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseInsensitive)) return &extension;
    }
    return nullptr;
}

}  // namespace

BookFormat FormatOfPath(const QString& path)
{
    const Extension* extension = MatchingExtension(path);
    return extension ? extension->format : BookFormat::Unknown;
}

QString FormatName(BookFormat format)
{
    switch (format) {
    case BookFormat::Epub: return QStringLiteral("EPUB");
    case BookFormat::Pdf: return QStringLiteral("PDF");
    case BookFormat::Mobi: return QStringLiteral("MOBI");
    case BookFormat::Azw3: return QStringLiteral("AZW3");
    case BookFormat::Fb2: return QStringLiteral("FB2");
    case BookFormat::Fb2Zip: return QStringLiteral("FB2.ZIP");
    case BookFormat::Cbz: return QStringLiteral("CBZ");
    case BookFormat::Cbr: return QStringLiteral("CBR");
    case BookFormat::Unknown: break;
    }
    return QString();
}

QString KeptExtension(const QString& path)
{
    const Extension* extension = MatchingExtension(path);
    if (!extension) return QString();
    const QString name = QFileInfo(path).fileName();
    return name.right(static_cast<qsizetype>(std::char_traits<char>::length(extension->suffix)));
}

QStringList BookExtensions()
{
    QStringList extensions;
    for (const Extension& extension : kExtensions) extensions << QString::fromLatin1(extension.suffix);
    return extensions;
}

QStringList BookNameFilters()
{
    QStringList filters;
    for (const Extension& extension : kExtensions) filters << QLatin1Char('*') + QString::fromLatin1(extension.suffix);
    return filters;
}

QStringList BookMimeTypes()
{
    return {
        QStringLiteral("application/epub+zip"),
        QStringLiteral("application/pdf"),
        QStringLiteral("application/x-mobipocket-ebook"),
        QStringLiteral("application/vnd.amazon.ebook"),
        QStringLiteral("application/x-mobi8-ebook"),
        QStringLiteral("application/x-fictionbook+xml"),
        QStringLiteral("application/x-zip-compressed-fb2"),
        QStringLiteral("application/vnd.comicbook+zip"),
        QStringLiteral("application/vnd.comicbook-rar"),
    };
}
