#include "formats/ComicDetails.h"

#include "formats/FormatFile.h"
#include "formats/ZipArchive.h"

FormatDetails ReadCbzDetails(const QString& path)
{
    using namespace formats;
    const ZipArchive archive(path, BookFormat::Cbz);
    if (archive.Failure()) return *archive.Failure();

    FormatDetails result;
    result.format = BookFormat::Cbz;
    BookDetails& details = result.details;
    // ComicInfo.xml belongs at the top of the archive; some tools put it in the pages' folder.
    const ZipItem* info = nullptr;
    QStringList pages;
    std::vector<const ZipItem*> pageItems;
    for (const ZipItem& item : archive.Items()) {
        // An EPUB book is a ZIP archive of images too; its first entry says what it is.
        if (item.index == 0 && item.name == QLatin1String("mimetype")) {
            QString reason;
            ReadFailure failure;
            if (archive.Read(item, 64, &reason, &failure).value_or(QByteArray()).trimmed() == "application/epub+zip")
                return FailedDetails(BookFormat::Cbz, ReadFailure::NotThisFormat,
                                     QStringLiteral("not a CBZ file: it is an EPUB book"));
        }
        const bool topLevel = !item.name.contains(QLatin1Char('/'));
        if (item.name.section(QLatin1Char('/'), -1).compare(QLatin1String("ComicInfo.xml"), Qt::CaseInsensitive) == 0 &&
            (!info || (topLevel && info->name.contains(QLatin1Char('/')))))
            info = &item;
        if (IsPageImage(item.name)) {
            pages << item.name;
            pageItems.push_back(&item);
        }
    }
    if (!info && pages.isEmpty())
        return FailedDetails(BookFormat::Cbz, ReadFailure::NotThisFormat,
                             QStringLiteral("not a CBZ file: the archive holds no page images"));

    if (info) {
        QString reason;
        ReadFailure failure;
        const std::optional<QByteArray> document = archive.Read(*info, kMaxReadSize, &reason, &failure);
        if (!document) return FailedDetails(BookFormat::Cbz, failure, reason);
        if (!ReadComicInfo(*document, details))
            return FailedDetails(BookFormat::Cbz, ReadFailure::Damaged, details.error);
    }
    if (!pages.isEmpty()) {
        // The cover is what a reader shows first; one too large or unreadable is left out, the
        // comic's details stand without it.
        const ZipItem& cover = *pageItems[static_cast<std::size_t>(FirstInNameOrder(pages))];
        QString reason;
        ReadFailure failure;
        if (std::optional<QByteArray> bytes = archive.Read(cover, kMaxCoverSize, &reason, &failure))
            details.cover = std::move(*bytes);
    }
    details.ok = true;
    return result;
}
