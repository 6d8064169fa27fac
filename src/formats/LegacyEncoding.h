#pragma once
// Decoding XML documents in legacy single-byte encodings (windows-1251, KOI8-R, ISO-8859-2...),
// which expat does not know: its handler for unknown encodings is given a table of the 256 bytes,
// each byte's character as ICU's converter for the encoding decodes it.

#include <string>

struct XML_ParserStruct;

namespace formats {

// Installs the handler on parser. When a document declares an encoding that cannot be decoded (no
// converter of that name, or a multi-byte one), expat stops with XML_ERROR_UNKNOWN_ENCODING and
// the declared name is stored in *refusedName (when given) for the message.
void InstallLegacyEncodings(XML_ParserStruct* parser, std::string* refusedName);

}  // namespace formats
