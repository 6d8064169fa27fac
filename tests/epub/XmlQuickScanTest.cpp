// The quick reader beside expat: what it takes must come out exactly as expat reads it (nodes,
// texts, normalised line ends and attribute values), and what it declines must still be read, or
// refused with the same error, by expat.

#include "epub/XmlDocument.h"
#include "epub/XmlQuickScan.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <string>

namespace {

// Every node with its kind, name, attributes and value, children in brackets; texts are quoted
// with their control characters visible, so a "\r" kept where expat gives "\n" shows.
QString Render(const XmlNode& node)
{
    // Backslashes are doubled before the control characters are escaped, so a text holding a real
    // backslash followed by "r" cannot render the same as one holding a CR. For example, CR LF
    // renders as \r\n, while a lone LF renders as \n.
    const auto quoted = [](const QString& text) {
        QString out = text;
        out.replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n").replace("\t", "\\t");
        return "\"" + out + "\"";
    };
    // The kind number is joined straight onto the name. Two renderings match only if every node
    // agrees in kind, name, attribute order, attribute values and text.
    QString out = QString::number(static_cast<int>(node.NodeKind())) + node.Name();
    // Attributes appear in the order the node holds them, so a reader that reorders them gives a
    // different string.
    for (const XmlAttribute& attribute : node.Attributes()) out += " " + attribute.Name + "=" + quoted(attribute.Value);
    // Only a non-empty value is written, so an empty value and no value render alike.
    if (!node.Value().isEmpty()) out += " " + quoted(node.Value());
    if (!node.Children().empty()) {
        QStringList children;
        // Each child is rendered recursively, so one string describes the whole subtree and the
        // brackets show where each child belongs.
        for (const XmlNode* child : node.Children()) children << Render(*child);
        out += "[" + children.join(" ") + "]";
    }
    return out;
}

// The nodes a document gives, or the error it raises; the same for loading and for checking.
std::string Outcome(XmlDocument::Parsing parsing, const QByteArray& input)
{
    // The same document object serves both Check and Load. Check runs first, and its error is
    // caught and kept rather than returned, so Load still runs on the same input.
    XmlDocument document(parsing);
    // This stays "checked" when Check raises nothing; otherwise it holds Check's message. If both
    // calls fail with message M, the result is "error: M / M", so a Check that disagrees with Load
    // shows after the slash.
    QString checked = "checked";
    try {
        document.Check(input);
    } catch (const XmlParseError& error) {
        checked = QString::fromUtf8(error.what());
    }
    try {
        document.Load(input);
    } catch (const XmlParseError& error) {
        // A failed Load gives a string starting with "error: ". The tests detect this with
        // rfind("error", 0), which tests only the prefix.
        return ("error: " + QString::fromUtf8(error.what()) + " / " + checked).toStdString();
    }
    // On success the result is the rendered root tree, followed by the Check outcome.
    return (Render(document.Root()) + " / " + checked).toStdString();
}

// Counts what the quick reader reports, to tell whether it took a document.
class CountingSink : public XmlEventSink {
public:
    // Any reported event adds one, whatever its kind; names, attributes and text are ignored.
    void StartElement(const char*, const char**) override { ++events; }
    void EndElement() override { ++events; }
    void Text(const char*, std::size_t) override { ++events; }
    void Comment(const char*, std::size_t) override { ++events; }
    int events = 0;
};

// Whether the quick reader takes the document. It must decide the same when it only checks the
// document, reporting nothing, as when it reports every event.
bool QuickReaderTakes(const QByteArray& input)
{
    CountingSink sink;
    // The size is passed explicitly, so input holding a NUL is scanned in full rather than cut at
    // the first zero byte.
    const bool reported = QuickScanXml(input.constData(), static_cast<std::size_t>(input.size()), sink);
    // The checking entry point reports no events. It must still accept or decline every input
    // exactly as the reporting one does.
    const bool checked = QuickCheckXml(input.constData(), static_cast<std::size_t>(input.size()));
    // The first 80 bytes of the input label any disagreement between the two entry points.
    EXPECT_EQ(checked, reported) << input.left(80).toStdString();
    return reported;
}

struct Case {
    const char* what;
    QByteArray input;
};

// This document mixes double- and single-quoted attributes, self-closing tags with and without a
// space, predefined entities, decimal and hex character references (one beyond the Basic
// Multilingual Plane), and multi-byte UTF-8 text.
const QByteArray kPackage =
    "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
    "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" unique-identifier=\"uid\">\n"
    "  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:opf=\"http://www.idpf.org/2007/opf\">\n"
    "    <dc:title>A k\xC3\xB6nyv &amp; a \xE2\x80\x9Cnagy\xE2\x80\x9D t\xC3\xA9l</dc:title>\n"
    "    <dc:creator opf:role=\"aut\" opf:file-as=\"Szab\xC3\xB3, Magda\">Szab\xC3\xB3 Magda</dc:creator>\n"
    "    <dc:language>hu</dc:language>\n"
    "    <dc:identifier id=\"uid\" opf:scheme=\"ISBN\">978-963-14-0000-0</dc:identifier>\n"
    "    <dc:description>&lt;p&gt;Le&#237;r&#xE1;s&lt;/p&gt; &#x1F600;</dc:description>\n"
    "    <meta name=\"calibre:series\" content=\"Az &quot;\xC3\xB3ra&quot;\"/>\n"
    "    <meta name='calibre:series_index' content='2.0' />\n"
    "    <meta name=\"cover\" content=\"cover-image\"/>\n"
    "  </metadata>\n"
    "  <manifest>\n"
    "    <item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n"
    "    <item id=\"c1\" href=\"text/chapter%201.xhtml\" media-type=\"application/xhtml+xml\"/>\n"
    "  </manifest>\n"
    "  <spine toc=\"ncx\"><itemref idref=\"c1\"/></spine>\n"
    "</package>\n";

// CR LF ends every line, including inside a comment and inside a text run, so line-end
// normalisation is checked in both places.
const QByteArray kContents =
    "<?xml version='1.0' encoding='UTF-8'?>\r\n"
    "<!DOCTYPE ncx PUBLIC \"-//NISO//DTD ncx 2005-1//EN\" \"http://www.daisy.org/z3986/2005/ncx-2005-1.dtd\">\r\n"
    "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\" xml:lang=\"en-US\">\r\n"
    "<!-- made by hand\r\n over two lines -->\r\n"
    "<head><meta name=\"dtb:depth\" content=\"1\"/></head>\r\n"
    "<docTitle><text>Title</text></docTitle>\r\n"
    "<navMap>\r\n"
    "  <navPoint id=\"p1\" playOrder=\"1\"><navLabel><text>One\r\nand a half</text></navLabel>"
    "<content src=\"c1.xhtml#a\"/></navPoint>\r\n"
    "</navMap>\r\n"
    "</ncx>\r\n";

}  // namespace

