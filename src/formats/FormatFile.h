#pragma once
// The limits the readers of the other formats work under, and reading a whole file under them.
// The EPUB reader caps every entry it inflates at TEpuB::kMaxEntrySize; the same cap bounds what
// these readers take into memory at once, so no book of any format costs more than an EPUB may.

#include "epub/TEpuB.h"
#include "formats/FormatDetails.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace formats {

// The most a reader takes into memory from one file or one archive entry: a whole FB2 file, an
// FB2 or ComicInfo entry, a cover.
constexpr std::int64_t kMaxReadSize = TEpuB::kMaxEntrySize;
// A Mobipocket reader loads every record of the file; books with many images are large, and the
// format's own offsets are 32 bits.
constexpr std::int64_t kMaxMobiFileSize = 512ll * 1024 * 1024;
// A cover larger than this is left out rather than carried around with the details.
constexpr std::int64_t kMaxCoverSize = 16ll * 1024 * 1024;
// Entries an archive may list. A comic of a thousand pages lists a thousand; libzip reads every
// name of the directory before anything else, so a directory of millions is refused instead.
constexpr std::int64_t kMaxArchiveEntries = 100'000;

// The whole file at path when it is no larger than limit; otherwise the failure to give, with its
// reason filled for format.
struct FileBytes {
    QByteArray bytes;
    std::optional<FormatDetails> failure;
};
FileBytes ReadWholeFile(const QString& path, BookFormat format, std::int64_t limit);

// The size of the file at path, or -1 when it cannot be read (missing, a folder, no permission).
std::int64_t FileSize(const QString& path);

// "PDF", "MOBI"... for the reasons given: "not a PDF file".
QString ReasonName(BookFormat format);

}  // namespace formats
