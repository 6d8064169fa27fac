// The XML node model: names, nameless children, the value rule, lookups that add, loading rules,
// parse errors and the limits that keep hostile documents from exhausting the stack or memory.

#include "EpubTestSupport.h"
#include "epub/XmlDocument.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A compact rendering of a node: element name, (attributes), ="value", {children};
// nameless children as #t text, #c comment, #d CDATA, #p processing instruction.
QString Dump(const XmlNode& node)
{
    // Nameless kinds return early with only their value, and only elements fall through to the
    // rendering below. An empty document's root has no name, attributes, value or children, so it
    // renders as the empty string.
    QString out;
    switch (node.NodeKind()) {
    case XmlNode::Kind::Text: return "#t\"" + node.Value() + "\"";
    case XmlNode::Kind::Comment: return "#c\"" + node.Value() + "\"";
    case XmlNode::Kind::CData: return "#d\"" + node.Value() + "\"";
    case XmlNode::Kind::ProcessingInstruction: return "#p\"" + node.Value() + "\"";
    case XmlNode::Kind::Element: break;
    }
    out = node.Name();
    if (!node.Attributes().empty()) {
        QStringList attributes;
        for (const XmlAttribute& attribute : node.Attributes()) attributes << attribute.Name + "=" + attribute.Value;
        out += "(" + attributes.join(",") + ")";
    }
    // The value is shown only when it is not empty, so an element with no text renders the same as
    // one whose value is empty.
    if (!node.Value().isEmpty()) out += "=\"" + node.Value() + "\"";
    if (!node.Children().empty()) {
        QStringList children;
        for (const XmlNode* child : node.Children()) children << Dump(*child);
        out += "{" + children.join(",") + "}";
    }
    return out;
}

// One row of the table below: a label printed on failure, the raw bytes to load, and the expected
// Dump written as UTF-8.
struct ModelCase {
    const char* what;
    QByteArray input;
    const char* expected;
};

TEST(XmlDocumentTest, BuildsTheNodeModel)
{
    // An expected string of "" means the input loads as an empty document without throwing, not
    // that it fails.
    const ModelCase cases[] = {
        {"prefixes are dropped from element and attribute names",
         "<opf:package xmlns:opf=\"u\" opf:version=\"2.0\"><dc:title>T</dc:title><a:b:c/></opf:package>",
         "package(opf=u,version=2.0){title=\"T\",b:c}"},
        {"comments, CDATA, PIs and text runs are nameless children in order",
         "<a>x<!--c--><b/>y<![CDATA[z<]]><?pi d?></a>", "a{#t\"x\",#c\"c\",b,#t\"y\",#d\"z<\",#p\"pi d\"}"},
        {"white space alone makes no child", "<a>\n  <b>  </b>\n\t<c/>\n</a>", "a{b,c}"},
        {"one text run becomes the value, white space kept", "<a>  x\n y  </a>", "a=\"  x\n y  \""},
        {"predefined entities and character references are replaced",
         "<a t=\"&lt;&amp;&#65;&quot;\">&lt;&gt;&amp;&quot;&apos;&#x41;&#66;</a>", "a(t=<&A\")=\"<>&\"'AB\""},
        {"a single CDATA section is a child, not the value", "<a><![CDATA[x]]></a>", "a{#d\"x\"}"},
        {"text beside a comment stays a child", "<a>x<!--c--></a>", "a{#t\"x\",#c\"c\"}"},
        {"prolog is passed over", "<?xml version=\"1.0\"?>\n<!-- c --><?pi x?><!DOCTYPE a>\n<a/>", "a"},
        {"byte-order mark is skipped", "\xEF\xBB\xBF<a>v</a>", "a=\"v\""},
        {"UTF-8 whatever the document declares", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xC3\xA9</a>",
         "a=\"\xC3\xA9\""},
        {"after the root: junk is ignored", "<a>1</a>garbage <<< &&", "a=\"1\""},
        {"after the root: a second element is ignored", "<a/><b/>", "a"},
        {"after the root: bytes that are not UTF-8 are ignored", "<a/>\xFF\xFE\x00", "a"},
        {"internal entities expand", "<!DOCTYPE a [<!ENTITY e \"ent\">]><a>&e;</a>", "a=\"ent\""},
        {"empty stream gives an empty document", "", ""},
        {"a byte-order mark alone gives an empty document", "\xEF\xBB\xBF", ""},
    };
    // One document serves every case, so each Load must discard the previous tree; a leftover node
    // would show up in the next case's Dump.
    XmlDocument document;
    for (const ModelCase& c : cases) {
        EXPECT_NO_THROW(document.Load(c.input)) << c.what;
        EXPECT_EQ(Dump(document.Root()), QString::fromUtf8(c.expected)) << c.what;
    }
}

