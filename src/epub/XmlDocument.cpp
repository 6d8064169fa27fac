#include "epub/XmlDocument.h"

#include "epub/XmlQuickScan.h"

#include <expat.h>

#include <QBuffer>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <utility>

namespace {

// The part of a name after its first colon; names without a colon stay as they are.
std::string_view LocalName(const char* name)
{
    const char* colon = std::strchr(name, ':');
    return std::string_view(colon ? colon + 1 : name);
}

bool IsXmlWhiteSpace(const std::string& text)
{
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    return true;
}

// Equal ignoring letter case, exactly as QString::compare(..., Qt::CaseInsensitive) == 0 says. That
// folds one UTF-16 unit at a time, so equal texts have equal lengths; plain ASCII is answered here,
// anything else by Qt (where, say, the Kelvin sign folds to "k").
bool EqualIgnoringCase(QStringView a, QStringView b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x == y) continue;
        if (x >= 0x80 || y >= 0x80) return a.compare(b, Qt::CaseInsensitive) == 0;
        const char16_t lower = x | 0x20;
        if (lower != (y | 0x20) || lower < u'a' || lower > u'z') return false;
    }
    return true;
}

// A random salt for expat's hashes, drawn once; 0 (expat then draws its own) when no random source
// answers.
unsigned long HashSalt()
{
    static const unsigned long salt = [] {
        try {
            std::random_device device;
            return static_cast<unsigned long>(device()) << 32 ^ device();
        } catch (const std::exception&) {
            return 0ul;
        }
    }();
    return salt;
}

}  // namespace

QString XmlNode::AttributeByName(const QString& name)
{
    for (const XmlAttribute& attribute : m_attributes)
        if (EqualIgnoringCase(attribute.Name, name)) return attribute.Value;
    m_attributes.push_back({name, QString()});
    return QString();
}

const XmlAttribute* XmlNode::FindAttribute(QStringView name) const
{
    for (const XmlAttribute& attribute : m_attributes)
        if (EqualIgnoringCase(attribute.Name, name)) return &attribute;
    return nullptr;
}

XmlNode& XmlNode::ChildByName(const QString& name)
{
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
        if (EqualIgnoringCase((*it)->m_name, name)) return **it;
    XmlNode* child = m_document->NewNode(Kind::Element);
    child->m_name = name;
    m_children.push_back(child);
    return *child;
}

XmlDocument::XmlDocument(Parsing parsing) : m_parsing(parsing)
{
    Clear();
}

XmlDocument::~XmlDocument()
{
    DropParser();
}

XML_ParserStruct* XmlDocument::Parser()
{
    // The document's own encoding declaration is overridden: the bytes are read as UTF-8. A reset
    // parser is as a new one (handlers and settings cleared), keeping only its memory.
    if (m_parser) {
        if (XML_ParserReset(m_parser, "UTF-8")) return m_parser;
        DropParser();
    }
    m_parser = XML_ParserCreate("UTF-8");
    if (!m_parser) throw std::bad_alloc();
    return m_parser;
}

void XmlDocument::DropParser()
{
    if (m_parser) XML_ParserFree(m_parser);
    m_parser = nullptr;
}

void XmlDocument::Clear()
{
    // Keep the nodes of an ordinary document for the next one; give back what a huge one took.
    constexpr std::size_t kKeptNodes = 4096;
    if (m_nodes.size() > kKeptNodes) {
        m_nodes.clear();
        m_nodes.shrink_to_fit();
    } else {
        for (std::size_t i = 0; i < m_used; ++i) {
            XmlNode& node = m_nodes[i];
            node.m_name.clear();
            node.m_value = QString();  // drops the text, however long it was
            node.m_attributes.clear();
            node.m_children.clear();
        }
    }
    constexpr std::size_t kKeptNames = 1024;
    if (m_names.empty() || m_nameCount > kKeptNames) ResetNames(2 * kKeptNames);
    m_used = 0;
    m_root = NewNode(XmlNode::Kind::Element);
}

XmlNode* XmlDocument::NewNode(XmlNode::Kind kind)
{
    XmlNode* node;
    if (m_used < m_nodes.size()) {
        node = &m_nodes[m_used];  // emptied by Clear
    } else {
        node = &m_nodes.emplace_back();
    }
    ++m_used;
    node->m_kind = kind;
    node->m_document = this;
    return node;
}

void XmlDocument::ResetNames(std::size_t size)
{
    m_names = std::vector<NameEntry>(size);
    m_nameCount = 0;
}

