// varnok-cli info, run as a real process over books written for the test.

#include "CliRunner.h"
#include "EpubTestSupport.h"
#include "FormatBooks.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace clitest;
using epubtest::TempFolder;

namespace {

// Runs the real CLI with "info" put in front of the given arguments, rooted at the test folder.
// The default language is Hungarian, so complaints come out in that language; tests that match
// English text pass Language::English.
CliRun RunInfo(const TempFolder& folder, const QStringList& args, Language language = Language::Hungarian)
{
    return CliRunner(folder.Path("."), language).Run(QStringList{"info"} + args);
}

// Reads stdout as one JSON object per line. The empty pieces from split, such as the one after the
// final newline, are skipped. A line that fails to parse records a non-fatal failure naming that
// line, but its object is still appended (empty for a null document), so callers still get one
// entry per printed line.
QList<QJsonObject> JsonLines(const QString& out)
{
    QList<QJsonObject> objects;
    // Splitting on '\n' alone means a line counts as one object only if the command never breaks a
    // JSON value over several lines.
    for (const QString& line : out.split('\n')) {
        if (line.isEmpty()) continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        objects << document.object();
    }
    return objects;
}

TEST(InfoCommandTest, JsonForAFolderSearchedRecursively)
{
    TempFolder folder;
    // Builds a tree three levels deep under lib so that only a recursive search can reach
    // deeper/B.EPUB.
    QDir().mkpath(folder.Path("lib/sub/deeper"));
    fixtures::BookSpec first;
    first.title = "Első";
    first.creator = "Szerző";
    first.series = "Sorozat";
    first.seriesIndex = "4";
    first.chapters = 2;
    fixtures::WriteBook(folder.Path("lib/a.epub"), first);
    fixtures::BookSpec second;
    second.title = "Second";
    // The upper-case extension must still be picked up as a book.
    fixtures::WriteBook(folder.Path("lib/sub/deeper/B.EPUB"), second);
    // An archive holding only a mimetype entry is an EPUB by name but cannot be read, so it yields
    // an Error object.
    fixtures::WriteZip(folder.Path("lib/sub/broken.epub"), {{"mimetype", "application/epub+zip"}});
    // A real book under a .zip name; three objects rather than four proves that this extension is
    // not searched.
    fixtures::WriteBook(folder.Path("lib/sub/not-a-book.zip"), second);

    const CliRun run = RunInfo(folder, {"--json", folder.Path("lib")});
    // Exit status 1 means some book failed, yet every other book is still reported on stdout.
    EXPECT_EQ(run.exitCode, 1) << "one book failed";
    const QList<QJsonObject> objects = JsonLines(run.out);
    // Expected order is a.epub, then sub/broken.epub, then sub/deeper/B.EPUB, with broken.epub
    // ahead of B.EPUB.
    ASSERT_EQ(objects.size(), 3) << run.out.toStdString();

    const QJsonObject a = objects[0];
    EXPECT_EQ(a["File"].toString(), folder.Path("lib/a.epub"));
    EXPECT_EQ(a["Title"].toString(), "Első");
    EXPECT_EQ(a["Creator"].toString(), "Szerző");
    // The language, identifier, cover path and OPF path are not set in the spec; they are the
    // values the fixture's book writer puts in by default.
    EXPECT_EQ(a["Language"].toString(), "en");
    EXPECT_EQ(a["Series"].toString(), "Sorozat");
    EXPECT_EQ(a["SeriesIndex"].toString(), "4");
    EXPECT_EQ(a["Identifier"].toString(), "urn:uuid:0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
    // An identifier that is not an ISBN leaves Isbn empty rather than absent.
    EXPECT_EQ(a["Isbn"].toString(), "");
    EXPECT_EQ(a["Version"].toString(), "2.0");
    EXPECT_EQ(a["CoverPath"].toString(), "images/cover.jpg");
    // The expected OPF path uses a backslash separator, exactly as written here.
    EXPECT_EQ(a["OpfPath"].toString(), "OEBPS\\content.opf");
    EXPECT_EQ(a["Titles"].toArray(), QJsonArray({"Első"}));
    EXPECT_EQ(a["Creators"].toArray(), QJsonArray({"Szerző"}));
    EXPECT_EQ(a["Subjects"].toArray().size(), 0);
    EXPECT_EQ(a["SpineCount"].toInt(), 2);
    EXPECT_EQ(a["ReadingOrderCount"].toInt(), 2);
    EXPECT_EQ(a["ManifestItems"].toInt(), 4) << "the NCX, the cover and two chapters";
    // Every member name, including the nested ones reached later, must start with a capital
    // letter.
    for (const QString& key : a.keys()) EXPECT_TRUE(key.front().isUpper()) << key.toStdString();
    const QJsonArray toc = a["Toc"].toArray();
    ASSERT_EQ(toc.size(), 2);
    EXPECT_EQ(toc[1].toObject()["Text"].toString(), "Chapter 2");
    EXPECT_EQ(toc[1].toObject()["Src"].toString(), "text/ch2.xhtml");
    // A readable book carries no Error member at all, not even an empty one.
    EXPECT_FALSE(a.contains("Error"));

    EXPECT_EQ(objects[1]["File"].toString(), folder.Path("lib/sub/broken.epub"));
    EXPECT_FALSE(objects[1]["Error"].toString().isEmpty());
    // A failed book's object has File and Error but none of the metadata members.
    EXPECT_FALSE(objects[1].contains("Title"));

    EXPECT_EQ(objects[2]["File"].toString(), folder.Path("lib/sub/deeper/B.EPUB"));
    EXPECT_EQ(objects[2]["Title"].toString(), "Second");
}

// Every format names itself, and gives the values it has under the names an EPUB book's have;
// what only an EPUB book has is empty or zero.
TEST(InfoCommandTest, EveryFormatGivesItsFormatAndTheValuesItHas)
{
    TempFolder folder;
    QDir().mkpath(folder.Path("lib"));
    // One set of metadata written into each format, so any difference in the output comes from the
    // format alone.
    const fixtures::AnyBook dune{"Dune", "Frank Herbert", "en", "Dune Chronicles"};
    const struct {
        const char* name;
        const char* format;
        // Expected Series per format; MOBI and AZW3 rows carry none, so their Series must come out
        // empty.
        QString series;  // what the format carries of the series
    } cases[] = {
        {"dune.epub", "EPUB", "Dune Chronicles"},
        {"dune.pdf", "PDF", "Dune Chronicles"},
        {"dune.mobi", "MOBI", ""},
        {"dune.azw3", "AZW3", ""},
        {"dune.fb2", "FB2", "Dune Chronicles"},
        {"dune.fb2.zip", "FB2.ZIP", "Dune Chronicles"},
        {"dune.cbz", "CBZ", "Dune Chronicles"},
        {"dune.cbr", "CBR", "Dune Chronicles"},
    };
    QStringList paths;
    for (const auto& c : cases) {
        paths << folder.Path(QStringLiteral("lib/") + c.name);
        fixtures::WriteAnyBook(paths.last(), dune);
    }
    // A password-protected PDF, which info must report as a per-book error rather than stop on.
    fixtures::WriteLockedPdf(folder.Path("lib/locked.pdf"));

    // The locked PDF is named last, so its error line is the last line.
    const CliRun run = RunInfo(folder, QStringList{"--json"} + paths + QStringList{folder.Path("lib/locked.pdf")});
    EXPECT_EQ(run.exitCode, 1) << "the locked book was not read";
    const QStringList lines = run.Lines();
    // Eight readable books plus one error line gives nine lines.
    ASSERT_EQ(lines.size(), qsizetype(std::size(cases)) + 1) << run.out.toStdString();
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        // The same members whatever the format.
        const QJsonObject book = QJsonDocument::fromJson(lines[i].toUtf8()).object();
        // The first line is the EPUB, so every format must print exactly the same set of member
        // names as an EPUB.
        EXPECT_EQ(book.keys(), JsonLines(lines[0]).value(0).keys());
        EXPECT_EQ(book["File"].toString(), paths[i]);
        EXPECT_EQ(book["Format"].toString(), QLatin1String(c.format));
        EXPECT_EQ(book["Title"].toString(), "Dune");
        EXPECT_EQ(book["Creator"].toString(), "Frank Herbert");
        EXPECT_EQ(book["Creators"].toArray(), QJsonArray({"Frank Herbert"}));
        EXPECT_EQ(book["Language"].toString(), "en");
        EXPECT_EQ(book["Series"].toString(), c.series);
        // The EPUB row is skipped for the rest, since its EPUB-only members hold real values.
        if (QLatin1String(c.format) == QLatin1String("EPUB")) continue;
        EXPECT_EQ(book["Titles"].toArray(), QJsonArray({"Dune"}));
        for (const char* key : {"Version", "CoverPath", "OpfPath"}) EXPECT_EQ(book[key].toString(), "") << key;
        for (const char* key : {"ManifestItems", "SpineCount", "ReadingOrderCount"})
            EXPECT_EQ(book[key].toInt(-1), 0) << key;
        EXPECT_EQ(book["Toc"].toArray(), QJsonArray());
    }
    // Compared as a whole string: an error object has only Error, File and Format, in that
    // alphabetical order.
    EXPECT_EQ(lines.last(),
              QStringLiteral("{\"Error\":\"the PDF needs a password\",\"File\":\"%1\",\"Format\":\"PDF\"}")
                  .arg(folder.Path("lib/locked.pdf")));

    // The text names the format first, and a folder stands for its books of every format.
    const CliRun text = RunInfo(folder, {folder.Path("lib/dune.fb2.zip")});
    EXPECT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.startsWith(folder.Path("lib/dune.fb2.zip") + "\n  Format: FB2.ZIP\n  Title: Dune\n"))
        << text.out.toStdString();
    // A count of zero is printed in the plural.
    EXPECT_TRUE(text.out.contains("  Manifest: 0 items\n  Spine: 0 items\n")) << text.out.toStdString();
    const CliRun all = RunInfo(folder, {"--json", folder.Path("lib")});
    // Searching the folder finds every format, the locked PDF included, giving the same nine lines
    // as naming each file.
    EXPECT_EQ(all.Lines().size(), qsizetype(std::size(cases)) + 1) << all.out.toStdString();
}

