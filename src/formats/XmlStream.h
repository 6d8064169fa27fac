#pragma once
// A streaming XML reader over expat for the metadata documents of the other formats (an FB2 file,
// an XMP packet, a ComicInfo.xml): events instead of a tree, since each reader keeps a handful of
// values out of a document that may be a whole book.
//
// Unlike the EPUB reader's documents, these are read in the encoding they declare: FB2 files are
// often in a legacy single-byte code page. Expat decodes UTF-8, UTF-16, ISO-8859-1 and US-ASCII
// itself; any other single-byte encoding is decoded through a table that ICU's converter for it
// fills (see LegacyEncoding.h).
//
// The EPUB reader's limits apply: the nesting depth, and the text a reader keeps, are bounded as
// XmlDocument bounds them; no external entity or DTD is ever loaded, and expat's protection against
// entity amplification stays on. What bounds the input is the caller's cap on the bytes it reads.

#include <cstddef>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct XML_ParserStruct;

namespace formats {

// A document that is not well-formed, or is beyond the limits. what() is an English message.
class XmlStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A document that ends before its root element does: most often a copy or download cut short.
class XmlCutShort : public XmlStreamError {
public:
    XmlCutShort() : XmlStreamError("the document is cut short") {}
};

// A document in an encoding that cannot be decoded: no converter knows its name, or it is not a
// single-byte one.
class XmlUnknownEncoding : public XmlStreamError {
public:
    using XmlStreamError::XmlStreamError;
};

// An element's or attribute's name: its namespace URI (empty for none) and its local part. Where
// namespaces are not resolved, space is the prefix as written ("l" of "l:href").
struct XmlName {
    std::string_view space;
    std::string_view local;
};

// The attributes of a start tag, as expat gives them.
class XmlAttributes {
public:
    XmlAttributes(const char** raw, char separator) : m_raw(raw), m_separator(separator) {}
    // The value of the attribute of that local name, in any namespace or none (the first one); nullopt
    // when there is none.
    std::optional<std::string_view> Value(std::string_view local) const;
    // The value of the attribute of exactly that namespace and local name.
    std::optional<std::string_view> Value(std::string_view space, std::string_view local) const;

private:
    const char** m_raw;
    char m_separator;
};

class XmlEventHandler {
public:
    virtual ~XmlEventHandler() = default;
    virtual void StartElement(const XmlName& name, const XmlAttributes& attributes) = 0;
    virtual void EndElement(const XmlName& name) = 0;
    // A run of character data, in UTF-8; one text may come in several runs.
    virtual void Text(std::string_view text) = 0;
};

class XmlStream {
public:
    // The deepest nesting taken, and the most text a handler may keep, as the EPUB reader's documents.
    static const std::size_t kMaxDepth;
    static const std::size_t kMaxKeptText;

    // Whether names are read with their namespaces resolved (an XMP packet, whose prefixes vary from
    // writer to writer), or as written with the prefix taken for the namespace (FB2 and ComicInfo,
    // whose files often use a prefix they never declare, which resolving would refuse).
    enum class Namespaces { Resolve, AsWritten };

    XmlStream(XmlEventHandler& handler, Namespaces namespaces);
    ~XmlStream();
    XmlStream(const XmlStream&) = delete;
    XmlStream& operator=(const XmlStream&) = delete;

    // Reads the document, calling the handler, until its root element ends or the handler calls
    // Stop(). Raises XmlStreamError for what is not well-formed or beyond the limits, and passes on
    // what the handler raises (the parse then ends).
    void Parse(const char* data, std::size_t size);

    // For the handler: ends the parse after the current event, without an error.
    void Stop();
    // For the handler: counts bytes it keeps against kMaxKeptText; raises XmlStreamError past it.
    void Keep(std::size_t bytes);
    // Open elements, the current one included.
    std::size_t Depth() const { return m_depth; }

private:
    static void OnStart(void* self, const char* name, const char** attributes);
    static void OnEnd(void* self, const char* name);
    static void OnText(void* self, const char* text, int length);
    template <typename Body>
    void Guard(Body body);
    // What expat puts between a namespace URI and the local name. A control character cannot occur
    // in an XML name or a namespace URI, so the split is never ambiguous.
    static constexpr char kNamespaceSeparator = '\x01';
    char Separator() const { return m_namespaces == Namespaces::Resolve ? kNamespaceSeparator : ':'; }

    XmlEventHandler& m_handler;
    Namespaces m_namespaces;
    XML_ParserStruct* m_parser = nullptr;
    std::size_t m_depth = 0;
    std::size_t m_kept = 0;
    bool m_stopped = false;
    bool m_rootClosed = false;
    std::exception_ptr m_fault;
    std::string m_encoding;  // the name of a declared encoding that could not be decoded
};

// Splits a name as expat gives it: at the separator ("uri\x01local" with namespaces resolved,
// "prefix:local" as written); a name without one is local alone.
XmlName SplitXmlName(const char* name, char separator);

}  // namespace formats
