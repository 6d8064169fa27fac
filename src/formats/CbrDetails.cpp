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

// The file as libarchive reads it, noting whether it read up to the file's end: an archive that
// fails there was cut short, one that fails before it is damaged. libarchive itself gives both the
// same error number.
struct Source {
    QFile file;
    bool reachedEnd = false;
    char buffer[64 * 1024];
};

la_ssize_t ReadSource(archive*, void* data, const void** block)
{
    auto* source = static_cast<Source*>(data);
    const qint64 read = source->file.read(source->buffer, sizeof source->buffer);
    if (read <= 0) source->reachedEnd = true;
    *block = source->buffer;
    return read < 0 ? ARCHIVE_FATAL : static_cast<la_ssize_t>(read);
}

Archive OpenRar(Source& source)
{
    Archive a(archive_read_new());
    if (!a) return a;
    archive_read_support_format_rar(a.get());
    archive_read_support_format_rar5(a.get());
    if (archive_read_open(a.get(), &source, nullptr, &ReadSource, nullptr) != ARCHIVE_OK) a.reset();
    return a;
}

// The current entry's data, up to limit bytes; nullopt when it reads no further or is larger
// (*tooLarge says which).
std::optional<QByteArray> ReadData(archive* a, std::int64_t limit, bool* tooLarge)
{
    QByteArray bytes;
    char chunk[16384];
    *tooLarge = false;
    for (;;) {
        const la_ssize_t read = archive_read_data(a, chunk, sizeof chunk);
        if (read < 0) return std::nullopt;
        if (read == 0) return bytes;
        if (bytes.size() + read > limit) {
            *tooLarge = true;
            return std::nullopt;
        }
        bytes.append(chunk, static_cast<qsizetype>(read));
    }
}

QString EntryName(archive_entry* entry)
{
    if (const char* utf8 = archive_entry_pathname_utf8(entry)) return QString::fromUtf8(utf8);
    if (const char* name = archive_entry_pathname(entry)) return QString::fromLocal8Bit(name);
    return QString();
}

// What went wrong with the archive, for the part named.
FormatDetails ArchiveFailure(archive* a, const Source& source, const QString& part)
{
    if (source.reachedEnd)
        return FailedDetails(BookFormat::Cbr, ReadFailure::CutShort, QStringLiteral("the file is cut short"));
    const char* error = archive_error_string(a);
    if (!error) return FailedDetails(BookFormat::Cbr, ReadFailure::Damaged, part + QStringLiteral(" cannot be read"));
    return FailedDetails(BookFormat::Cbr, ReadFailure::Damaged,
                         part + QStringLiteral(" cannot be read: ") + QString::fromUtf8(error));
}

// Folders and links are passed over. An archiver on Windows stores attributes without a file type,
// which libarchive gives as none: such an entry is a file too.
bool IsFile(archive_entry* entry)
{
    const auto type = archive_entry_filetype(entry);
    return type == AE_IFREG || type == 0;
}

// RAR 4 and RAR 5 archives both start so; what follows tells them apart.
bool StartsLikeRar(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(6) == QByteArrayLiteral("Rar!\x1a\x07");
}

}  // namespace

FormatDetails ReadCbrDetails(const QString& path)
{
    if (FileSize(path) < 0)
        return FailedDetails(BookFormat::Cbr, ReadFailure::Unreadable, QStringLiteral("the file cannot be opened"));
    if (!StartsLikeRar(path))
        return FailedDetails(BookFormat::Cbr, ReadFailure::NotThisFormat,
                             QStringLiteral("not a CBR file: it is not a RAR archive"));
    try {
        auto source = std::make_unique<Source>();
        source->file.setFileName(path);
        if (!source->file.open(QIODevice::ReadOnly))
            return FailedDetails(BookFormat::Cbr, ReadFailure::Unreadable, QStringLiteral("the file cannot be opened"));
        Archive a = OpenRar(*source);
        if (!a)
            return FailedDetails(BookFormat::Cbr, ReadFailure::Damaged,
                                 QStringLiteral("the RAR archive cannot be read"));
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
                return ArchiveFailure(a.get(), *source, QStringLiteral("the RAR archive"));
            if (pages.size() >= kMaxArchiveEntries)
                return FailedDetails(BookFormat::Cbr, ReadFailure::TooLarge,
                                     QStringLiteral("the archive lists too many entries"));
            if (!IsFile(entry)) continue;
            const QString name = EntryName(entry);
            if (IsPageImage(name)) pages << name;
            if (!comicInfoRead &&
                name.section(QLatin1Char('/'), -1).compare(QLatin1String("ComicInfo.xml"), Qt::CaseInsensitive) == 0) {
                comicInfoRead = true;
                bool tooLarge = false;
                const std::optional<QByteArray> document = ReadData(a.get(), kMaxReadSize, &tooLarge);
                if (tooLarge)
                    return FailedDetails(BookFormat::Cbr, ReadFailure::TooLarge,
                                         QStringLiteral("the comic's ComicInfo.xml is too large to read"));
                if (!document) return ArchiveFailure(a.get(), *source, QStringLiteral("the comic's ComicInfo.xml"));
                if (!ReadComicInfo(*document, details))
                    return FailedDetails(BookFormat::Cbr, ReadFailure::Damaged, details.error);
            }
        }
        if (pages.isEmpty() && !comicInfoRead)
            return FailedDetails(BookFormat::Cbr, ReadFailure::NotThisFormat,
                                 QStringLiteral("not a CBR file: the archive holds no page images"));
        if (!pages.isEmpty()) {
            // The cover, on a second walk: entries cannot be gone back to in a RAR archive.
            const QString cover = pages[FirstInNameOrder(pages)];
            Source& second = *source;
            second.reachedEnd = false;
            Archive again = second.file.seek(0) ? OpenRar(second) : Archive();
            while (again && archive_read_next_header(again.get(), &entry) == ARCHIVE_OK) {
                if (!IsFile(entry) || EntryName(entry) != cover) continue;
                bool tooLarge = false;
                if (std::optional<QByteArray> bytes = ReadData(again.get(), kMaxCoverSize, &tooLarge))
                    details.cover = std::move(*bytes);
                break;
            }
        }
        details.ok = true;
        return result;
    } catch (const std::exception&) {
        return FailedDetails(BookFormat::Cbr, ReadFailure::TooLarge,
                             QStringLiteral("the archive is too large to read"));
    }
}