TEST(InfoCommandTest, JsonListsEveryTitleAndCreatorBesideThePrimaryOnes)
{
    TempFolder folder;
    epubtest::Package package;
    package.metadata =
        "<dc:title id=\"u\">Unit One</dc:title><dc:title id=\"m\">World Cultures</dc:title>"
        "<meta refines=\"#m\" property=\"title-type\">main</meta>"
        "<dc:creator opf:role=\"ill\">Joe Drawer</dc:creator><dc:creator opf:role=\"aut\">Jean Writer</dc:creator>";
    const QString path = folder.Write("book.epub", epubtest::Book(package.Text()));

    const CliRun run = RunInfo(folder, {"--json", path});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QList<QJsonObject> objects = JsonLines(run.out);
    ASSERT_EQ(objects.size(), 1) << run.out.toStdString();
    EXPECT_EQ(objects[0]["Title"].toString(), "World Cultures");
    EXPECT_EQ(objects[0]["Creator"].toString(), "Jean Writer");
    // The full lists keep document order whichever entry was chosen as primary.
    EXPECT_EQ(objects[0]["Titles"].toArray(), QJsonArray({"Unit One", "World Cultures"}));
    EXPECT_EQ(objects[0]["Creators"].toArray(), QJsonArray({"Joe Drawer", "Jean Writer"}));
}

