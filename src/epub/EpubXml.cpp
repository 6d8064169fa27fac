#include "epub/EpubXml.h"

#include "epub/EpubError.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Attribute names compared exactly, for the walks over an element's attributes.
bool HasAttributeNamed(const XmlNode& node, const QString& name)
{
    for (const XmlAttribute& attribute : node.Attributes())
        if (attribute.Name == name) return true;
    return false;
}

QString WithBackslashes(QString path)
{
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return path;
}

}  // namespace

// One document and working lists per thread: books may be read on several threads at once.
XmlDocument& XmlDoc()
{
    thread_local XmlDocument document;
    return document;
}

QStringList& SpineList()
{
    thread_local QStringList list;
    return list;
}

QStringList& ManifestList()
{
    thread_local QStringList list;
    return list;
}

QList<TToc>& TocList()
{
    thread_local QList<TToc> list;
    return list;
}

void LoadXmlDocument(QBuffer& stream)
{
    XmlDoc().Load(stream);
}

void CheckXmlDocument(QBuffer& stream)
{
    const QByteArray& bytes = stream.data();
    const qint64 position = std::min<qint64>(stream.pos(), bytes.size());
    XmlDoc().Check(bytes.constData() + position, static_cast<std::size_t>(bytes.size() - position));
    stream.seek(bytes.size());
}

XmlNode* FindRootChild(const QString& name)
{
    const auto& children = XmlDoc().Root().Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if ((*it)->Name() == name) return *it;
    return nullptr;
}

QString GetXMLValuex(const QString& elementName, const QString& attributeName)
{
    XmlNode* element = FindRootChild(elementName);
    if (!element) throw EpubError("The document has no " + elementName.toStdString() + " element");
    QString result;
    // Lookups may add attributes, never children, so the child list is stable here.
    for (XmlNode* child : element->Children()) result = child->AttributeByName(attributeName);
    return result;
}

QString GetMetadataValue(const QString& parentName, const QString& childName)
{
    QString result;
    for (XmlNode* parent : XmlDoc().Root().Children()) {
        if (parent->Name() != parentName) continue;
        for (XmlNode* child : parent->Children())
            if (child->Name() == childName) result = child->Value();
    }
    return result;
}

QString GetValueWithAttribute(const QString& parentName, const QString& childName, const QString& attributeName)
{
    QString result;
    for (XmlNode* parent : XmlDoc().Root().Children()) {
        if (parent->Name() != parentName) continue;
        for (XmlNode* child : parent->Children())
            if (child->Name() == childName && HasAttributeNamed(*child, attributeName)) result = child->Value();
    }
    return result;
}

QString GetMetaContent(const QString& name)
{
    XmlNode* metadata = FindRootChild(QStringLiteral("metadata"));
    if (!metadata) return QString();
    QString result;
    for (XmlNode* child : metadata->Children())
        if (child->Name() == QLatin1String("meta") && child->AttributeByName(QStringLiteral("name")) == name)
            result = child->AttributeByName(QStringLiteral("content"));
    return result;
}

QString GetIdentifierByScheme(const QString& scheme)
{
    XmlNode* metadata = FindRootChild(QStringLiteral("metadata"));
    if (!metadata) return QString();
    QString result;
    for (XmlNode* child : metadata->Children())
        if (child->Name() == QLatin1String("identifier") && child->AttributeByName(QStringLiteral("scheme")) == scheme)
            result = child->Value();
    return result;
}

QString GetIsbnFromUrn()
{
    XmlNode* metadata = FindRootChild(QStringLiteral("metadata"));
    if (!metadata) return QString();
    const QLatin1String prefix("urn:isbn:");
    for (const XmlNode* child : metadata->Children()) {
        if (child->Name() != QLatin1String("identifier")) continue;
        const QString value = child->Value().trimmed();
        if (value.startsWith(prefix, Qt::CaseInsensitive)) return value.mid(prefix.size()).trimmed();
    }
    return QString();
}

void GetSubjects(QStringList& list)
{
    list.clear();
    XmlNode* metadata = FindRootChild(QStringLiteral("metadata"));
    if (!metadata) return;
    for (XmlNode* child : metadata->Children())
        if (child->Name() == QLatin1String("subject")) list.append(child->Value());
}

QString GetPackageVersion()
{
    return XmlDoc().Root().AttributeByName(QStringLiteral("version"));
}

void GetXmlSpineList()
{
    XmlNode* spine = FindRootChild(QStringLiteral("spine"));
    if (!spine) throw EpubError("The package document has no spine element");
    const QString idref = QStringLiteral("idref");
    for (XmlNode* child : spine->Children()) {
        // Every attribute named exactly idref adds the value the lookup by name gives, which is the
        // same each time (an exact name also matches ignoring case, so the lookup adds nothing).
        // Looking it up once per child keeps an element with very many attributes from costing a
        // scan of them per attribute.
        std::size_t matches = 0;
        for (const XmlAttribute& attribute : child->Attributes())
            if (attribute.Name == idref) ++matches;
        if (matches == 0) continue;
        const QString value = child->AttributeByName(idref);
        for (std::size_t i = 0; i < matches; ++i) SpineList().append(value);
    }
}

