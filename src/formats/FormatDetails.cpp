#include "formats/FormatDetails.h"

#include "formats/ComicDetails.h"
#include "formats/Fb2Details.h"
#include "formats/MobiDetails.h"
#include "formats/PdfDetails.h"

#include <exception>

FormatDetails FailedDetails(BookFormat format, ReadFailure failure, const QString& reason)
{
    FormatDetails result;
    result.format = format;
    result.failure = failure;
    result.details.ok = false;
    result.details.error = reason;
    return result;
}

namespace {

FormatDetails ReadAs(const QString& path, BookFormat format)
{
    try {
        switch (format) {
        case BookFormat::Epub: {
            FormatDetails result;
            result.format = format;
            result.details = ReadBookDetails(path);
            if (!result.details.ok) result.failure = ReadFailure::Damaged;
            return result;
        }
        case BookFormat::Pdf: return ReadPdfDetails(path);
        case BookFormat::Mobi:
        case BookFormat::Azw3: return ReadMobiDetails(path, format);
        case BookFormat::Fb2: return ReadFb2Details(path);
        case BookFormat::Fb2Zip: return ReadFb2ZipDetails(path);
        case BookFormat::Cbz: return ReadCbzDetails(path);
        case BookFormat::Cbr: return ReadCbrDetails(path);
        case BookFormat::Unknown: break;
        }
        return FailedDetails(format, ReadFailure::Unsupported, QStringLiteral("not a book file of a known format"));
    } catch (const std::exception& error) {
        // The readers fail by their result; what escapes is running out of memory and the like.
        return FailedDetails(format, ReadFailure::TooLarge,
                             QStringLiteral("the book cannot be read: ") + QString::fromUtf8(error.what()));
    }
}

}  // namespace

FormatDetails ReadFormatDetails(const QString& path)
{
    return ReadAs(path, FormatOfPath(path));
}

FormatDetails ReadOpenFormatDetails(int descriptor, BookFormat format)
{
    // The readers open files by name (qpdf, libmobi and libarchive take nothing else). The
    // descriptor's own name in /proc opens the very file it holds, whatever has become of its path.
    return ReadAs(QStringLiteral("/proc/self/fd/%1").arg(descriptor), format);
}

BookDetails ReadAnyBookDetails(const QString& path)
{
    return ReadFormatDetails(path).details;
}