namespace {

// A name's first eight bytes (all of a shorter one, the rest zero) and its hash, salted as expat's
// are so that a document cannot be made of names that all land on one slot.
struct NameKey {
    std::uint64_t head;
    std::uint32_t hash;
};

NameKey KeyOf(std::string_view name)
{
    const std::size_t length = name.size();
    std::uint64_t head = 0;
    if (length >= 8) {
        std::memcpy(&head, name.data(), 8);
    } else {
        for (std::size_t i = 0; i < length; ++i) head |= std::uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
    }
    std::uint64_t hash = ((head ^ HashSalt()) + length) * 0x9E3779B97F4A7C15ull;
    for (std::size_t i = 8; i < length; ++i) hash = (hash ^ static_cast<unsigned char>(name[i])) * 0x100000001B3ull;
    return {head, static_cast<std::uint32_t>(hash >> 32)};
}

}  // namespace

QString XmlDocument::InternName(std::string_view name)
{
    const NameKey key = KeyOf(name);
    const std::size_t mask = m_names.size() - 1;
    std::size_t slot = key.hash & mask;
    while (m_names[slot].used) {
        // The same length and first eight bytes; a longer name compares the rest.
        const NameEntry& entry = m_names[slot];
        if (entry.head == key.head && entry.key.size() == name.size() &&
            (name.size() <= 8 || std::memcmp(entry.key.data() + 8, name.data() + 8, name.size() - 8) == 0))
            return entry.name;
        slot = (slot + 1) & mask;
    }
    if (2 * (m_nameCount + 1) > m_names.size()) {
        // Twice the room, every name moved over; then the new name's slot is looked for again.
        std::vector<NameEntry> old = std::exchange(m_names, std::vector<NameEntry>(2 * m_names.size()));
        const std::size_t wider = m_names.size() - 1;
        for (NameEntry& entry : old) {
            if (!entry.used) continue;
            std::size_t to = entry.hash & wider;
            while (m_names[to].used) to = (to + 1) & wider;
            m_names[to] = std::move(entry);
        }
        slot = key.hash & wider;
        while (m_names[slot].used) slot = (slot + 1) & wider;
    }
    NameEntry& entry = m_names[slot];
    entry.used = true;
    entry.hash = key.hash;
    entry.head = key.head;
    entry.key.assign(name.data(), name.size());
    entry.name = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    ++m_nameCount;
    return entry.name;
}

// Turns expat's events into nodes. The handlers run inside C code, so they never let an exception
// escape: a fault stops the parser and is raised once expat has returned. A builder that keeps
// nothing meets every event and counts against every limit exactly as one that builds, so it
// raises the same errors, but makes no nodes. The quick reader drives the same builder directly;
// what it raises ends that attempt.
class XmlTreeBuilder final : public XmlEventSink {
public:
    XmlTreeBuilder(XmlDocument& document, bool keep) : m_document(document), m_keep(keep) {}

    void Parse(const char* data, std::size_t size)
    {
        if (size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
            throw XmlParseError("XML parse error: the document is too large");
        XML_Parser parser = m_document.Parser();
        m_parser = parser;
        // A parser that read a large document keeps buffers of its size: such a one is not kept.
        constexpr std::size_t kKeptParserInput = 1 << 20;
        struct DropLarge {
            XmlDocument& document;
            bool drop;
            ~DropLarge()
            {
                if (drop) document.DropParser();
            }
        } dropLarge{m_document, size > kKeptParserInput};
        // External entities and the external DTD subset are never loaded: no external entity
        // handler is installed and parameter entities are not parsed. Expat's protection against
        // entity amplification stays at its default, which is on.
        XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
        // Expat keys its name hashes with a random salt against documents made to collide. It asks
        // the kernel for one per document; one per process serves as well and saves a system call.
        if (const unsigned long salt = HashSalt()) XML_SetHashSalt(parser, salt);
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &XmlTreeBuilder::OnStart, &XmlTreeBuilder::OnEnd);
        XML_SetCharacterDataHandler(parser, &XmlTreeBuilder::OnText);
        XML_SetCommentHandler(parser, &XmlTreeBuilder::OnComment);
        XML_SetProcessingInstructionHandler(parser, &XmlTreeBuilder::OnProcessingInstruction);
        XML_SetCdataSectionHandler(parser, &XmlTreeBuilder::OnCdataStart, &XmlTreeBuilder::OnCdataEnd);

        // One call for the whole document: expat copies it once. Feeding it in slices would save that
        // copy but makes expat rescan an unfinished token from its start with every slice, which turns
        // a single huge token into quadratic work.
        const XML_Status status = XML_Parse(parser, data, static_cast<int>(size), XML_TRUE);

        if (!m_fault.empty()) throw XmlParseError(m_fault);
        // Stopping at the root's end tag also ends XML_Parse with an error status.
        if (m_rootClosed) return;
        if (status != XML_STATUS_OK)
            throw XmlParseError("XML parse error at line " + std::to_string(XML_GetCurrentLineNumber(parser)) +
                                ", column " + std::to_string(XML_GetCurrentColumnNumber(parser)) + ": " +
                                XML_ErrorString(XML_GetErrorCode(parser)));
        throw XmlParseError("XML parse error: the document has no complete root element");
    }

private:
    static XmlTreeBuilder& Self(void* userData) { return *static_cast<XmlTreeBuilder*>(userData); }