TEST(XmlDocumentTest, LoadingReplacesThePreviousDocument)
{
    XmlDocument document;
    document.Load(QByteArray("<a><b/><c/></a>"));
    document.Load(QByteArray("<z/>"));
    EXPECT_EQ(Dump(document.Root()), "z");
    document.Load(QByteArray());
    EXPECT_EQ(Dump(document.Root()), "");
}

TEST(XmlDocumentTest, RaisesParseErrorsAndLeavesAnEmptyDocument)
{
    // Each input breaks a different rule: text before the root, an unclosed tag, a mismatched end
    // tag, an unquoted value, a repeated attribute, an undeclared entity, a byte that is not UTF-8
    // inside the root, an unclosed child, and a prolog with no root. The last contrasts with the
    // empty stream, which loads as an empty document.
    const QByteArray cases[] = {
        "text before <a/>",
        "<a",
        "<a></b>",
        "<a b=c/>",
        "<a b=\"1\" b=\"2\"/>",
        "<a>&undefined;</a>",
        "<a>\xFF</a>",
        "<a><b></a>",
        "<?xml version=\"1.0\"?>",
    };
    XmlDocument document;
    for (const QByteArray& input : cases) {
        // Loading a real document first shows that the failure clears it, rather than the empty
        // Dump coming from the bad input alone.
        document.Load(QByteArray("<previous/>"));
        EXPECT_THROW(document.Load(input), XmlParseError) << input.constData();
        EXPECT_EQ(Dump(document.Root()), "") << input.constData();
    }
}

TEST(XmlDocumentTest, ManyDistinctNamesKeepTheirOwnNames)
{
    // Thousands of distinct element and attribute names, then a small document again: each node
    // has its own name, before and after the document's name table has grown and been given back.
    QByteArray text = "<root>";
    // Together with root and the shared b, this gives 10,002 distinct names.
    for (int i = 0; i < 5000; ++i)
        text += "<e" + QByteArray::number(i) + " a" + QByteArray::number(i) + "=\"v\" b=\"w\"/>";
    text += "</root>";
    XmlDocument document;
    // The second pass loads the large document again after the small one replaced it, so names
    // from the first pass must not bleed into the second.
    for (int pass = 0; pass < 2; ++pass) {
        document.Load(text);
        const auto& children = document.Root().Children();
        ASSERT_EQ(children.size(), 5000u);
        // Samples every 499th child: 0, 499, up to 4990, eleven children spread across the whole
        // range.
        for (int i = 0; i < 5000; i += 499) {
            EXPECT_EQ(children[i]->Name(), QStringLiteral("e%1").arg(i));
            ASSERT_EQ(children[i]->Attributes().size(), 2u);
            // Attributes keep document order, so the per-element name comes first and the shared b
            // second.
            EXPECT_EQ(children[i]->Attributes()[0].Name, QStringLiteral("a%1").arg(i));
            EXPECT_EQ(children[i]->Attributes()[1].Name, "b");
        }
        document.Load(QByteArray("<x:small b=\"1\"><e7/></x:small>"));
        EXPECT_EQ(document.Root().Name(), "small");
        ASSERT_EQ(document.Root().Children().size(), 1u);
        EXPECT_EQ(document.Root().Children()[0]->Name(), "e7");
    }
    // Names that share their first eight bytes, or are a prefix of one another.
    document.Load(QByteArray(
        "<abcdefgh><abcdefghij abcdefghik=\"1\" abcdefg=\"2\"/><abcdefghik/><abcdefgh/><abcdefg/></abcdefgh>"));
    EXPECT_EQ(document.Root().Name(), "abcdefgh");
    QStringList names;
    for (const XmlNode* child : document.Root().Children()) names << child->Name();
    EXPECT_EQ(names, QStringList({"abcdefghij", "abcdefghik", "abcdefgh", "abcdefg"}));
    const auto& attributes = document.Root().Children()[0]->Attributes();
    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_EQ(attributes[0].Name, "abcdefghik");
    EXPECT_EQ(attributes[1].Name, "abcdefg");
}

