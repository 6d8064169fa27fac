// Opening books: the whole sequence, the failures, and the edge cases of the container, metadata,
// spine, reading order, cover and contents rules, on real archives written for each test.

#include "EpubTestSupport.h"
#include "OpenBook.h"
#include "epub/EpubXml.h"
#include "epub/TEpuB.h"

#include <QFile>
#include <QPointer>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>
#include <cstdio>
#include <unistd.h>

using epubtest::Book;
using epubtest::Container;
using epubtest::ContainerFor;
using epubtest::NavPoint;
using epubtest::Ncx;
using epubtest::OpenBook;
using epubtest::Package;
using epubtest::TempFolder;
using fixtures::Method;
using fixtures::ZipEntry;

namespace {

// Counts metadata error reports while a test runs, and restores the default afterwards.
class HookCounter {
public:
    // Every text passed to the hook is appended to texts, so a test can assert that nothing was
    // reported, or exactly what was.
    HookCounter()
    {
        SetMetadataErrorHook([this](const QString& text) { texts << text; });
    }
    // An empty function puts the default reporter back, so later tests see output on stderr again.
    // The counter must outlive every Open it watches, because the lambda holds this.
    ~HookCounter() { SetMetadataErrorHook({}); }
    QStringList texts;
};

// Joins each contents entry as "Text|Src" so a whole list compares in one expectation. For
// example, Text "Chapter 1" and Src "text/ch1.xhtml" give "Chapter 1|text/ch1.xhtml".
QStringList TocTexts(const TEpuB& book)
{
    QStringList out;
    for (const TToc& entry : book.Toc()) out << entry.Text + "|" + entry.Src;
    return out;
}

TEST(TEpuBTest, ReadsAGeneratedBook)
{
    TempFolder folder;
    fixtures::BookSpec spec;
    spec.title = "Egri csillagok";
    spec.creator = "G\xC3\xA1rdonyi G\xC3\xA9za";
    spec.language = "hu";
    spec.series = "Ifj\xC3\xBAs\xC3\xA1gi";
    spec.seriesIndex = "2";
    spec.chapters = 4;
    const QString path = folder.Path("book.epub");
    fixtures::WriteBook(path, spec);

    HookCounter hook;
    TEpuB book;
    book.Open(path);
    EXPECT_TRUE(book.Loaded());
    EXPECT_EQ(book.FileName(), path);
    EXPECT_EQ(book.Title(), spec.title);
    EXPECT_EQ(book.Creator(), spec.creator);
    EXPECT_EQ(book.Language(), "hu");
    EXPECT_EQ(book.Series(), spec.series);
    EXPECT_EQ(book.SeriesIndex(), "2");
    EXPECT_EQ(book.Identifier(), "urn:uuid:0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
    EXPECT_EQ(book.Version(), "2.0");
    EXPECT_EQ(book.CoverPath(), "images/cover.jpg");
    // Archive paths come back with backslashes (OpfPath, OpfDir, Manifest), while contents sources
    // keep the slashes written in the NCX.
    EXPECT_EQ(book.OpfPath(), "OEBPS\\content.opf");
    EXPECT_EQ(book.OpfDir(), "OEBPS");
    EXPECT_EQ(book.Spine(), QStringList({"ch1", "ch2", "ch3", "ch4"}));
    EXPECT_EQ(book.Manifest(),
              QStringList({"text\\ch1.xhtml", "text\\ch2.xhtml", "text\\ch3.xhtml", "text\\ch4.xhtml"}));
    EXPECT_EQ(TocTexts(book),
              QStringList({"Chapter 1|text/ch1.xhtml", "Chapter 2|text/ch2.xhtml", "Chapter 3|text/ch3.xhtml",
                           "Chapter 4|text/ch4.xhtml"}));
    // ManifestItemCount counts every item element, six here. Manifest only lists the hrefs reached
    // through the spine, four here.
    EXPECT_EQ(book.ManifestItemCount(), 6) << "the NCX, the cover and four chapters";
    // LastPage is the last index of Manifest: four entries give 3. CurrentPage starts at 0 after a
    // successful Open.
    EXPECT_EQ(book.LastPage(), 3);
    EXPECT_EQ(book.CurrentPage(), 0);
    // An empty hook means a valid book produces no metadata error reports.
    EXPECT_TRUE(hook.texts.isEmpty());
}

TEST(TEpuBTest, StartsEmptyAndClears)
{
    QObject owner;
    QPointer<TEpuB> book = new TEpuB(&owner);
    EXPECT_FALSE(book->Loaded());
    // A new book reports 0 for both pages, while Clear later sets -1. The never-opened state and
    // the cleared state are not the same.
    EXPECT_EQ(book->LastPage(), 0);
    EXPECT_EQ(book->CurrentPage(), 0);
    EXPECT_TRUE(book->Title().isEmpty());
    EXPECT_TRUE(book->Toc().isEmpty());

    TempFolder folder;
    const QString path = folder.Path("book.epub");
    fixtures::WriteBook(path);
    book->Open(path);
    ASSERT_TRUE(book->Loaded());
    book->Clear();
    EXPECT_FALSE(book->Loaded());
    EXPECT_EQ(book->LastPage(), -1);
    EXPECT_EQ(book->CurrentPage(), -1);
    EXPECT_TRUE(book->Title().isEmpty());
    EXPECT_TRUE(book->FileName().isEmpty());
    EXPECT_TRUE(book->OpfPath().isEmpty());
    EXPECT_TRUE(book->Spine().isEmpty());
    EXPECT_TRUE(book->Manifest().isEmpty());
    EXPECT_TRUE(book->Toc().isEmpty());
    EXPECT_EQ(book->ManifestItemCount(), 0);
    // Clear also empties the buffer, not only the parsed lists and properties.
    EXPECT_EQ(book->Buffer().size(), 0);

    // The owner destroys the book with itself.
    {
        QObject scopedOwner;
        // QPointer goes null when the book's parent destroys it at the end of this scope. This
        // shows TEpuB follows QObject parent ownership.
        book = new TEpuB(&scopedOwner);
    }
    EXPECT_TRUE(book.isNull());
}

struct FailureCase {
    const char* what;
    std::function<QString(const TempFolder&)> make;  // writes the file, returns its path
    QString titleAfter;                              // what the earlier steps left in Title
    // True when the case must raise XmlParseError; otherwise any other std::exception is expected.
    bool parseError = false;
};

QString Write(const TempFolder& folder, const std::vector<ZipEntry>& entries)
{
    return folder.Write("book.epub", entries);
}

TEST(TEpuBTest, OpenFailsByRaising)
{
    const QByteArray goodNcx = Ncx(NavPoint("One", "text/c1.xhtml"));
    // These packages keep a title but lack the spine or manifest. The title survives the failure,
    // which shows metadata is read before those parts are looked for.
    Package noSpine;
    noSpine.metadata = "<dc:title>Kept</dc:title>";
    noSpine.withSpine = false;
    Package noManifest;
    noManifest.metadata = "<dc:title>Kept</dc:title>";
    noManifest.withManifest = false;

    const FailureCase cases[] = {
        {"missing file", [](const TempFolder& f) { return f.Path("missing.epub"); }, {}},
        {"file of 0 bytes",
         [](const TempFolder& f) {
             // The QFile closes when the lambda returns, leaving a file of zero bytes.
             QFile file(f.Path("zero.epub"));
             file.open(QIODevice::WriteOnly);
             return f.Path("zero.epub");
         },
         {}},
        {"not an archive",
         [](const TempFolder& f) {
             QFile file(f.Path("text.epub"));
             file.open(QIODevice::WriteOnly);
             file.write("<package>not a zip</package>");
             return f.Path("text.epub");
         },
         {}},
        {"no container document",
         [](const TempFolder& f) {
             return Write(f, {{"OEBPS/content.opf", Package().Text()}});
         },
         {}},
        {"container name in other letter case",
         [](const TempFolder& f) {
             // The container entry is looked up by its exact name, so this letter case counts as
             // no container at all.
             return Write(f,
                          {{"META-INF/Container.xml", ContainerFor("OEBPS/content.opf")},
                           {"OEBPS/content.opf", Package().Text()}});
         },
         {}},
        {"container not well-formed",
         [](const TempFolder& f) {
             auto entries = Book(Package().Text());
             // In the order Book writes entries, index 1 is the container document and index 2 the
             // package.
             entries[1].data = "<container><rootfiles></container>";
             return Write(f, entries);
         },
         {},
         true},
        {"container without rootfiles",
         [](const TempFolder& f) {
             auto entries = Book(Package().Text());
             // The rootfile sits directly under container with no rootfiles wrapper, so the lookup
             // finds no rootfiles element.
             entries[1].data = "<container><rootfile full-path=\"OEBPS/content.opf\"/></container>";
             return Write(f, entries);
         },
         {}},
        {"last rootfile lacks full-path",
         [](const TempFolder& f) {
             auto entries = Book(Package().Text());
             // Only the last child of rootfiles is used. A valid rootfile before it does not
             // rescue the book.
             entries[1].data = Container("<rootfile full-path=\"OEBPS/content.opf\"/><rootfile/>");
             return Write(f, entries);
         },
         {}},
        {"last child of rootfiles is a comment",
         [](const TempFolder& f) {
             auto entries = Book(Package().Text());
             // A comment counts as the last child too, so the valid rootfile before it is never
             // read.
             entries[1].data = Container("<rootfile full-path=\"OEBPS/content.opf\"/><!-- the end -->");
             return Write(f, entries);
         },
         {}},
        {"package entry missing",
         [](const TempFolder& f) {
             auto entries = Book(Package().Text());
             entries[1].data = ContainerFor("OEBPS/other.opf");
             return Write(f, entries);
         },
         {}},
        {"package entry damaged",
         [](const TempFolder& f) {
             auto entries = Book(Package().Text());
             // Stored rather than deflated so the title text appears raw in the file. The
             // same-length edit then breaks only the CRC.
             entries[2].method = Method::Stored;
             const QString path = Write(f, entries);
             QFile file(path);
             file.open(QIODevice::ReadWrite);
             QByteArray bytes = file.readAll();
             bytes.replace("<dc:title>T</dc:title>", "<dc:title>X</dc:title>");  // CRC now wrong
             file.seek(0);
             file.write(bytes);
             return path;
         },
         {}},
        {"package entry beyond the size cap",
         [](const TempFolder& f) {
             QByteArray opf = Package().Text();
             // Padding of kMaxEntrySize spaces, added to the existing text, pushes the package
             // entry past the cap. It is refused before any XML parsing, although the padded text
             // would still parse.
             opf.insert(opf.indexOf("<package"), QByteArray(static_cast<qsizetype>(TEpuB::kMaxEntrySize), ' '));
             return Write(f, Book(opf));
         },
         {}},
        {"package not well-formed",
         [](const TempFolder& f) { return Write(f, Book("<package><metadata></package>")); },
         {},
         true},
        {"package without spine", [noSpine](const TempFolder& f) { return Write(f, Book(noSpine.Text())); }, "Kept"},
        {"package without manifest", [noManifest](const TempFolder& f) { return Write(f, Book(noManifest.Text())); },
         "Kept"},
        {"NCX not well-formed",
         [](const TempFolder& f) { return Write(f, Book(Package().Text(), "<ncx><navMap></ncx>")); }, "T", true},
    };
    // One counter spans every case, so the final check covers all failures together.
    HookCounter hook;
    for (const FailureCase& c : cases) {
        TempFolder folder;
        // Each case writes into its own folder, so files from earlier cases cannot be picked up.
        const QString path = c.make(folder);
        TEpuB book;
        bool raised = false;
        try {
            book.Open(path);
        } catch (const XmlParseError& error) {
            raised = true;
            EXPECT_TRUE(c.parseError) << c.what << ": " << error.what();
        } catch (const std::exception& error) {
            raised = true;
            EXPECT_FALSE(c.parseError) << c.what << ": " << error.what();
            // A general failure must carry a message, not an empty what().
            EXPECT_STRNE(error.what(), "") << c.what;
        }
        EXPECT_TRUE(raised) << c.what;
        EXPECT_FALSE(book.Loaded()) << c.what;
        // FileName is set even when Open fails. Title keeps whatever the steps before the failure
        // read: empty before the package, and "Kept" or "T" after it.
        EXPECT_EQ(book.FileName(), path) << c.what;
        EXPECT_EQ(book.Title(), c.titleAfter) << c.what;
    }
    EXPECT_TRUE(hook.texts.isEmpty()) << "failures of Open are raised, not reported";
}

TEST(TEpuBTest, AMissingManifestFailsTheStepThatFirstNeedsIt)
{
    // With spine entries the reading order needs the manifest; with none, the manifest is first
    // looked for when the NCX is, after OpfDir has been set.
    struct Case {
        QByteArray spine;
        QStringList spineList;
        QString opfDirAfter;
    };
    // With one itemref, the spine is filled and the failure comes before OpfDir is set. With none,
    // OpfDir is already "OEBPS" when the NCX lookup fails.
    const Case cases[] = {{"<itemref idref=\"c1\"/>", {"c1"}, ""}, {"", {}, "OEBPS"}};
    TempFolder folder;
    for (const Case& c : cases) {
        Package package;
        package.withManifest = false;
        package.spine = c.spine;
        TEpuB book;
        EXPECT_THROW(book.Open(folder.Write("book.epub", Book(package.Text()))), EpubError) << c.spine.constData();
        EXPECT_EQ(book.Spine(), c.spineList) << c.spine.constData();
        EXPECT_EQ(book.OpfDir(), c.opfDirAfter) << c.spine.constData();
        // The container step succeeded in both cases, so OpfPath is already set when Open fails.
        EXPECT_EQ(book.OpfPath(), "OEBPS\\content.opf") << c.spine.constData();
        EXPECT_FALSE(book.Loaded()) << c.spine.constData();
    }
}

TEST(TEpuBTest, LastRootfileWithoutFullPathLeavesOpfPathEmpty)
{
    TempFolder folder;
    for (const QByteArray& last :
         {QByteArray("<rootfile/>"), QByteArray("<!-- c -->"), QByteArray("<rootfile full-path=\"\"/>")}) {
        auto entries = Book(Package().Text());
        entries[1].data = Container("<rootfile full-path=\"OEBPS/content.opf\"/>" + last);
        TEpuB book;
        EXPECT_THROW(book.Open(folder.Write("book.epub", entries)), EpubError) << last.constData();
        EXPECT_EQ(book.OpfPath(), "") << last.constData();
        // An empty Title shows the failure comes before the package is read.
        EXPECT_EQ(book.Title(), "") << last.constData();
    }
}

TEST(TEpuBTest, ContainerEdgeCases)
{
    TempFolder folder;
    {
        // Every entry stored with backslashes reads like one stored with slashes.
        std::vector<ZipEntry> entries = Book(Package().Text());
        // Every name is rewritten, META-INF/container.xml included, so the lookups succeed without
        // any slash-stored entry.
        for (ZipEntry& entry : entries) entry.name.replace('/', '\\');
        const auto book = OpenBook(folder.Write("backslash.epub", entries));
        EXPECT_EQ(book->Title(), "T");
        EXPECT_EQ(book->Manifest(), QStringList({"text\\c1.xhtml"}));
        EXPECT_EQ(TocTexts(*book), QStringList({"One|text/c1.xhtml"}));
    }
    {
        // Two rootfile children: the second one's full-path.
        Package second;
        second.metadata = "<dc:title>Second</dc:title>";
        std::vector<ZipEntry> entries = Book(Package().Text());
        entries[1].data = Container("<rootfile full-path=\"OEBPS/content.opf\"/><rootfile full-path=\"OEBPS/b.opf\"/>");
        // The second package is a separate entry, and only the last rootfile points at it.
        entries.push_back({"OEBPS/b.opf", second.Text()});
        const auto book = OpenBook(folder.Write("two.epub", entries));
        EXPECT_EQ(book->Title(), "Second");
        EXPECT_EQ(book->OpfPath(), "OEBPS\\b.opf");
    }
    {
        // A package at the archive's root: OpfDir is empty, and the NCX beside it is found.
        const auto book = OpenBook(folder.Write("root.epub",
                                                {{"META-INF/container.xml", ContainerFor("content.opf")},
                                                 {"content.opf", Package().Text()},
                                                 {"toc.ncx", Ncx(NavPoint("One", "c1.xhtml"))}}));
        EXPECT_TRUE(book->Loaded());
        EXPECT_EQ(book->OpfPath(), "content.opf");
        // A package at the root has no folder, so OpfDir is empty and the NCX href resolves from
        // the archive root.
        EXPECT_EQ(book->OpfDir(), "");
        EXPECT_EQ(TocTexts(*book), QStringList({"One|c1.xhtml"}));
    }
    {
        // Deeper package folders keep every level, with backslashes.
        std::vector<ZipEntry> entries = {{"META-INF/container.xml", ContainerFor("a/b/content.opf")},
                                         {"a/b/content.opf", Package().Text()},
                                         {"a/b/toc.ncx", Ncx(NavPoint("One", "c1.xhtml"))}};
        const auto book = OpenBook(folder.Write("deep.epub", entries));
        // Every folder level becomes backslash-separated, and OpfDir is the path minus its final
        // component.
        EXPECT_EQ(book->OpfPath(), "a\\b\\content.opf");
        EXPECT_EQ(book->OpfDir(), "a\\b");
        EXPECT_EQ(TocTexts(*book), QStringList({"One|c1.xhtml"}));
    }
}

struct MetadataCase {
    const char* what;
    QByteArray metadata;
    // A pointer to a const getter returning QString, so one table covers every metadata property.
    QString (TEpuB::*property)() const;
    QString expected;
};

TEST(TEpuBTest, MetadataRules)
{
    // Each field has its own rule. Title, creator and language take a primary value, and subject
    // takes the last. Identifier prefers one with an id. The series metas take the last, and Isbn
    // takes an ISBN scheme before a urn:isbn value.
    const MetadataCase cases[] = {
        // Title, creator and language: the primary value, not the last one.
        {"the first title", "<dc:title>A</dc:title><dc:title>B</dc:title>", &TEpuB::Title, "A"},
        {"an empty first title: the first title with a value",
         "<dc:title/><dc:title>B</dc:title><dc:title>C</dc:title>", &TEpuB::Title, "B"},
        {"the title a meta marks as main",
         "<dc:title id=\"u\">Unit</dc:title><dc:title id=\"m\">Main</dc:title><dc:title>Other</dc:title>"
         "<meta refines=\"#u\" property=\"title-type\">subtitle</meta><meta refines=\"#m\" property=\"title-type\">main</meta>",
         &TEpuB::Title, "Main"},
        {"a main title meta that refines no title: the first title",
         "<dc:title id=\"a\">A</dc:title><dc:title id=\"b\">B</dc:title><meta refines=\"#c\" property=\"title-type\">main</meta>"
         "<meta refines=\"b\" property=\"title-type\">main</meta>",
         &TEpuB::Title, "A"},
        {"a main title that is empty does not hide the others",
         "<dc:title>A</dc:title><dc:title id=\"m\"/><meta refines=\"#m\" property=\"title-type\">main</meta>",
         &TEpuB::Title, "A"},
        {"the first creator", "<dc:creator>A</dc:creator><dc:creator>B</dc:creator>", &TEpuB::Creator, "A"},
        {"an illustrator before the author: the author by opf:role",
         "<dc:creator opf:role=\"ill\">Drawer</dc:creator><dc:creator opf:role=\"aut\">Writer</dc:creator>",
         &TEpuB::Creator, "Writer"},
        {"a translator before the author: the author by a refining meta",
         "<dc:creator id=\"c1\">Translator</dc:creator><dc:creator id=\"c2\">Writer</dc:creator>"
         "<meta refines=\"#c1\" property=\"role\" scheme=\"marc:relators\">trl</meta>"
         "<meta refines=\"#c2\" property=\"role\" scheme=\"marc:relators\">aut</meta>",
         &TEpuB::Creator, "Writer"},
        {"two authors: the first of them",
         "<dc:creator opf:role=\"aut\">One</dc:creator><dc:creator opf:role=\"aut\">Two</dc:creator>", &TEpuB::Creator,
         "One"},
        {"no creator with the author role: the first creator",
         "<dc:creator opf:role=\"ill\">Drawer</dc:creator><dc:creator opf:role=\"trl\">Translator</dc:creator>",
         &TEpuB::Creator, "Drawer"},
        {"an empty author: the first creator with a value",
         "<dc:creator opf:role=\"aut\"/><dc:creator opf:role=\"ill\">Drawer</dc:creator>", &TEpuB::Creator, "Drawer"},
        {"the first language with a value", "<dc:language/><dc:language>hu</dc:language><dc:language>en</dc:language>",
         &TEpuB::Language, "hu"},
        {"white space around a title is kept", "<dc:title>\n  Spaced  Title \n</dc:title>", &TEpuB::Title,
         "\n  Spaced  Title \n"},
        {"names compare exactly", "<dc:Title>Upper</dc:Title>", &TEpuB::Title, ""},
        {"only direct children", "<x><dc:title>Nested</dc:title></x>", &TEpuB::Title, ""},
        {"entities decoded", "<dc:title>Tom &amp; Jerry &#x263A;</dc:title>", &TEpuB::Title,
         QString::fromUtf8("Tom & Jerry \xE2\x98\xBA")},
        {"publisher", "<dc:publisher>P</dc:publisher>", &TEpuB::Publisher, "P"},
        {"language", "<dc:language>hu</dc:language>", &TEpuB::Language, "hu"},
        {"date", "<dc:date>2001-02-03</dc:date>", &TEpuB::Date, "2001-02-03"},
        {"source", "<dc:source>S</dc:source>", &TEpuB::Source, "S"},
        {"description", "<dc:description>&lt;p&gt;D&lt;/p&gt;</dc:description>", &TEpuB::Description, "<p>D</p>"},
        {"the last subject", "<dc:subject>x</dc:subject><dc:subject>y</dc:subject>", &TEpuB::Subject, "y"},
        {"identifier with an id wins",
         "<dc:identifier id=\"u\">with-id</dc:identifier><dc:identifier>later</dc:identifier>", &TEpuB::Identifier,
         "with-id"},
        {"identifier with an id but no value: the last identifier",
         "<dc:identifier>first</dc:identifier><dc:identifier id=\"u\"></dc:identifier><dc:identifier>last</dc:identifier>",
         &TEpuB::Identifier, "last"},
        {"an id attribute must be named exactly",
         "<dc:identifier ID=\"u\">a</dc:identifier><dc:identifier>b</dc:identifier>", &TEpuB::Identifier, "b"},
        {"series", "<meta name=\"calibre:series\" content=\"Saga\"/>", &TEpuB::Series, "Saga"},
        {"series index", "<meta name=\"calibre:series_index\" content=\"3.5\"/>", &TEpuB::SeriesIndex, "3.5"},
        {"series meta without content", "<meta name=\"calibre:series\"/>", &TEpuB::Series, ""},
        {"series meta: the last one",
         "<meta name=\"calibre:series\" content=\"A\"/><meta name=\"calibre:series\" content=\"B\"/>", &TEpuB::Series,
         "B"},
        {"series name compared exactly", "<meta name=\"Calibre:Series\" content=\"A\"/>", &TEpuB::Series, ""},
        {"meta attributes looked up ignoring case", "<meta NAME=\"calibre:series\" Content=\"A\"/>", &TEpuB::Series,
         "A"},
        {"isbn", "<dc:identifier opf:scheme=\"ISBN\">978</dc:identifier>", &TEpuB::Isbn, "978"},
        {"isbn scheme in lower case does not count", "<dc:identifier opf:scheme=\"isbn\">978</dc:identifier>",
         &TEpuB::Isbn, ""},
        {"identifier without scheme is no isbn", "<dc:identifier>978</dc:identifier>", &TEpuB::Isbn, ""},
        {"an isbn written as a URN",
         "<dc:identifier id=\"u\">urn:uuid:1</dc:identifier><dc:identifier>urn:isbn:9780306406157</dc:identifier>",
         &TEpuB::Isbn, "9780306406157"},
        {"the URN prefix in any letter case, the first such identifier",
         "<dc:identifier> URN:ISBN:978-0-306-40615-7 </dc:identifier><dc:identifier>urn:isbn:111</dc:identifier>",
         &TEpuB::Isbn, "978-0-306-40615-7"},
        {"the ISBN scheme wins over a URN",
         "<dc:identifier>urn:isbn:222</dc:identifier><dc:identifier opf:scheme=\"ISBN\">111</dc:identifier>",
         &TEpuB::Isbn, "111"},
        {"a URN of another kind is no isbn", "<dc:identifier>urn:issn:1234-5678</dc:identifier>", &TEpuB::Isbn, ""},
    };
    HookCounter hook;
    TempFolder folder;
    for (const MetadataCase& c : cases) {
        Package package;
        package.metadata = c.metadata;
        const auto book = OpenBook(folder.Write("book.epub", Book(package.Text())));
        // Calls the chosen getter through the member pointer on the opened book.
        EXPECT_EQ(((*book).*(c.property))(), c.expected) << c.what;
    }
    // None of these packages may trigger a metadata error report.
    EXPECT_TRUE(hook.texts.isEmpty());
}

TEST(TEpuBTest, EveryTitleAndCreatorIsListedInDocumentOrder)
{
    TempFolder folder;
    Package package;
    package.metadata = "<dc:title>Sub</dc:title><dc:creator opf:role=\"ill\">Drawer</dc:creator><dc:creator/>"
                       "<dc:title id=\"m\">Main</dc:title><x><dc:title>Nested</dc:title></x>";
    // A second metadata element counts as well, after the first.
    package.extra = "<metadata><dc:creator opf:role=\"aut\">Writer</dc:creator><dc:title>Late</dc:title>"
                    "<meta refines=\"#m\" property=\"title-type\">main</meta></metadata>";
    const auto book = OpenBook(folder.Write("book.epub", Book(package.Text())));
    // Titles lists direct dc:title children of both metadata elements in document order. The
    // nested one is skipped.
    EXPECT_EQ(book->Titles(), QStringList({"Sub", "Main", "Late"}));
    // Creators keeps the empty creator as an empty string rather than dropping it.
    EXPECT_EQ(book->Creators(), QStringList({"Drawer", "", "Writer"}));
    // Main is chosen because a meta in the second metadata element refines #m as main. Writer wins
    // by its aut role even though it comes last.
    EXPECT_EQ(book->Title(), "Main");
    EXPECT_EQ(book->Creator(), "Writer");

    // One element of each kind gives what it always gave; none gives empty lists.
    Package single;
    single.metadata = "<dc:title> T </dc:title><dc:creator opf:role=\"ill\">C</dc:creator>";
    const auto one = OpenBook(folder.Write("one.epub", Book(single.Text())));
    EXPECT_EQ(one->Title(), " T ");
    EXPECT_EQ(one->Creator(), "C");
    EXPECT_EQ(one->Titles(), QStringList({" T "}));
    Package none;
    none.withMetadata = false;
    const auto empty = OpenBook(folder.Write("none.epub", Book(none.Text())));
    EXPECT_TRUE(empty->Titles().isEmpty());
    EXPECT_TRUE(empty->Creators().isEmpty());
    // Clear empties the title and creator lists as well.
    one->Clear();
    EXPECT_TRUE(one->Titles().isEmpty());
    EXPECT_TRUE(one->Creators().isEmpty());
}

TEST(TEpuBTest, SubjectsKeepOrderAndDuplicates)
{
    TempFolder folder;
    Package package;
    package.metadata = "<dc:subject>b</dc:subject><dc:subject>a</dc:subject><dc:subject>b</dc:subject><dc:subject/>";
    const auto book = OpenBook(folder.Write("book.epub", Book(package.Text())));
    EXPECT_EQ(book->Subjects(), QStringList({"b", "a", "b", ""}));
    // Subject is the last subject, here empty, even though earlier subjects have values.
    EXPECT_EQ(book->Subject(), "");
}

TEST(TEpuBTest, PackageWithoutMetadataOpensWithEmptyProperties)
{
    TempFolder folder;
    Package package;
    package.withMetadata = false;
    HookCounter hook;
    const auto book = OpenBook(folder.Write("book.epub", Book(package.Text())));
    EXPECT_TRUE(book->Loaded());
    for (const QString& value : {book->Title(), book->Creator(), book->Language(), book->Series(), book->Isbn(),
                                 book->Identifier(), book->SeriesIndex()})
        EXPECT_TRUE(value.isEmpty());
    EXPECT_TRUE(book->Subjects().isEmpty());
    // Version is still filled without a metadata element, so it is read from elsewhere in the
    // package.
    EXPECT_EQ(book->Version(), "2.0");
    EXPECT_TRUE(hook.texts.isEmpty());
}

struct ReadingOrderCase {
    const char* what;
    QByteArray manifest;
    QByteArray spine;
    QStringList spineList;
    QStringList manifestList;
};

TEST(TEpuBTest, SpineAndReadingOrder)
{
    const QByteArray ncxItem = "<item id=\"ncx\" href=\"toc.ncx\"/>";
    const ReadingOrderCase cases[] = {
        {"spine order, hrefs with backslashes, fragments kept",
         ncxItem + "<item id=\"a\" href=\"text/a.xhtml#top\"/><item id=\"b\" href=\"b.xhtml\"/>",
         "<itemref idref=\"b\"/><itemref idref=\"a\" linear=\"no\"/>",
         {"b", "a"},
         {"b.xhtml", "text\\a.xhtml#top"}},
        {"an idref without item adds nothing, a repeated idref adds twice",
         ncxItem + "<item id=\"a\" href=\"a.xhtml\"/>",
         "<itemref idref=\"a\"/><itemref idref=\"gone\"/><itemref idref=\"a\"/>",
         {"a", "gone", "a"},
         {"a.xhtml", "a.xhtml"}},
        {"all items of one id, in manifest order",
         ncxItem + "<item id=\"a\" href=\"1\"/><item id=\"a\" href=\"2\"/>",
         "<itemref idref=\"a\"/>",
         {"a"},
         {"1", "2"}},
        {"attribute names compare exactly: IDREF and ID are not taken",
         ncxItem + "<item ID=\"a\" href=\"upper\"/><item id=\"b\" href=\"b\"/>",
         "<itemref IDREF=\"b\"/><itemref idref=\"a\"/><itemref idref=\"b\"/>",
         {"a", "b"},
         {"b"}},
        {"any spine child with idref counts, comments and text do not",
         ncxItem + "<item id=\"a\" href=\"a\"/>",
         "<!-- c -->text<other idref=\"a\"/>",
         {"a"},
         {"a"}},
        {"an attribute named exactly idref adds the value the lookup by name finds first",
         ncxItem + "<item id=\"a\" href=\"a\"/><item id=\"b\" href=\"b\"/>",
         "<itemref IDREF=\"b\" idref=\"a\"/><itemref p:idref=\"a\" q:idref=\"b\"/>",
         {"b", "a", "a"},
         {"b", "a", "a"}},
        {"an item whose id matches twice adds its href twice; an item without href adds an empty one",
         ncxItem + "<item p:id=\"a\" q:id=\"a\" href=\"x/y\"/><item id=\"a\"/>",
         "<itemref idref=\"a\"/>",
         {"a"},
         {"x\\y", "x\\y", ""}},
        {"empty spine", ncxItem, "", {}, {}},
    };
    TempFolder folder;
    for (const ReadingOrderCase& c : cases) {
        Package package;
        package.manifest = c.manifest;
        package.spine = c.spine;
        const auto book = OpenBook(folder.Write("book.epub", Book(package.Text())));
        EXPECT_EQ(book->Spine(), c.spineList) << c.what;
        EXPECT_EQ(book->Manifest(), c.manifestList) << c.what;
        // LastPage is the reading-order length minus one, so an empty spine gives -1 while
        // CurrentPage stays 0.
        EXPECT_EQ(book->LastPage(), c.manifestList.size() - 1) << c.what;
        EXPECT_EQ(book->CurrentPage(), 0) << c.what;
    }
}

TEST(TEpuBTest, ManifestItemsAreTheItemElementsOfTheManifest)
{
    TempFolder folder;
    Package package;
    package.manifest = "<item id=\"ncx\" href=\"toc.ncx\"/><!-- note --><item id=\"c1\" href=\"c1\"/><other id=\"x\"/>"
                       "<opf:item id=\"c2\" href=\"c2\"/><Item id=\"c3\"/>text";
    const auto book = OpenBook(folder.Write("book.epub", Book(package.Text())));
    // Counted by local name item: opf:item counts, while Item, other, the comment and the text do
    // not. The total here is 3.
    EXPECT_EQ(book->ManifestItemCount(), 3);
}

TEST(TEpuBTest, AReadingOrderBeyondTheCapIsRefused)
{
    // Every spine entry repeats all manifest items of its id: a package of a few kilobytes could
    // ask for billions of entries.
    constexpr int kItems = 1000;
    // Exact division makes the first case land precisely on the cap.
    static_assert(kMaxReadingOrder % kItems == 0);
    struct Case {
        qsizetype spineEntries;
        bool opens;
    };
    // At the cap, kMaxReadingOrder / kItems spine entries each expand to kItems hrefs. One more
    // spine entry overshoots by kItems and must be refused.
    const Case cases[] = {{kMaxReadingOrder / kItems, true}, {kMaxReadingOrder / kItems + 1, false}};
    TempFolder folder;
    for (const Case& c : cases) {
        Package package;
        package.manifest = "<item id=\"ncx\" href=\"toc.ncx\"/>";
        for (int i = 0; i < kItems; ++i) package.manifest += "<item id=\"a\" href=\"a.xhtml\"/>";
        package.spine.clear();
        for (qsizetype i = 0; i < c.spineEntries; ++i) package.spine += "<itemref idref=\"a\"/>";
        const QString path = folder.Write("cross.epub", Book(package.Text()));
        TEpuB book;
        if (c.opens) {
            EXPECT_NO_THROW(book.Open(path)) << c.spineEntries;
            // Exactly kMaxReadingOrder hrefs are kept, so the cap is inclusive.
            EXPECT_EQ(book.Manifest().size(), kMaxReadingOrder) << c.spineEntries;
            EXPECT_EQ(book.LastPage(), kMaxReadingOrder - 1) << c.spineEntries;
        } else {
            EXPECT_THROW(book.Open(path), EpubError) << c.spineEntries;
            // A refused reading order leaves Manifest empty rather than holding part of the list.
            EXPECT_TRUE(book.Manifest().isEmpty()) << c.spineEntries;
            EXPECT_FALSE(book.Loaded()) << c.spineEntries;
        }
        // The spine is read in full before the cap check, so it keeps every idref whether or not
        // Open succeeds.
        EXPECT_EQ(book.Spine().size(), c.spineEntries);
    }
}

struct ContentsCase {
    const char* what;
    Package package;
    QByteArray ncx;
    QStringList toc;  // "label|src"
};

Package WithSpineAttributes(const QByteArray& attributes, const QByteArray& manifest = {})
{
    Package package;
    package.spineAttributes = attributes;
    // An empty manifest argument keeps the fixture's default items. Empty attributes drop the
    // spine's toc reference.
    if (!manifest.isEmpty()) package.manifest = manifest;
    return package;
}

TEST(TEpuBTest, ContentsFromTheNcx)
{
    const ContentsCase cases[] = {
        {"nested points come out flat, each before its children",
         Package(),
         Ncx(NavPoint("1", "c1.xhtml", NavPoint("1.1", "c1.xhtml#s1") + NavPoint("1.2", "c1.xhtml#s2")) +
             NavPoint("2", "c2.xhtml")),
         {"1|c1.xhtml", "1.1|c1.xhtml#s1", "1.2|c1.xhtml#s2", "2|c2.xhtml"}},
        {"a label without content has an empty src; a point with neither makes no entry but its children do",
         Package(),
         Ncx("<navPoint><navLabel><text>Label only</text></navLabel></navPoint>"
             "<navPoint><content src=\"src-only.xhtml\"/></navPoint>"
             "<navPoint>" +
             NavPoint("inner", "i.xhtml") + "</navPoint>"),
         {"Label only|", "|src-only.xhtml", "inner|i.xhtml"}},
        {"navMap's own label comes first",
         Package(),
         Ncx("<navLabel><text>Map</text></navLabel>" + NavPoint("1", "c1.xhtml")),
         {"Map|", "1|c1.xhtml"}},
        {"later label and content replace earlier ones; labels keep white space",
         Package(),
         Ncx("<navPoint><navLabel><text>a</text></navLabel><navLabel><text> b </text></navLabel>"
             "<content src=\"x\"/><content src=\"y\"/></navPoint>"),
         {" b |y"}},
        {"the label's text and the content's src are looked up ignoring case, the last text child wins",
         Package(),
         Ncx("<navPoint><navLabel><text>a</text><TEXT>b</TEXT></navLabel><content SRC=\"s.xhtml\"/></navPoint>"),
         {"b|s.xhtml"}},
        {"no navMap", Package(), "<ncx><docTitle><text>T</text></docTitle></ncx>", {}},
        {"a spine without toc: the item of the NCX media type",
         WithSpineAttributes(""),
         Ncx(NavPoint("1", "c1.xhtml")),
         {"1|c1.xhtml"}},
        {"a spine without toc and no item of the NCX media type: no contents, not even from an item without id",
         WithSpineAttributes("", "<item href=\"toc.ncx\"/><item id=\"c1\" href=\"c1\"/>"),
         Ncx(NavPoint("1", "c1.xhtml")),
         {}},
        {"the last item with the toc id wins, even when it has no href",
         WithSpineAttributes(" toc=\"ncx\"",
                             "<item id=\"ncx\" href=\"toc.ncx\"/><item id=\"ncx\"/><item id=\"c1\" href=\"c1\"/>"),
         Ncx(NavPoint("1", "c1.xhtml")),
         {}},
        {"an item whose id attributes both name the toc",
         WithSpineAttributes(" toc=\"ncx\"",
                             "<item p:id=\"ncx\" q:id=\"ncx\" href=\"toc.ncx\"/><item id=\"c1\" href=\"c1\"/>"),
         Ncx(NavPoint("1", "c1.xhtml")),
         {"1|c1.xhtml"}},
        {"toc attribute looked up ignoring case, id compared exactly",
         WithSpineAttributes(" TOC=\"ncx\"",
                             "<item ID=\"ncx\" href=\"wrong.ncx\"/><item id=\"ncx\" href=\"toc.ncx\"/>"
                             "<item id=\"c1\" href=\"c1\"/>"),
         Ncx(NavPoint("1", "c1.xhtml")),
         {"1|c1.xhtml"}},
    };
    TempFolder folder;
    for (const ContentsCase& c : cases) {
        // Book takes the NCX text as a second argument and writes it where the package's manifest
        // points.
        const auto book = OpenBook(folder.Write("book.epub", Book(c.package.Text(), c.ncx)));
        EXPECT_TRUE(book->Loaded()) << c.what;
        EXPECT_EQ(TocTexts(*book), c.toc) << c.what;
    }
}

struct NcxLocationCase {
    const char* what;
    QByteArray opfPath;   // where the package lies
    QByteArray manifest;  // its manifest items
    QByteArray spineAttributes;
    QStringList ncxEntries;  // archive entries that hold the NCX (each with its own label)
    QString found;           // the label read, or empty when no NCX is found
};

TEST(TEpuBTest, TheNcxIsFoundWhereItsHrefLeadsWithinTheArchive)
{
    const QByteArray chapter = "<item id=\"c1\" href=\"c1.xhtml\"/>";
    const QByteArray toc = " toc=\"ncx\"";
    const NcxLocationCase cases[] = {
        {"a package at the archive's root",
         "content.opf",
         "<item id=\"ncx\" href=\"toc.ncx\"/>" + chapter,
         toc,
         {"toc.ncx"},
         "toc.ncx"},
        {"an NCX in a subfolder",
         "OEBPS/content.opf",
         "<item id=\"ncx\" href=\"Navigation/toc.ncx\"/>" + chapter,
         toc,
         {"OEBPS/toc.ncx", "OEBPS/Navigation/toc.ncx"},
         "OEBPS/Navigation/toc.ncx"},
        {"an href with ../",
         "OEBPS/content.opf",
         "<item id=\"ncx\" href=\"../toc.ncx\"/>" + chapter,
         toc,
         {"toc.ncx", "OEBPS/toc.ncx"},
         "toc.ncx"},
        {"an href with ./ and a folder left again",
         "a/b/content.opf",
         "<item id=\"ncx\" href=\"./x/../../nav/./toc.ncx\"/>" + chapter,
         toc,
         {"a/nav/toc.ncx"},
         "a/nav/toc.ncx"},
        {"a spine without toc: the last item of the NCX media type",
         "OEBPS/content.opf",
         "<item id=\"a\" href=\"first.ncx\" media-type=\"application/x-dtbncx+xml\"/>" + chapter +
             "<item id=\"b\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>",
         "",
         {"OEBPS/first.ncx", "OEBPS/toc.ncx"},
         "OEBPS/toc.ncx"},
        {"a spine's toc wins over the media type",
         "OEBPS/content.opf",
         "<item id=\"ncx\" href=\"named.ncx\"/><item id=\"b\" href=\"typed.ncx\" media-type=\"application/x-dtbncx+xml\"/>" +
             chapter,
         toc,
         {"OEBPS/named.ncx", "OEBPS/typed.ncx"},
         "OEBPS/named.ncx"},
        {"an href that climbs out of the archive finds nothing",
         "OEBPS/content.opf",
         "<item id=\"ncx\" href=\"../../toc.ncx\"/>" + chapter,
         toc,
         {"toc.ncx", "../toc.ncx", "OEBPS/toc.ncx"},
         ""},
        {"an href that climbs out from the root finds nothing",
         "content.opf",
         "<item id=\"ncx\" href=\"../toc.ncx\"/>" + chapter,
         toc,
         {"toc.ncx", "../toc.ncx"},
         ""},
        {"an href with backslashes names the same entry",
         "OEBPS/content.opf",
         "<item id=\"ncx\" href=\"nav\\toc.ncx\"/>" + chapter,
         toc,
         {"OEBPS/nav/toc.ncx"},
         "OEBPS/nav/toc.ncx"},
        {"an empty href finds nothing",
         "OEBPS/content.opf",
         "<item id=\"ncx\" href=\"\"/>" + chapter,
         toc,
         {"OEBPS/", "OEBPS/toc.ncx"},
         ""},
    };
    TempFolder folder;
    for (const NcxLocationCase& c : cases) {
        Package package;
        package.manifest = c.manifest;
        package.spineAttributes = c.spineAttributes;
        // Each NCX candidate is labelled with its own entry name, so the label read reveals which
        // entry the href resolved to.
        std::vector<ZipEntry> entries = {{"META-INF/container.xml", ContainerFor(c.opfPath)},
                                         {QString::fromUtf8(c.opfPath), package.Text()}};
        for (const QString& name : c.ncxEntries) entries.push_back({name, Ncx(NavPoint(name.toUtf8(), "c1.xhtml"))});
        const auto book = OpenBook(folder.Write("book.epub", entries));
        EXPECT_TRUE(book->Loaded()) << c.what;
        // An empty expected label means no NCX is found and the contents list is empty.
        EXPECT_EQ(TocTexts(*book), c.found.isEmpty() ? QStringList() : QStringList({c.found + "|c1.xhtml"})) << c.what;
    }
}

TEST(TEpuBTest, MissingNcxIsNoFailure)
{
    TempFolder folder;
    std::vector<ZipEntry> entries = Book(Package().Text());
    // The NCX is the last entry Book writes, so dropping it leaves a book with no NCX.
    entries.pop_back();
    const auto book = OpenBook(folder.Write("book.epub", entries));
    EXPECT_TRUE(book->Loaded());
    EXPECT_TRUE(book->Toc().isEmpty());
    // The reading order is built as usual, so a missing NCX only leaves the contents empty.
    EXPECT_EQ(book->Manifest(), QStringList({"text\\c1.xhtml"}));
}

TEST(TEpuBTest, DeeplyNestedContentsAreReadInOrder)
{
    constexpr int kDepth = 100'000;
    QByteArray navMap;
    // About 80 bytes per level, enough for one opening navPoint with its label and content.
    navMap.reserve(kDepth * 80);
    for (int i = 0; i < kDepth; ++i)
        navMap += "<navPoint><navLabel><text>" + QByteArray::number(i) + "</text></navLabel><content src=\"s\"/>";
    for (int i = 0; i < kDepth; ++i) navMap += "</navPoint>";
    TempFolder folder;
    const auto book = OpenBook(folder.Write("deep.epub", Book(Package().Text(), Ncx(navMap))));
    // All 100000 nested points come out, first, middle and last in document order, so depth does
    // not reorder or drop entries.
    ASSERT_EQ(book->Toc().size(), kDepth);
    EXPECT_EQ(book->Toc().front().Text, "0");
    EXPECT_EQ(book->Toc()[kDepth / 2].Text, QString::number(kDepth / 2));
    EXPECT_EQ(book->Toc().back().Text, QString::number(kDepth - 1));
}

struct CoverCase {
    const char* what;
    QByteArray metadata;
    QByteArray manifest;
    QByteArray guide;
    QString cover;
};

TEST(TEpuBTest, CoverRules)
{
    const QByteArray items = "<item id=\"ncx\" href=\"toc.ncx\"/><item id=\"c1\" href=\"c1\"/>";
    const CoverCase cases[] = {
        {"cover meta names the item", "<meta name=\"cover\" content=\"img\"/>",
         items + "<item id=\"img\" href=\"images/cover.jpg\"/>", "", "images/cover.jpg"},
        {"no cover meta, every item with an id", "", items, "", ""},
        {"the last matching item wins", "<meta name=\"cover\" content=\"img\"/>",
         items + "<item id=\"img\" href=\"a.jpg\"/><item id=\"img\" href=\"b.jpg\"/>", "", "b.jpg"},
        {"without a guide reference a nameless meta matches: its content names the item",
         "<meta name=\"cover\" content=\"img\"/><meta content=\"other\"/>",
         items + "<item id=\"img\" href=\"a.jpg\"/><item id=\"other\" href=\"o.jpg\"/>", "", "o.jpg"},
        {"a nameless meta without content: the last item without an id",
         "<meta name=\"cover\" content=\"img\"/><meta property=\"x\"/>",
         items + "<item id=\"img\" href=\"a.jpg\"/><item href=\"no-id-1.jpg\"/><item href=\"no-id-2.jpg\"/>", "",
         "no-id-2.jpg"},
        {"a nameless meta without content and every item with an id", "<meta name=\"cover\" content=\"img\"/><meta/>",
         items + "<item id=\"img\" href=\"a.jpg\"/>", "", ""},
        {"with a guide cover reference only metas named cover count",
         "<meta name=\"cover\" content=\"img\"/><meta content=\"other\"/>",
         items + "<item id=\"img\" href=\"a.jpg\"/><item id=\"other\" href=\"o.jpg\"/>",
         "<guide><reference type=\"cover\" href=\"cover.xhtml\"/></guide>", "a.jpg"},
        {"guide type compared exactly", "<meta name=\"cover\" content=\"img\"/><meta content=\"other\"/>",
         items + "<item id=\"img\" href=\"a.jpg\"/><item id=\"other\" href=\"o.jpg\"/>",
         "<guide><reference type=\"Cover\" href=\"cover.xhtml\"/></guide>", "o.jpg"},
    };
    TempFolder folder;
    for (const CoverCase& c : cases) {
        Package package;
        package.metadata = c.metadata;
        package.manifest = c.manifest;
        package.extra = c.guide;
        const auto book = OpenBook(folder.Write("book.epub", Book(package.Text())));
        // The cover rules differ from case to case, yet every expected path is the item's href
        // exactly as written.
        EXPECT_EQ(book->CoverPath(), c.cover) << c.what;
    }
}

TEST(TEpuBTest, NoBookIsObservableThroughAnother)
{
    TempFolder folder;
    fixtures::BookSpec first;
    first.title = "First";
    first.chapters = 2;
    fixtures::BookSpec second;
    second.title = "Second";
    second.chapters = 5;
    const QString firstPath = folder.Path("first.epub");
    const QString secondPath = folder.Path("second.epub");
    fixtures::WriteBook(firstPath, first);
    fixtures::WriteBook(secondPath, second);

    TEpuB a;
    a.Open(firstPath);
    TEpuB b;
    b.Open(secondPath);
    EXPECT_EQ(a.Title(), "First");
    EXPECT_EQ(a.Spine().size(), 2);
    EXPECT_EQ(a.Manifest().size(), 2);
    EXPECT_EQ(a.Toc().size(), 2);
    EXPECT_EQ(b.Toc().size(), 5);

    // A book whose Open fails after the package loaded: its data stays with it alone.
    Package noManifest;
    noManifest.metadata = "<dc:title>Broken</dc:title>";
    noManifest.withManifest = false;
    const QString brokenPath = folder.Write("broken.epub", Book(noManifest.Text()));
    TEpuB broken;
    EXPECT_THROW(broken.Open(brokenPath), EpubError);
    // These are the shared working lists and document. After the failed Open they are empty, so
    // the broken package is not left behind in them.
    EXPECT_TRUE(SpineList().isEmpty());
    EXPECT_TRUE(ManifestList().isEmpty());
    EXPECT_TRUE(TocList().isEmpty());
    EXPECT_EQ(XmlDoc().Root().Name(), "");
    TEpuB fresh;
    // ReadMetadata on a new book reads the working document. An empty title proves the failed
    // package was not left there.
    fresh.ReadMetadata();
    EXPECT_TRUE(fresh.Title().isEmpty()) << "the failed book's package is not left for others to read";
    EXPECT_EQ(a.Title(), "First");
    EXPECT_EQ(a.Toc().size(), 2);

    // Opening a book object again starts from nothing: a failed re-open keeps nothing of before.
    a.Open(secondPath);
    EXPECT_EQ(a.Title(), "Second");
    EXPECT_EQ(a.Toc().size(), 5);
    // A failed re-open clears what the earlier successful Open had loaded.
    EXPECT_THROW(a.Open(folder.Path("missing.epub")), EpubError);
    EXPECT_TRUE(a.Title().isEmpty());
    EXPECT_TRUE(a.Toc().isEmpty());
    EXPECT_TRUE(a.Manifest().isEmpty());
    EXPECT_FALSE(a.Loaded());
}

TEST(TEpuBTest, BooksOpenOnSeveralThreadsAtOnce)
{
    // Each thread has its own working document and lists: books opened side by side keep their
    // own values, and a failing book on one thread leaves the others alone.
    TempFolder folder;
    constexpr int kThreads = 4;
    QStringList paths;
    for (int t = 0; t < kThreads; ++t) {
        fixtures::BookSpec spec;
        spec.title = QStringLiteral("Thread %1").arg(t);
        spec.chapters = 2 + t;
        paths << folder.Path(QStringLiteral("t%1.epub").arg(t));
        fixtures::WriteBook(paths.back(), spec);
    }
    const QString broken = folder.Write("broken.epub",
                                        Book("<package><metadata><dc:title>B</dc:title></metadata></package>"));
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread captures t by value and keeps one book across all rounds, so Open must reset
        // the book each time.
        threads.emplace_back([&, t] {
            TEpuB book;
            for (int round = 0; round < 150; ++round) {
                // Thread t opens the broken book in rounds t, t+10, t+20 and so on, 15 of its 150
                // rounds, so failures overlap with other threads' successful opens.
                if (round % 10 == t) {
                    try {
                        book.Open(broken);
                        // Reaching this line means Open did not raise for the broken package.
                        ++wrong;
                    } catch (const EpubError&) {
                    }
                    continue;
                }
                book.Open(paths[t]);
                // Each thread's book has 2 + t chapters, so a value leaked from another thread
                // shows up as a wrong count or title.
                if (book.Title() != QStringLiteral("Thread %1").arg(t) || book.Spine().size() != 2 + t ||
                    book.Toc().size() != 2 + t || book.Manifest().size() != 2 + t)
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(MetadataErrorHookTest, HookGetsTheFullTextAndTheDefaultWritesALineToStderr)
{
    {
        HookCounter hook;
        ReportMetadataError("something broke");
        // The hook receives the text after a fixed first line, joined by CRLF.
        EXPECT_EQ(hook.texts, QStringList({"Hiba\r\nsomething broke"}));
    }
    // Default: redirect stderr into a file for the duration of one report.
    TempFolder folder;
    const QByteArray path = QFile::encodeName(folder.Path("stderr.txt"));
    // Flushing first keeps earlier buffered output out of the capture file.
    fflush(stderr);
    // dup keeps the original descriptor so dup2 can restore stderr after the report.
    const int saved = dup(fileno(stderr));
    FILE* capture = freopen(path.constData(), "w", stderr);
    ASSERT_NE(capture, nullptr);
    ReportMetadataError(QString::fromUtf8("\xC3\xA1rv\xC3\xADz"));
    fflush(stderr);
    dup2(saved, fileno(stderr));
    close(saved);
    QFile file(QString::fromLocal8Bit(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The default writes the same full text as UTF-8 bytes and adds one trailing newline.
    EXPECT_EQ(file.readAll(), QByteArray("Hiba\r\n\xC3\xA1rv\xC3\xADz\n"));
}

}  // namespace
