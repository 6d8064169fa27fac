/*
 * Reads an XMP packet by feeding it to an XmlStream with namespaces resolved, and collects the
 * values into an XmpValues through XmpHandler's callbacks. The handler keeps the depth of the
 * rdf:Description it is in. It treats each element one level below that depth as a property, and
 * gathers either the property's own text or the text of its rdf:li and rdf:value children as
 * items. It hands these items to Store when the property ends. A later property that maps to the
 * same field overwrites the earlier one, and a parse error gives nullopt instead of partial
 * values.
 */
#include "formats/XmpPacket.h"

#include "formats/XmlStream.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using formats::XmlAttributes;
using formats::XmlName;
using formats::XmlStream;

constexpr std::string_view kRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr std::string_view kXml = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kDublinCore = "http://purl.org/dc/elements/1.1/";
constexpr std::string_view kCalibre = "http://calibre-ebook.com/xmp-namespace";
constexpr std::string_view kCalibreSeriesIndex = "http://calibre-ebook.com/xmp-namespace-series-index";

// A series_index in either of kCalibre or kCalibreSeriesIndex is accepted.
bool IsSeriesIndex(const XmlName& name)
{
    return name.local == "series_index" && (name.space == kCalibre || name.space == kCalibreSeriesIndex);
}

// Runs of whitespace become one space and the ends are trimmed, so a value split over several
// lines reaches the fields as a single line.
QString Decoded(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).simplified();
}

// Each property of an rdf:Description is a simple value (text, or an attribute of the description
// in the packet's short form), an array of rdf:li items (Seq, Bag, or an Alt of languages), or a
// structure whose rdf:value is the main value (calibre's series, with its index beside it).
class XmpHandler final : public formats::XmlEventHandler {
public:
    explicit XmpHandler(XmpValues& values) : m_values(values) {}
    // Must be called before parsing starts, because every callback reads the depth through
    // m_stream.
    void SetStream(XmlStream* stream) { m_stream = stream; }

    void StartElement(const XmlName& name, const XmlAttributes& attributes) override
    {
        // Depth() must give an element the same value at its start and at its end, because
        // EndElement compares against the depth kept here.
        const std::size_t depth = m_stream->Depth();
        m_text.clear();
        // A record starts only at a Description met outside another one; a Description nested
        // inside it is handled as a property or as part of one.
        if (name.space == kRdf && name.local == "Description" && m_description == 0) {
            m_description = depth;
            // The short form: simple properties as attributes of the description.
            if (const auto series = attributes.Value(kCalibre, "series"))
                Store(kCalibre, "series", {{{}, Decoded(*series)}});
            for (std::string_view space : {kCalibre, kCalibreSeriesIndex})
                if (const auto index = attributes.Value(space, "series_index")) m_values.seriesIndex = Decoded(*index);
            return;
        }
        if (m_description == 0) return;
        // A direct child of the description starts a new property, and items left over from the
        // one before are dropped.
        if (depth == m_description + 1) {
            m_property = {std::string(name.space), std::string(name.local)};
            m_items.clear();
            m_propertyHasChildren = false;
            return;
        }
        if (depth > m_description + 1) m_propertyHasChildren = true;
        // The language is kept unsimplified until the li ends and pairs it with the item's text;
        // an li without xml:lang gets an empty language.
        if (name.space == kRdf && name.local == "li") {
            const auto language = attributes.Value(kXml, "lang");
            m_itemLanguage = language ? QString::fromUtf8(language->data(), static_cast<qsizetype>(language->size()))
                                      : QString();
        }
    }

    void EndElement(const XmlName& name) override
    {
        const std::size_t depth = m_stream->Depth();
        if (m_description == 0) return;
        if (depth == m_description) {
            m_description = 0;
        } else if (depth == m_description + 1) {
            // A property with no child elements is a simple value, so its own text becomes its
            // only item, with no language.
            if (!m_propertyHasChildren) m_items.emplace_back(QString(), Decoded(m_text));
            Store(m_property.first, m_property.second, m_items);
        } else if (name.space == kRdf && (name.local == "li" || name.local == "value")) {
            m_items.emplace_back(name.local == "li" ? m_itemLanguage : QString(), Decoded(m_text));
        } else if (IsSeriesIndex(name)) {
            m_values.seriesIndex = Decoded(m_text);
        }
        m_text.clear();
    }

    void Text(std::string_view text) override
    {
        if (m_description == 0) return;
        m_stream->Keep(text.size());
        m_text.append(text);
    }

private:
    using Items = std::vector<std::pair<QString, QString>>;  // each item's language, and its text

    // Empty items are dropped first; when nothing is left, the field keeps whatever an earlier
    // property set. Unlisted properties are ignored.
    void Store(std::string_view space, std::string_view property, const Items& items)
    {
        QStringList all;
        for (const auto& item : items)
            if (!item.second.isEmpty()) all << item.second;
        if (all.isEmpty()) return;
        if (space == kDublinCore) {
            // Example: items (fr, Titre) and (x-default, Title) give Title; without an x-default
            // item, the first non-empty text becomes the title.
            if (property == "title") {
                QString title = all.front();
                for (const auto& [language, text] : items)
                    if (language == QLatin1String("x-default") && !text.isEmpty()) title = text;
                m_values.title = title;
            } else if (property == "creator") {
                m_values.creators = all;
            } else if (property == "language") {
                m_values.language = all.front();
            } else if (property == "publisher") {
                m_values.publisher = all.front();
            } else if (property == "date") {
                m_values.date = all.front();
            } else if (property == "identifier") {
                m_values.identifier = all.front();
            } else if (property == "subject") {
                m_values.subjects = all;
            }
        } else if (space == kCalibre && property == "series") {
            m_values.series = all.front();
        } else if (IsSeriesIndex({space, property})) {
            m_values.seriesIndex = all.front();
        }
    }

    XmpValues& m_values;
    XmlStream* m_stream = nullptr;
    std::size_t m_description = 0;  // the depth of the rdf:Description being read; 0 outside one
    std::pair<std::string, std::string> m_property;
    // Set when any element starts inside the current property, so that the property's own text is
    // not then taken as a value.
    bool m_propertyHasChildren = false;
    Items m_items;
    QString m_itemLanguage;
    // Holds only the text since the last element boundary, because it is cleared at every start
    // and end.
    std::string m_text;
};

}  // namespace

std::optional<XmpValues> ReadXmpPacket(const QByteArray& packet)
{
    XmpValues values;
    XmpHandler handler(values);
    // The stream must be handed to the handler before Parse, since Parse calls back into the
    // handler.
    XmlStream stream(handler, XmlStream::Namespaces::Resolve);
    handler.SetStream(&stream);
    try {
        stream.Parse(packet.constData(), static_cast<std::size_t>(packet.size()));
    } catch (const formats::XmlStreamError&) {
        return std::nullopt;
    }
    return values;
}