TEST(XmlDocumentTest, AttributeByNameIgnoresCaseAndAddsWhatIsMissing)
{
    XmlDocument document;
    document.Load(QByteArray("<a ID=\"first\" id=\"second\" x:Href=\"h\"/>"));
    XmlNode& root = document.Root();
    // Both ID and id match case-blind, and the first in document order wins, unlike ChildByName,
    // which takes the last. The x: prefix is dropped, so HREF matches Href.
    EXPECT_EQ(root.AttributeByName("id"), "first");
    EXPECT_EQ(root.AttributeByName("HREF"), "h");
    EXPECT_EQ(root.Attributes().size(), 3u);

    // A missing name is appended with an empty value, taking the count from 3 to 4; the Missing
    // lookup then finds it case-blind and adds nothing.
    EXPECT_EQ(root.AttributeByName("missing"), "");
    ASSERT_EQ(root.Attributes().size(), 4u);
    EXPECT_EQ(root.Attributes().back().Name, "missing");
    EXPECT_EQ(root.Attributes().back().Value, "");
    EXPECT_EQ(root.AttributeByName("Missing"), "");
    EXPECT_EQ(root.Attributes().size(), 4u) << "a second lookup finds the added attribute";

    // Letter case is Unicode's: the Kelvin sign folds to "k"; "_" and DEL differ only in the bit
    // that makes ASCII letters upper or lower case, and stay different.
    XmlDocument folding;
    folding.Load(QByteArray("<a \xE2\x84\xAA"
                            "ey=\"kelvin\" at_=\"at\" \xC3\x89t\xC3\xA9=\"ete\"/>"));
    XmlNode& element = folding.Root();
    EXPECT_EQ(element.AttributeByName("KEY"), "kelvin");
    EXPECT_EQ(element.AttributeByName(QString::fromUtf8("\xC3\xA9T\xC3\x89")), "ete");
    // The AT_ lookup just after finds at_, so this miss comes from the DEL character alone.
    EXPECT_EQ(element.AttributeByName("AT\x7F"), "");
    EXPECT_EQ(element.AttributeByName("AT_"), "at");

    // FindAttribute finds as the lookup does, and adds nothing.
    ASSERT_NE(root.FindAttribute(u"Id"), nullptr);
    EXPECT_EQ(root.FindAttribute(u"Id")->Value, "first");
    EXPECT_EQ(root.FindAttribute(u"absent"), nullptr);
    EXPECT_EQ(root.Attributes().size(), 4u);
}

TEST(XmlDocumentTest, ChildByNameTakesTheLastMatchAndAddsWhatIsMissing)
{
    XmlDocument document;
    document.Load(QByteArray("<a><Text>1</Text><!--c--><text>2</text><other/></a>"));
    XmlNode& root = document.Root();
    // Text and text both match TEXT, and the later one, with value 2, is returned. The comment
    // between them has no name and is passed over.
    EXPECT_EQ(root.ChildByName("TEXT").Value(), "2");

    // The new child goes after the four existing ones, comment included, making five, and a later
    // case-blind lookup must return this same node.
    XmlNode& added = root.ChildByName("missing");
    EXPECT_EQ(added.Name(), "missing");
    EXPECT_EQ(added.Value(), "");
    ASSERT_EQ(root.Children().size(), 5u);
    EXPECT_EQ(root.Children().back(), &added);
    EXPECT_EQ(&root.ChildByName("MISSING"), &added);
}

TEST(XmlDocumentTest, LoadsFromTheStreamPosition)
{
    QByteArray bytes("<skipped/><a>1</a>");
    QBuffer stream(&bytes);
    ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
    XmlDocument document;
    // "<skipped/>" is ten bytes, so byte 10 is where <a> begins. Read from the start, <skipped/>
    // would be the root and <a> would be ignored as bytes after it.
    stream.seek(10);
    document.Load(stream);
    EXPECT_EQ(Dump(document.Root()), "a=\"1\"");

    // No bytes remain here, and this is treated like an empty stream, not a parse error.
    stream.seek(bytes.size());
    document.Load(stream);
    EXPECT_EQ(Dump(document.Root()), "") << "a stream at its end loads an empty document";
}

// Each level costs seven bytes, three for <n> and four for </n>, plus four for deep. Reserving
// eight per level is enough once depth is at least 4: 100,000 levels need 700,004 of the 800,000
// bytes reserved.
QByteArray Nested(std::size_t depth)
{
    QByteArray input;
    input.reserve(static_cast<qsizetype>(depth * 8));
    for (std::size_t i = 0; i < depth; ++i) input += "<n>";
    input += "deep";
    for (std::size_t i = 0; i < depth; ++i) input += "</n>";
    return input;
}

TEST(XmlDocumentTest, DeepNestingNeitherOverflowsNorFails)
{
    constexpr int kDepth = 100'000;
    XmlDocument document;
    document.Load(Nested(kDepth));
    const XmlNode* node = &document.Root();
    // The root counts as level one. Following the first child down must reach kDepth levels, with
    // deep as the leaf's value rather than a child. This passes only while kMaxDepth is at least
    // kDepth.
    int depth = 1;
    while (!node->Children().empty()) {
        node = node->Children().front();
        ++depth;
    }
    EXPECT_EQ(depth, kDepth);
    EXPECT_EQ(node->Value(), "deep");
    document.Load(QByteArray("<a/>"));  // releases the deep tree
    EXPECT_EQ(Dump(document.Root()), "a");
}

