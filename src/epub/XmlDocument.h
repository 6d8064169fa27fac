#pragma once
// The XML node model the reader works on, built from expat's events.
//
// Names lose their prefix (dc:title is "title"). Comments, CDATA sections, processing instructions
// and runs of text that are not white space alone become nameless children. An element whose only
// child would be one run of text gets that text as its value instead. The lookups by name ignore
// letter case and add what they do not find, so later walks meet the added attribute or child.

#include "epub/EpubError.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

class QBuffer;
class XmlDocument;
struct XML_ParserStruct;

struct XmlAttribute {
    QString Name;
    QString Value;
};

class XmlNode {
public:
    enum class Kind { Element, Text, Comment, CData, ProcessingInstruction };

    Kind NodeKind() const { return m_kind; }
    const QString& Name() const { return m_name; }
    const QString& Value() const { return m_value; }
    // Children in document order. The pointers stay valid until the document is loaded again or cleared.
    const std::vector<XmlNode*>& Children() const { return m_children; }
    const std::vector<XmlAttribute>& Attributes() const { return m_attributes; }

    // The value of the first attribute whose name equals name, ignoring letter case. When there is
    // none, an empty attribute of that name is added and the empty string returned.
    QString AttributeByName(const QString& name);
    // The last child whose name equals name, ignoring letter case. When there is none, a new empty
    // element of that name is added to the children and returned.
    XmlNode& ChildByName(const QString& name);
    // The first attribute whose name equals name, ignoring letter case, or nullptr; adds nothing,
    // for rules that must not change what the lookups above later find.
    const XmlAttribute* FindAttribute(QStringView name) const;

private:
    friend class XmlDocument;
    friend class XmlTreeBuilder;

    Kind m_kind = Kind::Element;
    QString m_name;
    QString m_value;
    std::vector<XmlAttribute> m_attributes;
    std::vector<XmlNode*> m_children;
    XmlDocument* m_document = nullptr;
};

class XmlDocument {
public:
    // What one document may hold. The archive's entry cap bounds the input; these bound what the
    // input can expand to (entities, many tiny elements), so a hostile book cannot exhaust memory.
    static constexpr std::size_t kMaxItems = 1'000'000;      // elements, other children and attributes
    static constexpr std::size_t kMaxTextBytes = 16u << 20;  // names, decoded text and attribute values (UTF-8)
    // Nothing here recurses, so depth is no danger to the stack; an open element costs expat and the
    // tree several hundred bytes, so the depth is bounded too. Real documents nest a dozen levels.
    static constexpr std::size_t kMaxDepth = 200'000;

    // How documents are read: by the quick reader where it can (falling back to expat for anything
    // it is not sure of), or by expat alone. Both give the same nodes and raise the same errors.
    enum class Parsing { QuickWherePossible, ExpatOnly };

    explicit XmlDocument(Parsing parsing = Parsing::QuickWherePossible);
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Discards the content and loads the document from size bytes, read as UTF-8 whatever the
    // document declares. A leading byte-order mark is skipped, anything after the root's end tag is
    // ignored, and no bytes give an empty document. Raises XmlParseError for what is not well-formed
    // or is beyond the limits above; the document is empty then.
    void Load(const char* data, std::size_t size);
    void Load(const QByteArray& bytes) { Load(bytes.constData(), static_cast<std::size_t>(bytes.size())); }
    // Loads from the buffer's current position to its end.
    void Load(QBuffer& stream);
    // Reads the bytes as Load does and raises exactly what Load would raise, but keeps nothing:
    // for a document that only has to be well-formed and within the limits. The document is
    // empty afterwards.
    void Check(const char* data, std::size_t size);
    void Check(const QByteArray& bytes) { Check(bytes.constData(), static_cast<std::size_t>(bytes.size())); }

    // An empty document: the root has an empty name, no attributes and no children.
    void Clear();

    XmlNode& Root() { return *m_root; }
    const XmlNode& Root() const { return *m_root; }

private:
    friend class XmlNode;
    friend class XmlTreeBuilder;

    void Read(const char* data, std::size_t size, bool keep);
    bool QuickRead(const char* data, std::size_t size, bool keep);
    XmlNode* NewNode(XmlNode::Kind kind);
    QString InternName(std::string_view name);
    // The expat parser, made on first use and reset for each later document: making and freeing
    // one per document cost as much as parsing a small one.
    XML_ParserStruct* Parser();
    void DropParser();

    Parsing m_parsing;
    XML_ParserStruct* m_parser = nullptr;

    // Nodes live in a deque: addresses stay stable while nodes are added, and the whole tree is
    // released without recursion however deep it is nested. Nodes of the previous document are
    // reused (their vectors keep their capacity) unless there were very many of them.
    std::deque<XmlNode> m_nodes;
    std::size_t m_used = 0;
    XmlNode* m_root = nullptr;

    // Documents repeat a handful of names: one shared string per distinct name, in a small
    // open-addressing table (names are short: a hash and a probe cost less than the nodes and the
    // division of a node map). Its size is a power of two, at most half full. A name is looked up
    // once per element and attribute, so an entry is told by its length and first eight bytes,
    // which are the whole of most names; only a longer one compares the rest.
    struct NameEntry {
        bool used = false;
        std::uint32_t hash = 0;
        std::uint64_t head = 0;  // the first eight bytes, or all of a shorter name and zeros
        std::string key;         // the name's UTF-8 bytes
        QString name;
    };
    std::vector<NameEntry> m_names;
    std::size_t m_nameCount = 0;
    void ResetNames(std::size_t size);
};