TEST(InfoCommandTest, ShowsContentsAndIsbnOfEpub3StyleBooks)
{
    // A package at the archive's root whose spine names no toc, with an EPUB 3 ISBN: the contents
    // and the ISBN are shown, and counts above one read in the plural.
    TempFolder folder;
    epubtest::Package package;
    package.metadata = "<dc:title>Root</dc:title><dc:identifier>urn:isbn:9780306406157</dc:identifier>";
    package.manifest = "<item id=\"n\" href=\"nav/toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
                       "<item id=\"c1\" href=\"c1.xhtml\"/><item id=\"c2\" href=\"c2.xhtml\"/>";
    package.spine = "<itemref idref=\"c1\"/><itemref idref=\"c2\"/>";
    package.spineAttributes = "";
    // The container points at content.opf in the archive root, and the NCX sits in nav/, so its
    // hrefs climb with "../".
    const QString path = folder.Write(
        "root.epub",
        {{"META-INF/container.xml", epubtest::ContainerFor("content.opf")},
         {"content.opf", package.Text()},
         {"nav/toc.ncx",
          epubtest::Ncx(epubtest::NavPoint("One", "../c1.xhtml") + epubtest::NavPoint("Two", "../c2.xhtml"))}});

    const CliRun text = RunInfo(folder, {path});
    EXPECT_EQ(text.exitCode, 0) << text.err.toStdString();
    // Manifest 3 counts the NCX and the two chapters. The ISBN is shown without its urn:isbn:
    // prefix, and the content source is printed as written in the NCX, "../" included.
    for (const char* line : {"  Isbn: 9780306406157\n", "  Manifest: 3 items\n", "  Spine: 2 items\n",
                             "  Reading order: 2 items\n", "  Contents: 2 entries\n", "    Two -> ../c2.xhtml\n"})
        EXPECT_TRUE(text.out.contains(line)) << line << " in\n" << text.out.toStdString();

    const CliRun json = RunInfo(folder, {"--json", path});
    const QList<QJsonObject> objects = JsonLines(json.out);
    ASSERT_EQ(objects.size(), 1) << json.out.toStdString();
    EXPECT_EQ(objects[0]["Isbn"].toString(), "9780306406157");
    EXPECT_EQ(objects[0]["ManifestItems"].toInt(), 3);
    EXPECT_EQ(objects[0]["ReadingOrderCount"].toInt(), 2);
    // The NCX is found through its manifest media type, because the spine attributes name no toc.
    EXPECT_EQ(objects[0]["Toc"].toArray().size(), 2);
}

