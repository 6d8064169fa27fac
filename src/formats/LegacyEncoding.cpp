#include "formats/LegacyEncoding.h"

#include <expat.h>
#include <unicode/ucnv.h>
#include <unicode/utf16.h>

#include <memory>

namespace formats {

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

// Fills info->map from ICU's converter for name. Only single-byte converters are taken: expat
// decodes a multi-byte encoding through a callback per character, and no single-byte table can
// describe one. A byte the encoding leaves undefined maps to -1, so that expat refuses a document
// that uses it instead of reading a substitute character into a title.
bool FillTable(const char* name, XML_Encoding* info)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(name, &status));
    if (U_FAILURE(status) || !converter) return false;
    if (ucnv_getType(converter.get()) != UCNV_SBCS) return false;
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) return false;
    for (int byte = 0; byte < 256; ++byte) {
        const char in = static_cast<char>(byte);
        UChar out[4];
        status = U_ZERO_ERROR;
        ucnv_reset(converter.get());
        const int32_t length = ucnv_toUChars(converter.get(), out, 4, &in, 1, &status);
        info->map[byte] = (U_SUCCESS(status) && length == 1 && !U16_IS_SURROGATE(out[0])) ? out[0] : -1;
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return true;
}

int XMLCALL OnUnknownEncoding(void* data, const XML_Char* name, XML_Encoding* info)
{
    try {
        if (name && FillTable(name, info)) return XML_STATUS_OK;
        if (data && name) *static_cast<std::string*>(data) = name;
    } catch (...) {
        // Out of memory while noting the name: the document is refused all the same.
    }
    return XML_STATUS_ERROR;
}

}  // namespace

void InstallLegacyEncodings(XML_ParserStruct* parser, std::string* refusedName)
{
    XML_SetUnknownEncodingHandler(parser, &OnUnknownEncoding, refusedName);
}

}  // namespace formats
