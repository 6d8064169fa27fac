// Reads arbitrary bytes as an FB2 document, from memory: the declared encoding, the legacy code
// pages decoded through ICU's tables, the title-info walk and the cover's base64. Any outcome but
// a crash, a sanitizer report, a hang or runaway memory is fine, as long as the result is
// consistent: details either read, or a failure with a reason.

#include "FuzzCheck.h"
#include "formats/Fb2Details.h"

#include <QByteArray>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray document = QByteArray::fromRawData(reinterpret_cast<const char*>(data),
                                                        static_cast<qsizetype>(size));
    const FormatDetails result = ReadFb2Document(document, BookFormat::Fb2);
    FUZZ_CHECK(result.details.ok == (result.failure == ReadFailure::None));
    FUZZ_CHECK(result.details.ok || !result.details.error.isEmpty());
    return 0;
}