// A book made for EPUB 3 alone: its cover named only by the manifest, its contents only in its
// navigation document. info gives both under fields of their own; the EPUB 2 fields stay empty.
TEST(InfoCommandTest, ShowsTheEpub3CoverImageAndNavigationContents)
{
    TempFolder folder;
    epubtest::Package package;
    package.metadata = "<dc:title>Moby-Dick</dc:title>";
    package.manifest = "<item id=\"nav\" href=\"nav.xhtml\" properties=\"nav\"/><item id=\"c1\" href=\"c1.xhtml\"/>"
                       "<item id=\"img\" href=\"img/cover.jpg\" properties=\"cover-image\"/>";
    package.spineAttributes = "";
    // Only the nav marked with epub:type="toc" is expected to be read; its links become NavToc
    // entries with the link text and href.
    const QByteArray nav = "<html xmlns:epub=\"http://www.idpf.org/2007/ops\"><body><nav epub:type=\"toc\"><ol>"
                           "<li><a href=\"c1.xhtml\">Loomings</a></li><li><a href=\"c2.xhtml\">The Carpet-Bag</a></li>"
                           "</ol></nav></body></html>";
    const QString path = folder.Write("moby.epub",
                                      {{"META-INF/container.xml", epubtest::ContainerFor("OEBPS/content.opf")},
                                       {"OEBPS/content.opf", package.Text()},
                                       {"OEBPS/nav.xhtml", nav}});
    const CliRun json = RunInfo(folder, {"--json", path});
    const QList<QJsonObject> objects = JsonLines(json.out);
    ASSERT_EQ(objects.size(), 1) << json.out.toStdString() << json.err.toStdString();
    // The EPUB 2 cover field stays empty; the manifest's cover-image property fills CoverImagePath
    // instead.
    EXPECT_EQ(objects[0]["CoverPath"].toString(), "");
    EXPECT_EQ(objects[0]["CoverImagePath"].toString(), "img/cover.jpg");
    // Toc holds only NCX contents, so it is empty here while NavToc has both entries.
    EXPECT_EQ(objects[0]["Toc"].toArray().size(), 0);
    const QJsonArray navToc = objects[0]["NavToc"].toArray();
    ASSERT_EQ(navToc.size(), 2);
    EXPECT_EQ(navToc[1].toObject()["Text"].toString(), "The Carpet-Bag");
    EXPECT_EQ(navToc[1].toObject()["Src"].toString(), "c2.xhtml");

    const CliRun text = RunInfo(folder, {path});
    // Text output lists both contents counts, giving 0 entries for the NCX side.
    for (const char* line : {"  CoverImagePath: img/cover.jpg\n", "  Contents: 0 entries\n",
                             "  Navigation contents: 2 entries\n", "    Loomings -> c1.xhtml\n"})
        EXPECT_TRUE(text.out.contains(line)) << line << " in\n" << text.out.toStdString();
}