    static void XMLCALL OnStart(void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        XmlTreeBuilder& self = Self(userData);
        self.Guard([&] { self.StartElement(name, attributes); });
    }
    static void XMLCALL OnEnd(void* userData, const XML_Char*)
    {
        XmlTreeBuilder& self = Self(userData);
        self.Guard([&] { self.EndElement(); });
    }
    static void XMLCALL OnText(void* userData, const XML_Char* text, int length)
    {
        XmlTreeBuilder& self = Self(userData);
        self.Guard([&] { self.Text(text, static_cast<std::size_t>(length)); });
    }
    static void XMLCALL OnComment(void* userData, const XML_Char* text)
    {
        XmlTreeBuilder& self = Self(userData);
        self.Guard([&] { self.Comment(text, std::strlen(text)); });
    }
    static void XMLCALL OnProcessingInstruction(void* userData, const XML_Char* target, const XML_Char* data)
    {
        XmlTreeBuilder& self = Self(userData);
        self.Guard([&] {
            std::string text = target;
            if (data && *data) text += std::string(" ") + data;
            self.AddLeaf(XmlNode::Kind::ProcessingInstruction, text.data(), text.size());
        });
    }
    static void XMLCALL OnCdataStart(void* userData)
    {
        XmlTreeBuilder& self = Self(userData);
        self.Guard([&] {
            self.FlushText();
            self.m_inCdata = true;
        });
    }
    static void XMLCALL OnCdataEnd(void* userData)
    {
        XmlTreeBuilder& self = Self(userData);
        self.Guard([&] {
            self.m_inCdata = false;
            self.AddLeaf(XmlNode::Kind::CData, self.m_cdata.data(), self.m_cdata.size());
            self.m_cdata.clear();
        });
    }

    template <typename Body>
    void Guard(Body body)
    {
        if (!m_fault.empty()) return;
        try {
            body();
        } catch (const std::bad_alloc&) {
            Fail("XML parse error: out of memory");
        } catch (const std::exception& error) {
            Fail(error.what());
        }
    }

    void Fail(const std::string& message)
    {
        m_fault = message;
        XML_StopParser(m_parser, XML_FALSE);
    }

    // Counts one more node or attribute against the document's limit.
    void CountItem()
    {
        if (++m_items > XmlDocument::kMaxItems) throw XmlParseError("XML parse error: the document has too many nodes");
    }
    void CountText(std::size_t bytes)
    {
        m_textBytes += bytes;
        if (m_textBytes > XmlDocument::kMaxTextBytes)
            throw XmlParseError("XML parse error: the document's text is too large");
    }

    QString Name(const char* raw)
    {
        const std::string_view name = LocalName(raw);
        CountText(name.size());
        return m_keep ? m_document.InternName(name) : QString();
    }

public:
    void StartElement(const char* name, const char** attributes) override
    {
        FlushText();
        CountItem();
        if (m_stack.size() >= XmlDocument::kMaxDepth)
            throw XmlParseError("XML parse error: the elements nest too deeply");
        if (!m_keep) {
            // The same counts in the same order as below.
            Name(name);
            for (const char** attribute = attributes; attribute[0]; attribute += 2) {
                CountItem();
                CountText(std::strlen(attribute[1]));
                Name(attribute[0]);
            }
            m_stack.push_back(nullptr);
            return;
        }
        XmlNode* node;
        if (m_stack.empty()) {
            node = m_document.m_root;
        } else {
            node = m_document.NewNode(XmlNode::Kind::Element);
            m_stack.back()->m_children.push_back(node);
        }
        node->m_name = Name(name);
        for (const char** attribute = attributes; attribute[0]; attribute += 2) {
            CountItem();
            const std::size_t length = std::strlen(attribute[1]);
            CountText(length);
            node->m_attributes.push_back(
                {Name(attribute[0]), QString::fromUtf8(attribute[1], static_cast<qsizetype>(length))});
        }
        m_stack.push_back(node);
    }

