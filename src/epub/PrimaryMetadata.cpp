#include "epub/PrimaryMetadata.h"

#include "epub/EpubXml.h"

#include <QSet>
#include <vector>

namespace {

const QString kMetadata = QStringLiteral("metadata");

// The children named childName of every root child named metadata, in document order.
std::vector<const XmlNode*> MetadataChildren(QStringView childName)
{
    std::vector<const XmlNode*> found;
    for (const XmlNode* parent : XmlDoc().Root().Children()) {
        if (parent->Name() != kMetadata) continue;
        for (const XmlNode* child : parent->Children())
            if (child->Name() == childName) found.push_back(child);
    }
    return found;
}

// An attribute by name, ignoring letter case as every lookup by name does, but without adding the
// attribute when it is missing: choosing a value must not change what the other rules see.
QString AttributeValue(const XmlNode& node, QStringView name)
{
    const XmlAttribute* attribute = node.FindAttribute(name);
    return attribute ? attribute->Value : QString();
}

// The ids ("#" included) that an EPUB 3 meta gives the property with the value, such as
// property="title-type" refines="#t1" with the text "main".
QSet<QString> RefinedAs(QStringView property, QStringView value)
{
    QSet<QString> targets;
    for (const XmlNode* meta : MetadataChildren(u"meta")) {
        if (AttributeValue(*meta, u"property") != property) continue;
        if (meta->Value().trimmed() != value) continue;
        const QString target = AttributeValue(*meta, u"refines");
        if (!target.isEmpty()) targets.insert(target);
    }
    return targets;
}

bool IsRefined(const XmlNode& element, const QSet<QString>& targets)
{
    if (targets.isEmpty()) return false;
    const QString id = AttributeValue(element, u"id");
    return !id.isEmpty() && targets.contains(QLatin1Char('#') + id);
}

// The first candidate that is not empty and that preferred accepts; otherwise the first that is
// not empty; otherwise the empty string.
template <typename Preferred>
QString FirstPreferred(const std::vector<const XmlNode*>& candidates, Preferred preferred)
{
    for (const XmlNode* candidate : candidates)
        if (!candidate->Value().isEmpty() && preferred(*candidate)) return candidate->Value();
    for (const XmlNode* candidate : candidates)
        if (!candidate->Value().isEmpty()) return candidate->Value();
    return QString();
}

}  // namespace

QStringList GetMetadataValues(const QString& childName)
{
    QStringList values;
    for (const XmlNode* child : MetadataChildren(childName)) values.append(child->Value());
    return values;
}

QString GetPrimaryTitle()
{
    const std::vector<const XmlNode*> titles = MetadataChildren(u"title");
    if (titles.size() < 2) return titles.empty() ? QString() : titles.front()->Value();
    const QSet<QString> main = RefinedAs(u"title-type", u"main");
    return FirstPreferred(titles, [&](const XmlNode& title) { return IsRefined(title, main); });
}

QString GetPrimaryCreator()
{
    const std::vector<const XmlNode*> creators = MetadataChildren(u"creator");
    if (creators.size() < 2) return creators.empty() ? QString() : creators.front()->Value();
    const QSet<QString> authors = RefinedAs(u"role", u"aut");
    return FirstPreferred(creators, [&](const XmlNode& creator) {
        return AttributeValue(creator, u"role").trimmed() == QLatin1String("aut") || IsRefined(creator, authors);
    });
}

QString GetPrimaryLanguage()
{
    return FirstPreferred(MetadataChildren(u"language"), [](const XmlNode&) { return true; });
}
