/*
 * Reads a whole file into memory under a byte limit and turns each way that can fail into a
 * finished FormatDetails failure, so callers only check whether failure is set. FileSize answers
 * with -1 rather than failing, and ReasonName gives the format name used in reason texts.
 */
#include "formats/FormatFile.h"

#include <QFile>
#include <QFileInfo>

namespace formats {

std::int64_t FileSize(const QString& path)
{
    const QFileInfo info(path);
    // Missing paths, folders and files without read permission all give -1, not 0.
    if (!info.exists() || !info.isFile() || !info.isReadable()) return -1;
    return info.size();
}

QString ReasonName(BookFormat format)
{
    switch (format) {
    // Azw3 books are named KF8 and zipped FB2 books plain FB2 in reasons.
    case BookFormat::Azw3: return QStringLiteral("KF8");
    case BookFormat::Fb2Zip: return QStringLiteral("FB2");
    default: return FormatName(format);
    }
}

FileBytes ReadWholeFile(const QString& path, BookFormat format, std::int64_t limit)
{
    FileBytes result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.failure = FailedDetails(format, ReadFailure::Unreadable,
                                       QStringLiteral("the file cannot be opened: ") + file.errorString());
        return result;
    }
    // The size is asked of the open file, and reading stops one byte past the limit anyway: a file
    // that grows after the check cannot make this read more.
    if (file.size() > limit) {
        // limit >> 20 is the limit in whole MiB, so 16777216 bytes reads "over 16 MiB".
        result.failure = FailedDetails(format, ReadFailure::TooLarge,
                                       QStringLiteral("the file is too large to read (over %1 MiB)").arg(limit >> 20));
        return result;
    }
    result.bytes = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError) {
        result.failure = FailedDetails(format, ReadFailure::Unreadable,
                                       QStringLiteral("the file cannot be read: ") + file.errorString());
        // On any failure the bytes are cleared, so a failure never comes with partial contents.
        result.bytes.clear();
    } else if (result.bytes.size() > limit) {
        result.failure = FailedDetails(format, ReadFailure::TooLarge,
                                       QStringLiteral("the file is too large to read (over %1 MiB)").arg(limit >> 20));
        result.bytes.clear();
    }
    return result;
}

}  // namespace formats