TEST(InfoCommandTest, JsonLinesAreWhatQtWritesForTheSameValues)
{
    // Every line must read back as JSON and be exactly what QJsonDocument writes for it: members in
    // its order, its escapes, text as UTF-8. Names and metadata with quotes, backslashes, control
    // characters and characters beyond the Basic Multilingual Plane.
    TempFolder folder;
    QDir().mkpath(folder.Path("lib"));
    epubtest::Package package;
    package.metadata =
        "<dc:title>Quote \" back\\slash\ttab&#13;\nline \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xE2\x80\xA8</dc:title>"
        "<dc:creator>&lt;&amp;&gt; &#x7F; &#x9F;</dc:creator><dc:subject>a</dc:subject><dc:subject></dc:subject>";
    // The file name itself holds control characters, a quote and a backslash, so the File member
    // needs escaping too.
    const QString odd = folder.Path(QString::fromUtf8("lib/odd\x01\x1f\x7f \"name\\ \xC3\xA1.epub"));
    fixtures::WriteZip(
        odd,
        epubtest::Book(package.Text(), epubtest::Ncx(epubtest::NavPoint("\xF0\x9F\x93\x96 \"1\"", "a\\b.xhtml#x"))));
    // A broken book with a control character in its name checks that error lines get the same
    // escaping.
    fixtures::WriteZip(folder.Path(QString::fromUtf8("lib/broken\x02.epub")), {{"mimetype", "application/epub+zip"}});

    const CliRun run = RunInfo(folder, {"--json", folder.Path("lib")});
    EXPECT_EQ(run.exitCode, 1);
    const QStringList lines = run.Lines();
    // One book line and one error line; the error line comes first.
    ASSERT_EQ(lines.size(), 2) << run.out.toStdString();
    for (const QString& line : lines) {
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8());
        ASSERT_TRUE(document.isObject()) << line.toStdString();
        // Byte equality with Qt's compact output pins member order, escape forms and UTF-8, not
        // just parseability.
        EXPECT_EQ(line.toUtf8(), document.toJson(QJsonDocument::Compact)) << line.toStdString();
    }
    const QJsonObject book = QJsonDocument::fromJson(lines[1].toUtf8()).object();
    EXPECT_EQ(book["File"].toString(), odd);
    EXPECT_EQ(
        book["Title"].toString(),
        QString::fromUtf8("Quote \" back\\slash\ttab\r\nline \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xE2\x80\xA8"));
    // Entity references in the creator are decoded before output.
    EXPECT_EQ(book["Creator"].toString(), QString::fromUtf8("<&> \x7F \xC2\x9F"));
    // An empty subject is kept as an empty string, not dropped.
    EXPECT_EQ(book["Subjects"].toArray(), QJsonArray({"a", ""}));
    EXPECT_EQ(book["Toc"].toArray()[0].toObject()["Text"].toString(), QString::fromUtf8("\xF0\x9F\x93\x96 \"1\""));
    // The backslash and fragment in a contents source are passed through unchanged.
    EXPECT_EQ(book["Toc"].toArray()[0].toObject()["Src"].toString(), "a\\b.xhtml#x");
    EXPECT_TRUE(QJsonDocument::fromJson(lines[0].toUtf8()).object().contains("Error")) << lines[0].toStdString();
}