TEST(XmlQuickScanTest, ReadsPlainBookDocumentsExactlyAsExpat)
{
    // Each case below must be taken by the quick reader. It must also give exactly expat's outcome
    // string, and load without error.
    const Case cases[] = {
        {"a package document with entities, references and non-ASCII text", kPackage},
        {"a table of contents with a public DTD, CR LF line ends and a comment", kContents},
        {"the container document",
         "<?xml version=\"1.0\"?><container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
         "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
         "</rootfiles></container>"},
        {"white space in attribute values becomes spaces, references keep theirs",
         "<a t=\"x\ty\nz\r\nw\rv\" r=\"&#9;&#10;&#13;&#x20;\"/>"},
        {"lone CR and CR LF in text become LF", "<a>1\r2\r\n3\n\r4</a>"},
        {"white space inside tags", "<a\n  x = 'y'\t\n><b\r\n/></a\n>"},
        {"text and elements mixed, a value from one run", "<a>x<b>y</b>z<!--c-->w</a>"},
        {"a comment with single dashes and CR LF", "<a><!-- -a-b- \r\n --></a>"},
        {"quotes of the other kind inside values", "<a x=\"it's\" y='say \"so\"' z=\"a>b\"/>"},
        {"closing brackets alone in text", "<a>]] ]> ]]</a>"},
        {"the root's end tag ends the reading", "<a/>\xFF<junk"},
        {"a system DTD and a document type without one", "<!DOCTYPE a SYSTEM 'a.dtd'><a/>"},
        {"a document type with only a name", "<!DOCTYPE html>\n<html/>"},
        {"names with colons, dots, dashes and digits", "<x:a-b.c_1 y:z-1=\"v\"><_q/></x:a-b.c_1>"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(QuickReaderTakes(c.input)) << c.what;
        // ExpatOnly is the reference outcome; the quick path must reproduce it byte for byte,
        // including the Check part after the slash.
        const std::string expat = Outcome(XmlDocument::Parsing::ExpatOnly, c.input);
        EXPECT_EQ(Outcome(XmlDocument::Parsing::QuickWherePossible, c.input), expat) << c.what;
        // This requires that expat's outcome does not begin with "error". The case with 0xFF after
        // the root therefore only passes if neither reader rejects the bytes after the root's end
        // tag.
        EXPECT_EQ(expat.rfind("error", 0), std::string::npos) << c.what << ": " << expat;
    }
}

TEST(XmlQuickScanTest, LeavesToExpatWhatItIsNotSureOfWithTheSameOutcome)
{
    // The first group is meant to load and the second to fail. The loop below treats both alike:
    // the quick reader must decline, and the final outcome, error message included, must equal
    // expat's.
    const Case cases[] = {
        // Read by expat, with rules the quick reader does not follow.
        {"an entity a DTD outside would declare is passed over", "<!DOCTYPE a SYSTEM \"a.dtd\"><a>&nbsp;x</a>"},
        {"an internal subset", "<!DOCTYPE a [<!ENTITY e \"ent\">]><a t=\"&e;\">&e;</a>"},
        {"CDATA", "<a><![CDATA[x<y]]></a>"},
        {"a processing instruction", "<a><?pi data?></a>"},
        {"a name beyond ASCII", "<a\xC3\xA9 x=\"1\"/>"},
        {"another declared encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xC3\xA9</a>"},
        {"a C1 control character", "<a>\xC2\x85</a>"},
        {"a noncharacter", "<a>\xEF\xB7\x90</a>"},
        {"DEL", "<a>\x7F</a>"},
        {"a public identifier without a system one", "<!DOCTYPE a PUBLIC \"p\"><a/>"},
        // Refused by expat, with its message.
        {"mismatched tags", "<a><b></a></b>"},
        {"a repeated attribute", "<a x=\"1\" x=\"2\"/>"},
        {"no space between attributes", "<a x=\"1\"y=\"2\"/>"},
        {"an unquoted value", "<a x=1/>"},
        {"'<' in a value", "<a x=\"<\"/>"},
        {"an undefined entity", "<a>&nbsp;</a>"},
        {"a reference to no character", "<a>&#0;</a>"},
        {"a reference to a surrogate", "<a>&#xD800;</a>"},
        {"a reference past Unicode", "<a>&#x110000;</a>"},
        {"']]>' in text", "<a>x]]>y</a>"},
        {"'--' in a comment", "<a><!-- a -- b --></a>"},
        {"a comment ending in '--->'", "<a><!-- a ---></a>"},
        {"a control character", QByteArray("<a>\x01</a>")},
        {"a NUL", QByteArray("<a>\0</a>", 8)},
        {"bytes that are not UTF-8", "<a>\xC3</a>"},
        {"an overlong encoding", "<a>\xC0\xAF</a>"},
        {"an encoded surrogate", "<a>\xED\xA0\x80</a>"},
        {"text before the root", "x<a/>"},
        {"a declaration not at the start", " <?xml version=\"1.0\"?><a/>"},
        {"a declaration without a version", "<?xml encoding=\"utf-8\"?><a/>"},
        {"the root never closed", "<a><b/>"},
        {"nothing but a prolog", "<?xml version=\"1.0\"?><!-- c -->"},
        {"two document types", "<!DOCTYPE a><!DOCTYPE a><a/>"},
        {"a tag cut short", "<a x=\"1\""},
    };
    for (const Case& c : cases) {
        // A decline here is the return value of QuickScanXml, not an error. The document is then
        // still read by expat through QuickWherePossible.
        EXPECT_FALSE(QuickReaderTakes(c.input)) << c.what;
        EXPECT_EQ(Outcome(XmlDocument::Parsing::QuickWherePossible, c.input),
                  Outcome(XmlDocument::Parsing::ExpatOnly, c.input))
            << c.what;
    }
}

TEST(XmlQuickScanTest, LimitsRaiseWhatExpatRaises)
{
    // Within what the quick reader takes, but past the document's limits: the same error, from
    // the same counting, whichever reader met it first.
    std::string manyNodes = "<a>";
    // Using i <= kMaxItems makes the loop add kMaxItems + 1 empty elements, so with the root the
    // document exceeds the item limit.
    for (std::size_t i = 0; i <= XmlDocument::kMaxItems; ++i) manyNodes += "<b/>";
    manyNodes += "</a>";
    // There are kMaxDepth + 1 nested open tags and no end tags. The outcome must still equal
    // expat's, so the test fixes whichever error the reading reports first.
    const QByteArray deep = QByteArray("<a>").repeated(static_cast<qsizetype>(XmlDocument::kMaxDepth) + 1);
    // A single text run one byte longer than kMaxTextBytes.
    const QByteArray longText = "<a>" + QByteArray(static_cast<qsizetype>(XmlDocument::kMaxTextBytes) + 1, 'x') +
        "</a>";
    for (const QByteArray& input : {QByteArray::fromStdString(manyNodes), deep, longText}) {
        const std::string quick = Outcome(XmlDocument::Parsing::QuickWherePossible, input);
        // A return of 0 from rfind("error", 0) means the quick outcome begins with "error", so a
        // limit error is required.
        EXPECT_EQ(quick.rfind("error", 0), 0u) << quick.substr(0, 80);
        EXPECT_EQ(quick, Outcome(XmlDocument::Parsing::ExpatOnly, input));
    }
}
