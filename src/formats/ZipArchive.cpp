/*
 * Opens a ZIP archive read-only with libzip, lists its file entries once in the constructor, and
 * reads single entries on demand. When the open fails, Open sorts the failure into unreadable, cut
 * short or not a ZIP, and it also caps the entry count. Any exception thrown while listing becomes
 * a TooLarge failure. Read streams an entry in 16 KiB chunks and checks the size as it goes, so
 * the cap holds even when the directory's size is wrong.
 */
#include "formats/ZipArchive.h"

#include "formats/FormatFile.h"

#include <zip.h>

#include <QFile>
#include <array>
#include <memory>

namespace formats {

namespace {

// Lets the unique_ptr in Read close an opened entry on every return path.
struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Whether the file starts as a ZIP archive does (a local file header): one that does but that
// libzip cannot open has lost its end, where the directory is.
bool StartsLikeZip(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    return file.read(4) == QByteArrayLiteral("PK\x03\x04");
}

}  // namespace

ZipArchive::ZipArchive(const QString& path, BookFormat format)
{
    try {
        Open(path, format);
    } catch (const std::exception&) {
        // An exception while listing, such as a failed allocation, is reported as TooLarge; the
        // destructor still discards any archive that opened.
        m_failure = FailedDetails(format, ReadFailure::TooLarge, QStringLiteral("the archive is too large to read"));
    }
}

ZipArchive::~ZipArchive()
{
    if (m_archive) zip_discard(m_archive);  // read-only: nothing to write back
}

void ZipArchive::Open(const QString& path, BookFormat format)
{
    // A file that cannot be sized is reported as unreadable before libzip is asked to open it.
    if (FileSize(path) < 0) {
        m_failure = FailedDetails(format, ReadFailure::Unreadable, QStringLiteral("the file cannot be opened"));
        return;
    }
    int code = 0;
    m_archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!m_archive) {
        if (code == ZIP_ER_OPEN || code == ZIP_ER_READ) {
            m_failure = FailedDetails(format, ReadFailure::Unreadable, QStringLiteral("the file cannot be read"));
        } else if (StartsLikeZip(path)) {
            m_failure = FailedDetails(format, ReadFailure::CutShort,
                                      QStringLiteral("the file is cut short: its archive directory is missing"));
        } else {
            m_failure = FailedDetails(format, ReadFailure::NotThisFormat,
                                      QStringLiteral("not a %1 file: it is not a ZIP archive").arg(ReasonName(format)));
        }
        return;
    }
    const zip_int64_t count = zip_get_num_entries(m_archive, 0);
    // This check comes before reserve, so a directory that claims a huge count is refused instead
    // of being allocated for.
    if (count > kMaxArchiveEntries) {
        m_failure = FailedDetails(format, ReadFailure::TooLarge,
                                  QStringLiteral("the archive lists too many entries (%1)").arg(count));
        return;
    }
    m_items.reserve(static_cast<std::size_t>(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(m_archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_NAME))
            continue;
        ZipItem item;
        item.name = QString::fromUtf8(stat.name);
        // Nameless entries and entries ending in a slash are skipped, so Items() can hold fewer
        // entries than count, and index keeps libzip's own numbering.
        if (item.name.isEmpty() || item.name.endsWith(QLatin1Char('/'))) continue;  // a folder
        item.index = static_cast<std::uint64_t>(i);
        // A size above INT64_MAX is treated as unknown (-1); Read's claimed-size check lets such
        // an entry through to the streaming check.
        item.size = (stat.valid & ZIP_STAT_SIZE) && stat.size <= static_cast<zip_uint64_t>(INT64_MAX)
            ? static_cast<std::int64_t>(stat.size)
            : -1;
        m_items.push_back(std::move(item));
    }
}

std::optional<QByteArray> ZipArchive::Read(const ZipItem& item, std::int64_t limit, QString* reason,
                                           ReadFailure* kind) const
{
    *kind = ReadFailure::TooLarge;
    // kind starts as TooLarge so that the catch below, which sets only reason, reports that kind.
    try {
        // The claimed size is checked first so the read can fail early; an unknown size of -1
        // never exceeds a non-negative limit, so it is caught while reading instead.
        if (item.size > limit) {
            *reason = QStringLiteral("the entry %1 is too large to read").arg(item.name);
            return std::nullopt;
        }
        std::unique_ptr<zip_file_t, EntryCloser> file(zip_fopen_index(m_archive, item.index, 0));
        if (!file) {
            const int code = zip_error_code_zip(zip_get_error(m_archive));
            if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP) {
                *kind = ReadFailure::Encrypted;
                *reason = QStringLiteral("the entry %1 is encrypted").arg(item.name);
            } else {
                *kind = ReadFailure::Damaged;
                *reason = QStringLiteral("the entry %1 cannot be read: %2")
                              .arg(item.name, QString::fromUtf8(zip_strerror(m_archive)));
            }
            return std::nullopt;
        }
        QByteArray bytes;
        // The reserve is bounded by limit, because any larger claimed size has already returned
        // above.
        if (item.size > 0) bytes.reserve(static_cast<qsizetype>(item.size));
        std::array<char, 16384> chunk;
        for (;;) {
            const zip_int64_t read = zip_fread(file.get(), chunk.data(), chunk.size());
            if (read < 0) {
                // Damaged data, a failed CRC check (libzip checks it at the end) or data cut short.
                *kind = ReadFailure::Damaged;
                *reason = QStringLiteral("the entry %1 is damaged or cut short: %2")
                              .arg(item.name, QString::fromUtf8(zip_file_strerror(file.get())));
                return std::nullopt;
            }
            if (read == 0) break;
            // Example: with a limit of 1000, an entry that claims 500 bytes but holds 20000 passes
            // the first check, yet its first 16384-byte chunk exceeds the limit and the read stops
            // here.
            if (bytes.size() + read > limit) {
                *kind = ReadFailure::TooLarge;
                *reason = QStringLiteral("the entry %1 is too large to read").arg(item.name);
                return std::nullopt;
            }
            bytes.append(chunk.data(), static_cast<qsizetype>(read));
        }
        return bytes;
    } catch (const std::exception&) {
        *reason = QStringLiteral("the entry %1 is too large to read").arg(item.name);
        return std::nullopt;
    }
}

}  // namespace formats