TEST(InfoCommandTest, ManyBooksComeOutInTheOrderTheFolderSearchFindsThem)
{
    // More books than are opened ahead of the printing, spread over folders, every seventh broken:
    // each line follows the search order that organize uses too, with its own book's values.
    TempFolder folder;
    // i % 4 spreads the books over four folders, d0 to d3. Each i with i % 7 == 3 (3, 10, ...,
    // 143, that is 21 books) gets a broken archive. Every other book gets 1 + i % 5 chapters.
    constexpr int kBooks = 150;
    for (int i = 0; i < kBooks; ++i) {
        const QString sub = folder.Path(QStringLiteral("lib/d%1").arg(i % 4));
        QDir().mkpath(sub);
        const QString path = sub + QStringLiteral("/b%1.epub").arg(i);
        if (i % 7 == 3) {
            fixtures::WriteZip(path, {{"mimetype", "application/epub+zip"}});
            continue;
        }
        fixtures::BookSpec spec;
        spec.title = QStringLiteral("Title %1").arg(i);
        spec.chapters = 1 + i % 5;
        fixtures::WriteBook(path, spec);
    }

    // organize --dry-run --json prints one object per file it finds, broken ones included, under a
    // lower-case "file" key. Its order is the reference that info must match.
    const CliRun organize = CliRunner(folder.Path("."))
                                .Run({"organize", "--dry-run", "--json", "--output", folder.Path("out"),
                                      folder.Path("lib")});
    QStringList searchOrder;
    for (const QString& line : organize.Lines())
        searchOrder << QJsonDocument::fromJson(line.toUtf8()).object()["file"].toString();
    ASSERT_EQ(searchOrder.size(), kBooks) << organize.err.toStdString();

    const CliRun run = RunInfo(folder, {"--json", folder.Path("lib")});
    EXPECT_EQ(run.exitCode, 1);
    const QList<QJsonObject> objects = JsonLines(run.out);
    ASSERT_EQ(objects.size(), kBooks);
    for (int i = 0; i < kBooks; ++i) {
        const QString file = objects[i]["File"].toString();
        EXPECT_EQ(file, searchOrder[i]) << i;
        // The number comes back from the base name: "b38" loses its "b" to give 38, and 38 % 7 ==
        // 3 marks it as broken.
        const int number = QFileInfo(file).baseName().mid(1).toInt();
        if (number % 7 == 3) {
            EXPECT_TRUE(objects[i].contains("Error")) << file.toStdString();
        } else {
            EXPECT_EQ(objects[i]["Title"].toString(), QStringLiteral("Title %1").arg(number)) << file.toStdString();
            // Chapter count equals spine count, so each line is checked against its own book and
            // not a neighbour's.
            EXPECT_EQ(objects[i]["SpineCount"].toInt(), 1 + number % 5) << file.toStdString();
        }
    }

    // The text output keeps the same order, and the complaints about broken books are in order too.
    const CliRun text = RunInfo(folder, {folder.Path("lib")});
    QStringList textOrder;
    for (const QString& line : text.Lines())
        if (!line.startsWith(QLatin1Char(' '))) textOrder << line;
    QStringList expectedText;
    QStringList expectedComplaints;
    // Broken books print nothing on stdout, so the expected headers are the search order without
    // them, and the complaints are those same books in the same order.
    for (const QString& file : searchOrder) {
        if (QFileInfo(file).baseName().mid(1).toInt() % 7 == 3)
            expectedComplaints << file;
        else
            expectedText << file;
    }
    EXPECT_EQ(textOrder, expectedText);
    QStringList complaints;
    for (const QString& line : text.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        complaints << line.section(QStringLiteral(": "), 1, 1);
    EXPECT_EQ(complaints, expectedComplaints) << text.err.toStdString();
}

TEST(InfoCommandTest, BooksNamedOneByOneComeOutInTheOrderGivenWithEmptyFoldersNotedInPlace)
{
    // More books than are opened ahead of the printing, each named on its own, with folders that
    // hold no book named among them: every line and every complaint keeps the order of the names.
    TempFolder folder;
    QDir().mkpath(folder.Path("emptyA"));
    QDir().mkpath(folder.Path("emptyB"));
    QStringList args;
    QStringList expectedBooks;
    QStringList expectedComplaints;
    // emptyA is inserted just before b40, b13 and b50 are broken, and emptyB comes last, so the
    // complaints must appear as b13, emptyA, b50, emptyB.
    for (int i = 0; i < 80; ++i) {
        if (i == 40) {
            args << folder.Path("emptyA");
            // The empty-folder complaint is the message text followed by the folder path.
            expectedComplaints << QStringLiteral("nincs könyv itt: ") + folder.Path("emptyA");
        }
        const QString path = folder.Path(QStringLiteral("b%1.epub").arg(i));
        if (i == 13 || i == 50) {
            fixtures::WriteZip(path, {{"mimetype", "application/epub+zip"}});
            expectedComplaints << path;
        } else {
            fixtures::BookSpec spec;
            spec.title = QStringLiteral("Title %1").arg(i);
            fixtures::WriteBook(path, spec);
            expectedBooks << path;
        }
        args << path;
    }
    args << folder.Path("emptyB");
    expectedComplaints << QStringLiteral("nincs könyv itt: ") + folder.Path("emptyB");

    const CliRun run = RunInfo(folder, args);
    EXPECT_EQ(run.exitCode, 1) << "two books failed";
    QStringList books;
    for (const QString& line : run.Lines())
        if (!line.startsWith(QLatin1Char(' '))) books << line;
    EXPECT_EQ(books, expectedBooks);
    QStringList complaints;
    for (const QString& line : run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Everything after the program prefix is kept. An empty-folder message keeps it whole,
        // while a book failure, "path: reason", is cut down to its path.
        const QString message = line.section(QStringLiteral(": "), 1);
        complaints << (message.startsWith(QStringLiteral("nincs")) ? message
                                                                   : message.section(QStringLiteral(": "), 0, 0));
    }
    EXPECT_EQ(complaints, expectedComplaints) << run.err.toStdString();
}

TEST(InfoCommandTest, TextOutputAndExitStatus)
{
    TempFolder folder;
    fixtures::BookSpec spec;
    spec.title = "Plain";
    spec.chapters = 1;
    fixtures::WriteBook(folder.Path("plain.epub"), spec);

    const CliRun ok = RunInfo(folder, {folder.Path("plain.epub")});
    EXPECT_EQ(ok.exitCode, 0) << ok.err.toStdString();
    EXPECT_TRUE(ok.out.contains("  Title: Plain\n")) << ok.out.toStdString();
    // Three manifest items are the NCX, the cover and the single chapter.
    EXPECT_TRUE(ok.out.contains("  Manifest: 3 items\n")) << ok.out.toStdString();
    // A count of one is printed in the singular: "1 item", "1 entry".
    EXPECT_TRUE(ok.out.contains("  Spine: 1 item\n")) << ok.out.toStdString();
    EXPECT_TRUE(ok.out.contains("  Reading order: 1 item\n")) << ok.out.toStdString();
    EXPECT_TRUE(ok.out.contains("  Contents: 1 entry\n")) << ok.out.toStdString();
    EXPECT_TRUE(ok.out.contains("    Chapter 1 -> text/ch1.xhtml\n")) << ok.out.toStdString();

    // A missing file after a good one still lets the good one print, but the run exits with 1.
    const CliRun missing = RunInfo(folder, {folder.Path("plain.epub"), folder.Path("missing.epub")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.out.contains("  Title: Plain\n"));
    EXPECT_TRUE(missing.err.contains(folder.Path("missing.epub"))) << missing.err.toStdString();

    const CliRun missingJson = RunInfo(folder, {"--json", folder.Path("missing.epub")});
    EXPECT_EQ(missingJson.exitCode, 1);
    const QList<QJsonObject> objects = JsonLines(missingJson.out);
    ASSERT_EQ(objects.size(), 1);
    // In JSON mode a missing file still yields one object, holding an Error.
    EXPECT_FALSE(objects[0]["Error"].toString().isEmpty());
}

TEST(InfoCommandTest, UsageErrors)
{
    TempFolder folder;
    // No arguments, --json without a path, and an unknown option; each must exit with 2, print
    // nothing on stdout, and print usage on stderr.
    const QStringList cases[] = {{}, {"--json"}, {"--bogus", "x.epub"}};
    for (const QStringList& args : cases) {
        const CliRun run = RunInfo(folder, args, Language::English);
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains("Usage: varnok-cli info")) << args.join(' ').toStdString();
    }
}

TEST(InfoCommandTest, APathThatCannotBeOpenedGetsTheSystemsReason)
{
    TempFolder folder;
    // The parent folder does not exist either, so opening fails with the system's "No such file or
    // directory".
    const QString missing = folder.Path("no/such.epub");
    const CliRun run = RunInfo(folder, {missing}, Language::English);
    EXPECT_EQ(run.exitCode, 1);
    // The stderr line is prefixed with the program and command and then the path; English is
    // needed so the system text matches.
    EXPECT_EQ(run.err, "varnok-cli info: " + missing + ": No such file or directory\n");

    const CliRun json = RunInfo(folder, {"--json", missing}, Language::English);
    const QList<QJsonObject> objects = JsonLines(json.out);
    ASSERT_EQ(objects.size(), 1);
    // The JSON Error holds only the system's reason, without the prefix or path, which are in
    // File.
    EXPECT_EQ(objects[0]["Error"].toString(), "No such file or directory");
}

}  // namespace
