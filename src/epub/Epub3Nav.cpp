/*
 * Reads EPUB 3 navigation from the document that XmlDoc and FindRootChild expose. It finds the
 * manifest item whose properties list a token, and builds the table of contents as text/href pairs
 * from the first nav whose type lists "toc". Every walk uses an explicit stack with children
 * pushed in reverse, so nodes come off in document order and deep nesting uses no call stack.
 */
#include "epub/Epub3Nav.h"

#include "epub/EpubXml.h"

#include <QRegularExpression>

#include <vector>

namespace {

// Exact token match in a whitespace-separated list: "cover-image nav" contains "nav" but not
// "cover".
bool HasToken(const QString& list, const QString& token)
{
    return list.split(QRegularExpression(QStringLiteral("[ \t\r\n]+")), Qt::SkipEmptyParts).contains(token);
}

// The text below node, in document order, its white space gathered into single spaces.
QString TextBelow(const XmlNode& node)
{
    // Each text piece, and each childless element's value, is followed by a space, then all
    // spacing is collapsed: <a>Chapter <b>1</b></a> gives "Chapter 1".
    QString text;
    std::vector<const XmlNode*> pending{&node};
    while (!pending.empty()) {
        const XmlNode* current = pending.back();
        pending.pop_back();
        if (current->NodeKind() == XmlNode::Kind::Text || current->NodeKind() == XmlNode::Kind::CData ||
            (current->NodeKind() == XmlNode::Kind::Element && current->Children().empty())) {
            text += current->Value();
            text += QLatin1Char(' ');
        }
        const auto& children = current->Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
    }
    return text.simplified();
}

}  // namespace

// Only the first item listing the token counts: if that item has no href the result is empty, and
// later items are not tried. A missing manifest also gives an empty result.
QString GetManifestItemWithProperty(const QString& token)
{
    const XmlNode* manifest = FindRootChild(QStringLiteral("manifest"));
    if (!manifest) return {};
    for (const XmlNode* item : manifest->Children()) {
        if (item->Name() != QLatin1String("item")) continue;
        const XmlAttribute* properties = item->FindAttribute(u"properties");
        if (!properties || !HasToken(properties->Value, token)) continue;
        const XmlAttribute* href = item->FindAttribute(u"href");
        return href ? href->Value : QString();
    }
    return {};
}

QList<TToc> GetNavToc()
{
    QList<TToc> toc;
    // The nav element is found first, walking the whole document without recursion.
    const XmlNode* nav = nullptr;
    std::vector<const XmlNode*> pending{&XmlDoc().Root()};
    while (!pending.empty() && !nav) {
        const XmlNode* node = pending.back();
        pending.pop_back();
        if (node->NodeKind() == XmlNode::Kind::Element && node->Name() == QLatin1String("nav")) {
            // The reader keeps local names: epub:type is "type" (a plain type attribute of HTML
            // does not go on a nav element).
            const XmlAttribute* type = node->FindAttribute(u"type");
            if (type && HasToken(type->Value, QStringLiteral("toc"))) {
                nav = node;
                break;
            }
        }
        const auto& children = node->Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
    }
    // A document without a nav typed "toc" gives an empty list.
    if (!nav) return toc;
    pending.assign({nav});
    while (!pending.empty()) {
        const XmlNode* node = pending.back();
        pending.pop_back();
        // Every a element below the nav is taken in document order as one flat list; nesting depth
        // is not kept, and an a without href gets an empty href.
        if (node->NodeKind() == XmlNode::Kind::Element && node->Name() == QLatin1String("a")) {
            const XmlAttribute* href = node->FindAttribute(u"href");
            toc.append(TToc(TextBelow(*node), href ? href->Value : QString()));
            continue;  // a link holds no further links
        }
        const auto& children = node->Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
    }
    return toc;
}
