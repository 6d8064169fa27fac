/*
 * Parses one in-memory document per Parse call with a fresh expat parser, which reports starts,
 * ends and text through static callbacks into the handler. Each callback runs inside Guard, which
 * catches what the handler raises, stores it in m_fault and stops expat. Once XML_Parse returns,
 * Parse raises the stored exception again or sorts expat's error into an unknown encoding, a
 * cut-short document or a general error. The depth, kept-byte count and stop flags are shared by
 * the callbacks and by Stop and Keep, which the handler calls during events; Parse resets them
 * each time.
 */
#include "formats/XmlStream.h"

#include "epub/XmlDocument.h"
#include "formats/LegacyEncoding.h"

#include <expat.h>

#include <cstring>
#include <limits>
#include <new>

namespace formats {

const std::size_t XmlStream::kMaxDepth = XmlDocument::kMaxDepth;
const std::size_t XmlStream::kMaxKeptText = XmlDocument::kMaxTextBytes;

// Splits at the first separator only: "l:href" gives space "l" and local "href". Both views point
// into expat's string, so they stay valid only while the current callback runs.
XmlName SplitXmlName(const char* name, char separatorChar)
{
    const char* separator = std::strchr(name, separatorChar);
    if (!separator) return {std::string_view(), std::string_view(name)};
    return {std::string_view(name, static_cast<std::size_t>(separator - name)), std::string_view(separator + 1)};
}

std::optional<std::string_view> XmlAttributes::Value(std::string_view local) const
{
    // expat gives a null-terminated array of name/value pairs, so the loop steps by two and stops
    // at a null name.
    for (const char** attribute = m_raw; attribute[0]; attribute += 2)
        if (SplitXmlName(attribute[0], m_separator).local == local) return std::string_view(attribute[1]);
    return std::nullopt;
}

std::optional<std::string_view> XmlAttributes::Value(std::string_view space, std::string_view local) const
{
    for (const char** attribute = m_raw; attribute[0]; attribute += 2) {
        const XmlName name = SplitXmlName(attribute[0], m_separator);
        if (name.space == space && name.local == local) return std::string_view(attribute[1]);
    }
    return std::nullopt;
}

XmlStream::XmlStream(XmlEventHandler& handler, Namespaces namespaces) : m_handler(handler), m_namespaces(namespaces)
{}

XmlStream::~XmlStream()
{
    if (m_parser) XML_ParserFree(m_parser);
}

void XmlStream::Stop()
{
    // The flag makes Guard skip any event expat still delivers before it stops.
    m_stopped = true;
    if (m_parser) XML_StopParser(m_parser, XML_FALSE);
}

void XmlStream::Keep(std::size_t bytes)
{
    // The count runs across the whole of one Parse. A throw from inside a handler is caught by
    // Guard and raised again by Parse.
    m_kept += bytes;
    if (m_kept > kMaxKeptText) throw XmlStreamError("the document's metadata is too large");
}

// The handlers run inside expat's C code: nothing may unwind through it. What is raised is kept,
// the parser stopped, and the exception raised again once expat has returned.
template <typename Body>
void XmlStream::Guard(Body body)
{
    if (m_fault || m_stopped) return;
    try {
        body();
    } catch (...) {
        m_fault = std::current_exception();
        XML_StopParser(m_parser, XML_FALSE);
    }
}

void XmlStream::OnStart(void* data, const char* name, const char** attributes)
{
    XmlStream& self = *static_cast<XmlStream*>(data);
    self.Guard([&] {
        // The check comes before the increment, so at most kMaxDepth elements are ever open at
        // once.
        if (self.m_depth >= kMaxDepth) throw XmlStreamError("the document's elements nest too deeply");
        ++self.m_depth;
        const char separator = self.Separator();
        self.m_handler.StartElement(SplitXmlName(name, separator), XmlAttributes(attributes, separator));
    });
}

void XmlStream::OnEnd(void* data, const char* name)
{
    XmlStream& self = *static_cast<XmlStream*>(data);
    self.Guard([&] {
        self.m_handler.EndElement(SplitXmlName(name, self.Separator()));
        // The count reaches zero only at the root's end tag; stopping there keeps trailing bytes
        // from being parsed as an error.
        if (--self.m_depth == 0) {
            // Whatever follows the root's end tag is not looked at.
            self.m_rootClosed = true;
            XML_StopParser(self.m_parser, XML_FALSE);
        }
    });
}

void XmlStream::OnText(void* data, const char* text, int length)
{
    XmlStream& self = *static_cast<XmlStream*>(data);
    self.Guard([&] { self.m_handler.Text(std::string_view(text, static_cast<std::size_t>(length))); });
}

void XmlStream::Parse(const char* data, std::size_t size)
{
    // XML_Parse takes the length as an int.
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw XmlStreamError("the document is too large");
    // A fresh parser and reset state let one XmlStream read several documents in turn; the
    // handler's own state is not reset.
    if (m_parser) XML_ParserFree(m_parser);
    m_depth = 0;
    m_kept = 0;
    m_stopped = false;
    m_rootClosed = false;
    m_fault = nullptr;
    m_encoding.clear();
    // No encoding given: the document's byte-order mark or declaration decides, as XML says.
    m_parser = m_namespaces == Namespaces::Resolve ? XML_ParserCreateNS(nullptr, kNamespaceSeparator)
                                                   : XML_ParserCreate(nullptr);
    if (!m_parser) throw std::bad_alloc();
    // External entities and the external DTD subset are never loaded: no external entity handler
    // is installed and parameter entities are not parsed.
    XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
    InstallLegacyEncodings(m_parser, &m_encoding);
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, &XmlStream::OnStart, &XmlStream::OnEnd);
    XML_SetCharacterDataHandler(m_parser, &XmlStream::OnText);

    // The whole buffer goes in as the final chunk, so expat reports an unfinished document as an
    // error instead of waiting for more.
    const XML_Status status = XML_Parse(m_parser, data, static_cast<int>(size), XML_TRUE);
    // The handler's exception outranks the stop error expat returns for it.
    if (m_fault) std::rethrow_exception(m_fault);
    // A stop by the handler or at the root's end makes XML_Parse fail, yet counts as success here.
    if (m_stopped || m_rootClosed) return;
    if (status == XML_STATUS_OK) throw XmlStreamError("the document has no complete root element");
    const XML_Error code = XML_GetErrorCode(m_parser);
    if (code == XML_ERROR_UNKNOWN_ENCODING || code == XML_ERROR_INCORRECT_ENCODING) {
        // Only a name the encoding handler refused is stored; without one, the error falls through
        // to the general message.
        if (!m_encoding.empty()) throw XmlUnknownEncoding("the document's encoding " + m_encoding + " cannot be read");
    }
    // A document that stops in the middle of an element is the commonest damage: a download cut short.
    if (code == XML_ERROR_NO_ELEMENTS || code == XML_ERROR_UNCLOSED_TOKEN || code == XML_ERROR_UNCLOSED_CDATA_SECTION ||
        (m_depth > 0 && XML_GetCurrentByteIndex(m_parser) >= static_cast<XML_Index>(size)))
        throw XmlCutShort();
    throw XmlStreamError("the document is not well-formed XML (line " +
                         std::to_string(XML_GetCurrentLineNumber(m_parser)) + ", column " +
                         std::to_string(XML_GetCurrentColumnNumber(m_parser)) + ": " + XML_ErrorString(code) + ")");
}

}  // namespace formats
