// Reads arbitrary bytes as a CBZ comic. The input is taken either as a whole archive, or (when it
// starts with "ENTRIES\n") as a small table of entries that the target zips, so that the fuzzer
// reaches ComicInfo.xml and the page names quickly:
//   ENTRIES\n<name>\n<length>\n<bytes>...
// Any outcome but a crash, a sanitizer report, a hang or runaway memory is fine, as long as the
// result is consistent: details either read, or a failure with a reason.

#include "EpubBuilder.h"
#include "FuzzFiles.h"
#include "formats/FormatDetails.h"

#include <cstdint>
#include <exception>
#include <vector>

namespace {

// Builds an archive from the entry table with the test fixtures' writer; false when nothing could
// be written.
bool WriteTable(const QString& path, const QByteArray& input)
{
    std::vector<fixtures::ZipEntry> entries;
    qsizetype at = 0;
    while (at < input.size() && entries.size() < 16) {
        const qsizetype nameEnd = input.indexOf('\n', at);
        if (nameEnd < 0) break;
        const QByteArray name = input.mid(at, nameEnd - at);
        const qsizetype lengthEnd = input.indexOf('\n', nameEnd + 1);
        if (lengthEnd < 0) break;
        bool ok = false;
        qsizetype length = input.mid(nameEnd + 1, lengthEnd - nameEnd - 1).toLongLong(&ok);
        if (!ok || length < 0) break;
        at = lengthEnd + 1;
        if (length > input.size() - at) length = input.size() - at;
        if (!name.isEmpty()) entries.push_back({QString::fromUtf8(name), input.mid(at, length)});
        at += length;
    }
    try {
        fixtures::WriteZip(path, entries);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QByteArray kTableMagic("ENTRIES\n");
    static const QString path = fuzzfiles::Folder() + QStringLiteral("comic.cbz");
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (input.startsWith(kTableMagic)) {
        if (!WriteTable(path, input.mid(kTableMagic.size()))) return 0;
    } else {
        fuzzfiles::Write(path, input);
    }
    const FormatDetails result = ReadFormatDetails(path);
    FUZZ_CHECK(result.format == BookFormat::Cbz);
    FUZZ_CHECK(result.details.ok == (result.failure == ReadFailure::None));
    FUZZ_CHECK(result.details.ok || !result.details.error.isEmpty());
    return 0;
}
