// Reads arbitrary bytes as a CBZ comic. The input is taken either as a whole archive, or (when it
// starts with "ENTRIES\n") as a small table of entries that the target zips, so that the fuzzer
// reaches ComicInfo.xml and the page names quickly:
//   ENTRIES\n<name>\n<length>\n<bytes>...
// Any outcome but a crash, a sanitizer report, a hang or runaway memory is fine, as long as the
// result is consistent: details either read, or a failure with a reason.

#include "EpubBuilder.h"
#include "FuzzArchives.h"
#include "FuzzFiles.h"
#include "formats/FormatDetails.h"

#include <cstdint>
#include <exception>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QByteArray kTableMagic("ENTRIES\n");
    static const QString path = fuzzfiles::Folder() + QStringLiteral("comic.cbz");
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (input.startsWith(kTableMagic)) {
        if (!fuzzarchives::WriteTable(path, input.mid(kTableMagic.size()))) return 0;
    } else {
        fuzzfiles::Write(path, input);
    }
    const FormatDetails result = ReadFormatDetails(path);
    FUZZ_CHECK(result.format == BookFormat::Cbz);
    FUZZ_CHECK(result.details.ok == (result.failure == ReadFailure::None));
    FUZZ_CHECK(result.details.ok || !result.details.error.isEmpty());
    return 0;
}
