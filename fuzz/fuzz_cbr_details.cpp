// Reads arbitrary bytes as a CBR comic (a RAR archive). Any outcome but a crash, a sanitizer report, a hang or
// runaway memory is fine, as long as the result is consistent: details either read, or a failure
// with a reason.

#include "FuzzFiles.h"
#include "formats/FormatDetails.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = fuzzfiles::Folder() + QStringLiteral("comic.cbr");
    fuzzfiles::Write(path, QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const FormatDetails result = ReadFormatDetails(path);
    FUZZ_CHECK(result.format == BookFormat::Cbr);
    FUZZ_CHECK(result.details.ok == (result.failure == ReadFailure::None));
    FUZZ_CHECK(result.details.ok || !result.details.error.isEmpty());
    return 0;
}
