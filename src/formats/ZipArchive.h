#pragma once
// The ZIP archives of the other formats (an FB2 book zipped alone, a CBZ comic) read with libzip
// under the EPUB reader's limits: the directory is listed once, and an entry is read whole only
// when it is within the cap the caller gives.

#include "formats/FormatDetails.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

struct zip;

namespace formats {

struct ZipItem {
    QString name;             // the stored name, decoded (UTF-8 where flagged or valid, else CP437)
    std::uint64_t index = 0;  // libzip's index
    std::int64_t size = -1;   // the uncompressed size the directory claims; -1 when it gives none
};

class ZipArchive {
public:
    // Opens the archive at path; Failure() says why when it does not open. format is the format
    // the reasons name.
    ZipArchive(const QString& path, BookFormat format);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    const std::optional<FormatDetails>& Failure() const { return m_failure; }
    // The entries that are files (not folders), in the archive's order.
    const std::vector<ZipItem>& Items() const { return m_items; }

    // The entry's bytes when they read whole, match their CRC and are no more than limit;
    // otherwise nullopt, the reason in *reason and its kind in *kind (TooLarge, Encrypted or
    // Damaged). The claimed size is not trusted: reading stops past the limit whatever the
    // directory says.
    std::optional<QByteArray> Read(const ZipItem& item, std::int64_t limit, QString* reason, ReadFailure* kind) const;

private:
    void Open(const QString& path, BookFormat format);

    zip* m_archive = nullptr;
    std::optional<FormatDetails> m_failure;
    std::vector<ZipItem> m_items;
};

}  // namespace formats