TEST(XmlDocumentTest, NestingBeyondTheDepthLimitIsAParseError)
{
    XmlDocument document;
    // Exactly kMaxDepth levels still load. One level more throws, and the failure leaves an empty
    // root instead of the tree loaded just before.
    EXPECT_NO_THROW(document.Load(Nested(XmlDocument::kMaxDepth)));
    EXPECT_THROW(document.Load(Nested(XmlDocument::kMaxDepth + 1)), XmlParseError);
    EXPECT_EQ(Dump(document.Root()), "");
}

TEST(XmlDocumentTest, NeverLoadsExternalEntities)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile secret(dir.filePath("secret.txt"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("SECRET");
    secret.close();
    // The file's contents are known, so any route by which the parser read it would put SECRET
    // into the Dump.
    const QByteArray url = "file://" + QFile::encodeName(dir.filePath("secret.txt"));

    // The routes are a general external entity in content, an external DTD subset, an external
    // parameter entity, and an external entity in an attribute value.
    const QByteArray cases[] = {
        "<!DOCTYPE a [<!ENTITY x SYSTEM \"" + url + "\">]><a>[&x;]</a>",
        "<!DOCTYPE a SYSTEM \"" + url + "\"><a>[&x;]</a>",
        "<!DOCTYPE a [<!ENTITY % p SYSTEM \"" + url + "\"> %p;]><a>[]</a>",
        "<!DOCTYPE a [<!ENTITY x SYSTEM \"" + url + "\">]><a b=\"&x;\">[]</a>",
    };
    XmlDocument document;
    for (const QByteArray& input : cases) {
        try {
            document.Load(input);
        } catch (const XmlParseError&) {
            // Refusing the document is as good as leaving the entity out.
        }
        const QString dump = Dump(document.Root());
        EXPECT_FALSE(dump.contains("SECRET")) << input.constData();
    }
    // Beyond not leaking, the first case must load without throwing. The reference is dropped, so
    // only the brackets remain as the value.
    document.Load(cases[0]);
    EXPECT_EQ(Dump(document.Root()), "a=\"[]\"") << "an external entity reference is skipped";
}

TEST(XmlDocumentTest, RefusesEntityAmplification)
{
    XmlDocument document;
    // Only the refusal is checked here, not what the document holds afterwards.
    EXPECT_THROW(document.Load(epubtest::EntityAmplification()), XmlParseError);
}

TEST(XmlDocumentTest, RefusesTextBeyondTheLimitEvenBelowTheAmplificationFactor)
{
    // 1 MiB of entity text used a few times more than the text limit holds: an amplification far
    // below what expat refuses, but more text than a document may have.
    const QByteArray block(1 << 20, 'x');
    // The limit in whole MiB, rounded down, less two. With a 16 MiB limit, fitting would be 14
    // uses, which must load, while the refused document uses 18, two MiB over the limit.
    const int fitting = static_cast<int>(XmlDocument::kMaxTextBytes >> 20) - 2;
    const auto document = [&](int uses) {
        QByteArray input = "<!DOCTYPE a [<!ENTITY e \"" + block + "\">]><a>";
        for (int i = 0; i < uses; ++i) input += "&e;";
        return input + "</a>";
    };
    XmlDocument xml;
    EXPECT_THROW(xml.Load(document(fitting + 4)), XmlParseError);
    xml.Load(document(fitting));
    // Each use adds exactly 1 MiB to the single text run, so the value's length is fitting shifted
    // left by 20, for example 14 MiB for 14 uses.
    EXPECT_EQ(xml.Root().Value().size(), qsizetype{fitting} << 20);
}

TEST(XmlDocumentTest, RefusesOverlongNames)
{
    // One byte over kMaxTextBytes, used once as an element name and once as an attribute name, so
    // names are held to the same limit as text.
    const QByteArray name(static_cast<qsizetype>(XmlDocument::kMaxTextBytes) + 1, 'n');
    XmlDocument document;
    EXPECT_THROW(document.Load("<" + name + "/>"), XmlParseError);
    EXPECT_THROW(document.Load("<a " + name + "=\"\"/>"), XmlParseError);
}

TEST(XmlDocumentTest, RefusesMoreNodesThanTheLimit)
{
    QByteArray input = "<a>";
    const std::size_t elements = XmlDocument::kMaxItems;  // with the root, one more than allowed
    // Four bytes per <b/> plus seven for <a> and </a>, which fits within the eight added.
    input.reserve(static_cast<qsizetype>(elements * 4 + 8));
    for (std::size_t i = 0; i < elements; ++i) input += "<b/>";
    input += "</a>";
    XmlDocument document;
    EXPECT_THROW(document.Load(input), XmlParseError);
    // As with the other parse errors, the refused document leaves an empty root.
    EXPECT_EQ(Dump(document.Root()), "");
}

}  // namespace
