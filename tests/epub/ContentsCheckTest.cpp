// Reading a document only for whether it loads (XmlDocument::Check), and opening a book without
// its contents (TEpuB::Contents::Check): both must succeed or fail exactly as the full reading
// does, with the same error, on every kind of input, since the organize pass files books by it.

#include "EpubTestSupport.h"
#include "epub/EpubXml.h"
#include "epub/TEpuB.h"
#include "epub/XmlDocument.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using epubtest::Book;
using epubtest::ContainerFor;
using epubtest::EntityAmplification;
using epubtest::NavPoint;
using epubtest::Ncx;
using epubtest::Package;
using epubtest::TempFolder;
using fixtures::ZipEntry;

namespace {

// "ok", or the error's message, for one way of reading.
template <typename Read>
std::string Outcome(Read read)
{
    // XmlParseError is caught before std::exception, so it keeps its own label if it also derives
    // from it. The tests compare these strings, so two readings agree only when both the kind of
    // error and its message match.
    try {
        read();
        return "ok";
    } catch (const XmlParseError& error) {
        return std::string("XmlParseError: ") + error.what();
    } catch (const std::exception& error) {
        return std::string("error: ") + error.what();
    }
}

// A document of exactly `items` nodes and attributes: the root, then elements with an attribute,
// a run of text and a comment (four items each), then empty elements for the rest.
QByteArray WithItems(std::size_t items)
{
    // The root counts as the first item. Each group (element a, attribute b, text x, comment) adds
    // four, and empty elements fill the last one to three. For items = 7: one group brings the
    // count to 5, then two <a/> give "<r><a b=\"\">x</a><!--c--><a/><a/></r>". The reserve is only
    // a size hint.
    QByteArray input = "<r>";
    std::size_t counted = 1;
    input.reserve(static_cast<qsizetype>(items * 6));
    for (; counted + 4 <= items; counted += 4) input += "<a b=\"\">x</a><!--c-->";
    for (; counted < items; ++counted) input += "<a/>";
    return input + "</r>";
}

// A document of exactly `bytes` bytes of names, attribute values, text, comments, CDATA and
// processing instructions, spread over all of them.
QByteArray WithTextBytes(std::size_t bytes)
{
    // The four fixed bytes are counted once; the end tag's r is not counted. The rest is split
    // into five shares: the attribute value, comment, CDATA and processing instruction get part
    // each, and the white-space text takes part plus the remainder. For bytes = 24: part = 4 and
    // rest = 4, and 2 + 2 + 4 × 5 = 24.
    const std::size_t fixed = 1 + 1 + 2;  // the names r and a, the target "p" and its space
    const std::size_t part = (bytes - fixed) / 5;
    const std::size_t rest = bytes - fixed - 4 * part;
    return "<r a=\"" + QByteArray(static_cast<qsizetype>(part), 'v') + "\">" +
        QByteArray(static_cast<qsizetype>(rest), ' ') + "<!--" + QByteArray(static_cast<qsizetype>(part), 'c') +
        "--><![CDATA[" + QByteArray(static_cast<qsizetype>(part), 'd') + "]]><?p " +
        QByteArray(static_cast<qsizetype>(part), 'i') + "?></r>";
}

// Each level nests one element in the previous one; the reserve of 7 per level is "<n>" plus
// "</n>". Depth 0 gives an empty input.
QByteArray Nested(std::size_t depth)
{
    QByteArray input;
    input.reserve(static_cast<qsizetype>(depth * 7));
    for (std::size_t i = 0; i < depth; ++i) input += "<n>";
    for (std::size_t i = 0; i < depth; ++i) input += "</n>";
    return input;
}

TEST(ContentsCheckTest, CheckingADocumentRaisesWhatLoadingItRaises)
{
    // Each case pins whether a full load succeeds, so Load and Check cannot agree on a wrong
    // answer. Empty input and a lone byte-order mark load, but white space alone fails. Junk after
    // the root and an external entity both load. Every limit is tried at its value and one past
    // it.
    const struct {
        const char* what;
        QByteArray input;
        bool loads;
    } cases[] = {
        {"nothing", "", true},
        {"a byte-order mark only", "\xEF\xBB\xBF", true},
        {"white space only", "  \n", false},
        {"a well-formed document", Ncx(NavPoint("1", "c1.xhtml")), true},
        {"with a byte-order mark, comments, CDATA and a processing instruction",
         "\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- c --><a><![CDATA[d]]><?p i?>t<!--c--></a><!-- after -->", true},
        {"junk after the root", "<a/>junk", true},
        {"text before the root", "x<a/>", false},
        {"an end tag that does not match", "<a><b></a></b>", false},
        {"an unclosed root", "<ncx><navMap></ncx>", false},
        {"a duplicate attribute", "<a b=\"1\" b=\"2\"/>", false},
        {"an undefined entity", "<a>&nope;</a>", false},
        {"entity amplification", EntityAmplification(), false},
        {"an external entity", "<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a>&x;</a>", true},
        {"nodes at the limit", WithItems(XmlDocument::kMaxItems), true},
        {"one node beyond the limit", WithItems(XmlDocument::kMaxItems + 1), false},
        {"text at the limit", WithTextBytes(XmlDocument::kMaxTextBytes), true},
        {"one byte of text beyond the limit", WithTextBytes(XmlDocument::kMaxTextBytes + 1), false},
        {"nesting at the limit", Nested(XmlDocument::kMaxDepth), true},
        {"nesting one level beyond the limit", Nested(XmlDocument::kMaxDepth + 1), false},
    };
    // Both documents are reused across all cases, so state left by an earlier input would show in
    // later ones.
    XmlDocument loaded;
    XmlDocument checked;
    for (const auto& c : cases) {
        const std::string load = Outcome([&] { loaded.Load(c.input); });
        const std::string check = Outcome([&] { checked.Check(c.input); });
        EXPECT_EQ(load == "ok", c.loads) << c.what << ": " << load;
        EXPECT_EQ(check, load) << c.what;
        // Check must leave no root name and no children after any input, whether the input loads
        // or not.
        EXPECT_TRUE(checked.Root().Name().isEmpty() && checked.Root().Children().empty()) << c.what << ": kept a node";
    }
}

// What a reader shows of a book, but for the contents (the table of contents and the reading
// order, with the last page it gives), which a reader that files books leaves out.
QStringList Shown(const TEpuB& book)
{
    // Every metadata accessor goes into one list, so a single comparison covers them all. The load
    // flag becomes a word and the counts become numbers.
    QStringList shown = {book.Loaded() ? "loaded" : "not loaded",
                         book.Title(),
                         book.Creator(),
                         book.Publisher(),
                         book.Language(),
                         book.Subject(),
                         book.Date(),
                         book.Source(),
                         book.Description(),
                         book.Identifier(),
                         book.Series(),
                         book.SeriesIndex(),
                         book.Isbn(),
                         book.Version(),
                         book.CoverPath(),
                         book.OpfPath(),
                         book.OpfDir(),
                         QString::number(book.ManifestItemCount()),
                         QString::number(book.CurrentPage())};
    // The labels mark where each list starts. Without them, an item moving from the end of
    // Subjects to the start of Titles would leave the joined list unchanged.
    shown << "subjects" << book.Subjects() << "titles" << book.Titles() << "creators" << book.Creators() << "spine"
          << book.Spine();
    return shown;
}

// One input for the book test: its name for failure messages, the expected result of a full Open,
// and a writer that builds the file in a given folder.
struct BookCase {
    const char* what;
    bool opens;                                       // whether a full Open succeeds
    std::function<QString(const TempFolder&)> write;  // writes the book, returns its path
};

// Always uses the same file name; each case gets a new TempFolder, so the name never collides.
QString Write(const TempFolder& folder, const std::vector<ZipEntry>& entries)
{
    return folder.Write("book.epub", entries);
}

// A book with the default package, whose OEBPS/toc.ncx holds ncx.
QString WithNcx(const TempFolder& folder, const QByteArray& ncx)
{
    return Write(folder, Book(Package().Text(), ncx));
}

// Built by fixtures::WriteBook from a spec, not from hand-written zip entries.
QString Generated(const TempFolder& folder, const fixtures::BookSpec& spec)
{
    const QString path = folder.Path("generated.epub");
    fixtures::WriteBook(path, spec);
    return path;
}

TEST(ContentsCheckTest, ABookOpensWithoutItsContentsExactlyAsItOpensWithThem)
{
    fixtures::BookSpec median;
    median.chapters = 30;
    median.series = "A Series";
    median.seriesIndex = "2";
    fixtures::BookSpec heavy;
    heavy.chapters = 300;
    heavy.titles = {{"Sub", {}, {}}, {"Main", {}, "main"}};
    heavy.creators = {{"Ill", "ill", {}}, {"Aut", {}, "aut"}};
    // noManifestNoSpineEntries drops the manifest element and keeps an empty spine element.
    // tocAtRoot points its NCX at ../toc.ncx, outside OEBPS. noToc's spine has no toc attribute.
    Package noSpine;
    noSpine.withSpine = false;
    Package noManifest;
    noManifest.withManifest = false;
    Package noManifestNoSpineEntries;
    noManifestNoSpineEntries.withManifest = false;
    noManifestNoSpineEntries.spine = "";
    Package tocAtRoot;
    tocAtRoot.manifest = "<item id=\"ncx\" href=\"../toc.ncx\"/><item id=\"c1\" href=\"c1.xhtml\"/>";
    Package noToc;
    noToc.spineAttributes = "";
    // Every spine entry repeats all manifest items of its id: a spine of n entries naming an id
    // that 1,000 items share asks for n thousand entries.
    const auto sharedIds = [](qsizetype spineEntries) {
        Package package;
        package.manifest = "<item id=\"ncx\" href=\"toc.ncx\"/>";
        for (int i = 0; i < 1000; ++i) package.manifest += "<item id=\"a\" href=\"a.xhtml\"/>";
        package.spine.clear();
        for (qsizetype i = 0; i < spineEntries; ++i) package.spine += "<itemref idref=\"a\"/>";
        return package;
    };
    // The cap must divide by 1000 so the spine entries come out whole. With a cap of 5,000, for
    // instance, atCap has 5 entries × 1000 = 5,000 items, and beyondCap has 6 × 1000 = 6,000,
    // which is 1000 past the cap.
    static_assert(kMaxReadingOrder % 1000 == 0);
    const Package atCap = sharedIds(kMaxReadingOrder / 1000);
    const Package beyondCap = sharedIds(kMaxReadingOrder / 1000 + 1);

    const BookCase cases[] = {
        {"a missing file", false, [](const TempFolder& f) { return f.Path("missing.epub"); }},
        {"not an archive", false,
         [](const TempFolder& f) {
             // Plain text under an .epub name, so it is no zip archive.
             QFile file(f.Path("text.epub"));
             file.open(QIODevice::WriteOnly);
             file.write("<package/>");
             return f.Path("text.epub");
         }},
        {"no container", false,
         [](const TempFolder& f) {
             return Write(f, {{"OEBPS/content.opf", Package().Text()}});
         }},
        {"a container without rootfiles", false,
         [](const TempFolder& f) {
             auto entries = Book(Package().Text());
             // In Book's order, index 1 is META-INF/container.xml; it is replaced with a container
             // that has no rootfiles.
             entries[1].data = "<container/>";
             return Write(f, entries);
         }},
        {"a package that is not well-formed", false,
         [](const TempFolder& f) { return Write(f, Book("<package><metadata></package>")); }},
        {"a package without spine", false, [=](const TempFolder& f) { return Write(f, Book(noSpine.Text())); }},
        {"a package without manifest", false, [=](const TempFolder& f) { return Write(f, Book(noManifest.Text())); }},
        {"a package without manifest or spine entries", false,
         [=](const TempFolder& f) { return Write(f, Book(noManifestNoSpineEntries.Text())); }},
        {"a well-formed NCX", true, [](const TempFolder& f) { return WithNcx(f, Ncx(NavPoint("1", "c1.xhtml"))); }},
        {"an NCX that is not well-formed", false,
         [](const TempFolder& f) { return WithNcx(f, "<ncx><navMap></ncx>"); }},
        {"an NCX of white space", false, [](const TempFolder& f) { return WithNcx(f, " \n "); }},
        {"an empty NCX", true, [](const TempFolder& f) { return WithNcx(f, ""); }},
        {"an NCX with junk after its root", true, [](const TempFolder& f) { return WithNcx(f, Ncx("") + "<junk"); }},
        {"an NCX that amplifies entities", false,
         [](const TempFolder& f) { return WithNcx(f, EntityAmplification()); }},
        {"an NCX with one node too many", false,
         [](const TempFolder& f) { return WithNcx(f, WithItems(XmlDocument::kMaxItems + 1)); }},
        {"an NCX nested one level too deep", false,
         [](const TempFolder& f) { return WithNcx(f, Nested(XmlDocument::kMaxDepth + 1)); }},
        {"a missing NCX", true,
         [](const TempFolder& f) {
             auto entries = Book(Package().Text());
             // Book puts OEBPS/toc.ncx last, so this drops the NCX while the manifest still names
             // it.
             entries.pop_back();
             return Write(f, entries);
         }},
        {"an NCX outside the package's folder", false,
         [=](const TempFolder& f) {
             // OEBPS/toc.ncx is "<broken" and a malformed toc.ncx sits at the archive root, where
             // the ../toc.ncx href points; this case must not open.
             auto entries = Book(tocAtRoot.Text(), "<broken");
             entries.push_back({"toc.ncx", "<ncx><navMap></ncx>"});
             return Write(f, entries);
         }},
        {"a spine without toc", false, [=](const TempFolder& f) { return Write(f, Book(noToc.Text(), "<broken")); }},
        {"a reading order at its cap", true, [=](const TempFolder& f) { return Write(f, Book(atCap.Text())); }},
        {"a reading order one entry beyond its cap", false,
         [=](const TempFolder& f) { return Write(f, Book(beyondCap.Text())); }},
        {"a median-shaped book", true, [=](const TempFolder& f) { return Generated(f, median); }},
        {"a heavy book with refined titles and creators", true,
         [=](const TempFolder& f) { return Generated(f, heavy); }},
        {"a package at the archive's root", false,
         [](const TempFolder& f) {
             // No mimetype entry, and the package sits at the root rather than in a folder.
             return Write(f,
                          {{"META-INF/container.xml", ContainerFor("content.opf")},
                           {"content.opf", Package().Text()},
                           {"toc.ncx", "<ncx><navMap></ncx>"}});
         }},
    };
    QStringList reports;
    // The hook collects metadata error reports. The list is cleared before each reading so both
    // readings' reports are compared separately.
    SetMetadataErrorHook([&](const QString& text) { reports << text; });
    for (const BookCase& c : cases) {
        TempFolder folder;
        const QString path = c.write(folder);
        // A new reader for each reading and case, so nothing carries over between them.
        TEpuB full;
        TEpuB filing;
        reports.clear();
        const std::string fullOutcome = Outcome([&] { full.Open(path); });
        const QStringList fullReports = reports;
        reports.clear();
        const std::string filingOutcome = Outcome([&] { filing.Open(path, TEpuB::Contents::Check); });
        EXPECT_EQ(fullOutcome == "ok", c.opens) << c.what << ": " << fullOutcome;
        EXPECT_EQ(filingOutcome, fullOutcome) << c.what;
        // Compared even when opening fails, so a failed open must leave both readers showing the
        // same values.
        EXPECT_EQ(Shown(filing), Shown(full)) << c.what;
        EXPECT_EQ(reports, fullReports) << c.what;
        // Opened with Contents::Check, a book keeps no table of contents and no manifest.
        EXPECT_TRUE(filing.Toc().isEmpty()) << c.what;
        EXPECT_TRUE(filing.Manifest().isEmpty()) << c.what;
    }
    // The hook holds a reference to the local reports list, so it is cleared before that list goes
    // out of scope.
    SetMetadataErrorHook({});
}

}  // namespace
