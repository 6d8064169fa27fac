// CBR comics: RAR archives, read with libarchive (its own RAR and RAR5 readers, no unrar). A RAR
// archive has no directory at its end: its entries are headers in a row, so the archive is walked
// once to list the pages and read ComicInfo.xml, and once more up to the cover.

#include "formats/ComicDetails.h"

#include "formats/FormatFile.h"

#include <archive.h>
#include <archive_entry.h>

#include <QFile>
#include <memory>

namespace {

using namespace formats;

struct ArchiveFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
using Archive = std::unique_ptr<archive, ArchiveFree>;

Archive OpenRar(const QString& path)
{
    Archive a(archive_read_new());
    if (!a) return a;
    archive_read_support_format_rar(a.get());
    archive_read_support_format_rar5(a.get());
    if (archive_read_open_filename(a.get(), QFile::encodeName(path).constData(), 64 * 1024) != ARCHIVE_OK) a.reset();
    return a;
}

// The current entry's data, up to limit bytes; nullopt when it reads no further or is larger.
std::optional<QByteArray> ReadData(archive* a, std::int64_t limit)
{
    QByteArray bytes;
    char chunk[16384];
    for (;;) {
        const la_ssize_t read = archive_read_data(a, chunk, sizeof chunk);
        if (read < 0) return std::nullopt;
        if (read == 0) return bytes;
        if (bytes.size() + read > limit) return std::nullopt;
        bytes.append(chunk, static_cast<qsizetype>(read));
    }
}

QString EntryName(archive_entry* entry)
{
    if (const char* utf8 = archive_entry_pathname_utf8(entry)) return QString::fromUtf8(utf8);
    if (const char* name = archive_entry_pathname(entry)) return QString::fromLocal8Bit(name);
    return QString();
}

bool StartsLikeRar(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(7) == QByteArrayLiteral("Rar!\x1a\x07");
}

}  // namespace

FormatDetails ReadCbrDetails(const QString& path)
{
    if (FileSize(path) < 0) return FailedDetails(BookFormat::Cbr, ReadFailure::Unreadable, QStringLiteral("the file cannot be opened"));
    if (!StartsLikeRar(path))
        return FailedDetails(BookFormat::Cbr, ReadFailure::NotThisFormat, QStringLiteral("not a CBR file: it is not a RAR archive"));
    try {
        Archive a = OpenRar(path);
        if (!a) return FailedDetails(BookFormat::Cbr, ReadFailure::Damaged, QStringLiteral("the RAR archive cannot be read"));
        FormatDetails result;
        result.format = BookFormat::Cbr;
        BookDetails& details = result.details;
        QStringList pages;
        bool comicInfoRead = false;
        archive_entry* entry = nullptr;
        for (;;) {
            const int status = archive_read_next_header(a.get(), &entry);
            if (status == ARCHIVE_EOF) break;
            if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
                return FailedDetails(BookFormat::Cbr, ReadFailure::Damaged,
                                     QStringLiteral("the RAR archive is damaged or cut short: ") + QString::fromUtf8(archive_error_string(a.get())));
            if (pages.size() >= kMaxArchiveEntries)
                return FailedDetails(BookFormat::Cbr, ReadFailure::TooLarge, QStringLiteral("the archive lists too many entries"));
            if (archive_entry_filetype(entry) != AE_IFREG) continue;
            const QString name = EntryName(entry);
            if (IsPageImage(name)) pages << name;
            if (!comicInfoRead && name.section(QLatin1Char('/'), -1).compare(QLatin1String("ComicInfo.xml"), Qt::CaseInsensitive) == 0) {
                comicInfoRead = true;
                const std::optional<QByteArray> document = ReadData(a.get(), kMaxReadSize);
                if (!document)
                    return FailedDetails(BookFormat::Cbr, ReadFailure::Damaged, QStringLiteral("the comic's ComicInfo.xml cannot be read"));
                if (!ReadComicInfo(*document, details)) return FailedDetails(BookFormat::Cbr, ReadFailure::Damaged, details.error);
            }
        }
        if (pages.isEmpty() && !comicInfoRead)
            return FailedDetails(BookFormat::Cbr, ReadFailure::NotThisFormat, QStringLiteral("not a CBR file: the archive holds no page images"));
        if (!pages.isEmpty()) {
            // The cover, on a second walk: entries cannot be gone back to in a RAR archive.
            const QString cover = pages[FirstInNameOrder(pages)];
            Archive again = OpenRar(path);
            while (again && archive_read_next_header(again.get(), &entry) == ARCHIVE_OK) {
                if (archive_entry_filetype(entry) != AE_IFREG || EntryName(entry) != cover) continue;
                if (std::optional<QByteArray> bytes = ReadData(again.get(), kMaxCoverSize)) details.cover = std::move(*bytes);
                break;
            }
        }
        details.ok = true;
        return result;
    } catch (const std::exception&) {
        return FailedDetails(BookFormat::Cbr, ReadFailure::TooLarge, QStringLiteral("the archive is too large to read"));
    }
}