    void EndElement() override
    {
        FlushText();
        XmlNode* node = m_stack.back();
        m_stack.pop_back();
        // One run of text and nothing else: the text is the element's value.
        if (node && node->m_children.size() == 1 && node->m_children.front()->m_kind == XmlNode::Kind::Text) {
            node->m_value = std::move(node->m_children.front()->m_value);
            node->m_children.clear();
        }
        if (m_stack.empty()) {
            // Whatever follows the root's end tag is not looked at.
            m_rootClosed = true;
            if (m_parser) XML_StopParser(m_parser, XML_FALSE);
        }
    }

    void Text(const char* text, std::size_t length) override
    {
        if (m_stack.empty()) return;
        CountText(length);
        if (m_inCdata)
            m_cdata.append(text, length);
        else
            m_text.append(text, length);
    }

    void Comment(const char* text, std::size_t length) override { AddLeaf(XmlNode::Kind::Comment, text, length); }

private:
    void FlushText()
    {
        if (m_text.empty()) return;
        if (!IsXmlWhiteSpace(m_text)) {
            CountItem();
            if (!m_keep) {
                m_text.clear();
                return;
            }
            XmlNode* node = m_document.NewNode(XmlNode::Kind::Text);
            node->m_value = QString::fromUtf8(m_text.data(), static_cast<qsizetype>(m_text.size()));
            m_stack.back()->m_children.push_back(node);
        }
        m_text.clear();
    }

    // Comments, CDATA sections and processing instructions inside the root; outside it they are passed over.
    void AddLeaf(XmlNode::Kind kind, const char* text, std::size_t length)
    {
        FlushText();
        if (m_stack.empty()) return;
        CountItem();
        if (kind != XmlNode::Kind::CData) CountText(length);  // CDATA text was counted as it arrived
        if (!m_keep) return;
        XmlNode* node = m_document.NewNode(kind);
        node->m_value = QString::fromUtf8(text, static_cast<qsizetype>(length));
        m_stack.back()->m_children.push_back(node);
    }

    XmlDocument& m_document;
    const bool m_keep;  // false: nodes are not made
    XML_Parser m_parser = nullptr;
    std::vector<XmlNode*> m_stack;
    std::string m_text;
    std::string m_cdata;
    bool m_inCdata = false;
    bool m_rootClosed = false;
    std::string m_fault;
    std::size_t m_items = 0;
    std::size_t m_textBytes = 0;
};

void XmlDocument::Load(const char* data, std::size_t size)
{
    Read(data, size, true);
}

void XmlDocument::Check(const char* data, std::size_t size)
{
    Read(data, size, false);
}

void XmlDocument::Read(const char* data, std::size_t size, bool keep)
{
    Clear();
    if (size >= 3 && static_cast<unsigned char>(data[0]) == 0xEF && static_cast<unsigned char>(data[1]) == 0xBB &&
        static_cast<unsigned char>(data[2]) == 0xBF) {
        data += 3;
        size -= 3;
    }
    if (size == 0) return;
    try {
        if (m_parsing == Parsing::QuickWherePossible && QuickRead(data, size, keep)) return;
        XmlTreeBuilder(*this, keep).Parse(data, size);
    } catch (...) {
        Clear();
        throw;
    }
}

bool XmlDocument::QuickRead(const char* data, std::size_t size, bool keep)
{
    // Expat refuses a document this large before reading any of it.
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
    try {
        // In what the quick reader takes, every node and attribute counted against the limits has
        // a byte of its own (its '<' or '=', a byte of its text), every open element one of the
        // nodes, and no text grows when it is decoded (what a reference or a line end stands for
        // is never longer than it). A document no larger than the smallest limit is therefore
        // within all of them, and checking it asks only whether the quick reader takes it: the
        // nodes need not even be counted.
        constexpr std::size_t kWithinEveryLimit = std::min({kMaxItems, kMaxTextBytes, kMaxDepth});
        if (!keep && size <= kWithinEveryLimit) {
            if (QuickCheckXml(data, size)) return true;
        } else {
            XmlTreeBuilder builder(*this, keep);
            if (QuickScanXml(data, size, builder)) return true;
        }
    } catch (const std::exception&) {
        // A limit passed, or memory ran out: expat reads it again and raises what it raises.
    }
    Clear();
    return false;
}

void XmlDocument::Load(QBuffer& stream)
{
    const QByteArray& bytes = stream.data();
    const qint64 position = stream.pos();
    if (position >= bytes.size()) {
        Clear();
        return;
    }
    Load(bytes.constData() + position, static_cast<std::size_t>(bytes.size() - position));
    stream.seek(bytes.size());
}