void GetXmlManifestList01()
{
    const QStringList spine = SpineList();  // the count is taken once, at the start
    if (spine.isEmpty()) return;            // the manifest is not looked for then
    XmlNode* manifest = FindRootChild(QStringLiteral("manifest"));
    if (!manifest) throw EpubError("The package document has no manifest element");

    // For each spine entry, every item with that id in manifest order (an item once per "id"
    // attribute that matches). One pass over the manifest lists the items' hrefs with their ids,
    // sorted by id and otherwise in manifest order, instead of a pass per spine entry; each item's
    // href is looked up once, however often it is used. (Sorting a few dozen ids costs less than
    // hashing them.)
    const QString id = QStringLiteral("id");
    const QString href = QStringLiteral("href");
    std::vector<std::pair<QString, QString>> hrefsById;  // id, href
    for (XmlNode* child : manifest->Children()) {
        QString itemHref;
        bool looked = false;
        for (std::size_t i = 0; i < child->Attributes().size(); ++i) {
            if (child->Attributes()[i].Name != id) continue;
            const QString value = child->Attributes()[i].Value;
            if (!looked) {
                // May add an empty href to the attributes being walked, hence the index walk.
                itemHref = WithBackslashes(child->AttributeByName(href));
                looked = true;
            }
            hrefsById.emplace_back(value, itemHref);
        }
    }
    const auto byId = [](const std::pair<QString, QString>& a, const std::pair<QString, QString>& b) {
        return a.first < b.first;
    };
    std::stable_sort(hrefsById.begin(), hrefsById.end(), byId);
    QStringList& list = ManifestList();
    for (const QString& idref : spine) {
        const auto [first, last] = std::equal_range(hrefsById.begin(), hrefsById.end(), std::pair(idref, QString()),
                                                    byId);
        const auto count = static_cast<qsizetype>(last - first);
        if (count == 0) continue;
        // Each spine entry repeats all items of its id, so a tiny package could ask for a list of
        // billions of entries; a reading order that long is no book.
        if (count > kMaxReadingOrder - list.size()) throw EpubError("The package document's reading order is too long");
        for (auto it = first; it != last; ++it) list.append(it->second);
    }
}

void CheckXmlManifestList()
{
    // A spine entry adds at most one entry per id attribute of the manifest. While the spine
    // times those attributes stays within the cap, the list cannot outgrow it, and building it
    // decides nothing; otherwise (or without a manifest) the full reading runs, to fail exactly
    // where it fails.
    if (const XmlNode* manifest = FindRootChild(QStringLiteral("manifest"))) {
        const QString id = QStringLiteral("id");
        qsizetype ids = 0;
        for (const XmlNode* child : manifest->Children())
            for (const XmlAttribute& attribute : child->Attributes()) ids += attribute.Name == id ? 1 : 0;
        if (ids == 0 || SpineList().size() <= kMaxReadingOrder / ids) return;
    }
    GetXmlManifestList01();
    ManifestList().clear();
}

QString GetNcxPath()
{
    // Open has already failed when there is no spine; an empty toc is looked for all the same.
    XmlNode* spine = FindRootChild(QStringLiteral("spine"));
    const QString toc = spine ? spine->AttributeByName(QStringLiteral("toc")) : QString();
    XmlNode* manifest = FindRootChild(QStringLiteral("manifest"));
    if (!manifest) throw EpubError("The package document has no manifest element");
    const QString id = QStringLiteral("id");
    const QString href = QStringLiteral("href");
    QString result;
    if (toc.isEmpty()) {
        // A spine that names no toc: the NCX is the manifest item of the NCX media type.
        for (const XmlNode* child : manifest->Children()) {
            const XmlAttribute* type = child->FindAttribute(u"media-type");
            if (!type || type->Value != QLatin1String("application/x-dtbncx+xml")) continue;
            const XmlAttribute* location = child->FindAttribute(href);
            result = location ? location->Value : QString();
        }
        return result;
    }
    for (XmlNode* child : manifest->Children()) {
        // Each matching attribute sets the same href, so one lookup per item is enough.
        const auto& attributes = child->Attributes();
        const bool matches = std::any_of(attributes.begin(), attributes.end(), [&](const XmlAttribute& attribute) {
            return attribute.Name == id && attribute.Value == toc;
        });
        if (matches) result = child->AttributeByName(href);
    }
    return result;
}

void FillToc(XmlNode* e)
{
    if (!e) return;
    const QString navLabel = QStringLiteral("navLabel");
    const QString content = QStringLiteral("content");
    const QString text = QStringLiteral("text");
    const QString src = QStringLiteral("src");
    // Depth-first, each element before its children, children in order: the order a recursive walk
    // gives, kept on an explicit stack so that deep nesting cannot exhaust the call stack.
    std::vector<XmlNode*> pending{e};
    while (!pending.empty()) {
        XmlNode* element = pending.back();
        pending.pop_back();
        QString label;
        QString source;
        // The lookups below may add a child to a navLabel, never to element itself.
        for (XmlNode* child : element->Children()) {
            if (child->Name() == navLabel)
                label = child->ChildByName(text).Value();
            else if (child->Name() == content)
                source = child->AttributeByName(src);
        }
        if (!label.isEmpty() || !source.isEmpty()) TocList().append(TToc(label, source));
        const auto& children = element->Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
    }
}

QString GetCoverPath()
{
    QString guideCover;
    QString id;
    QString result;
    const QString cover = QStringLiteral("cover");
    if (XmlNode* guide = FindRootChild(QStringLiteral("guide"))) {
        for (XmlNode* child : guide->Children())
            if (child->AttributeByName(QStringLiteral("type")) == cover) guideCover = cover;
    }
    if (XmlNode* metadata = FindRootChild(QStringLiteral("metadata"))) {
        for (XmlNode* child : metadata->Children()) {
            if (child->Name() != QLatin1String("meta")) continue;
            const QString name = child->AttributeByName(QStringLiteral("name"));
            if (name == cover || name == guideCover) id = child->AttributeByName(QStringLiteral("content"));
        }
    }
    if (XmlNode* manifest = FindRootChild(QStringLiteral("manifest"))) {
        for (XmlNode* child : manifest->Children())
            if (child->AttributeByName(QStringLiteral("id")) == id)
                result = child->AttributeByName(QStringLiteral("href"));
    }
    return result;
}
