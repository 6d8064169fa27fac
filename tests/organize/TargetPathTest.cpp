/*
 * Pins the rules that turn a book's source path and metadata into a target path: which characters
 * are cleaned, how names become ASCII, how doubled slashes collapse, which extensions mark a book,
 * and how ComposeTarget assembles folder levels and the file name. The ComposeTarget cases also
 * check that its outputs agree with one another: output folder plus relative folder plus name
 * equals the target path, and the name never holds a slash. FolderUsable is false exactly in the
 * cases whose folder levels contain a . or .. component, and true where such dots appear only in
 * the file name.
 */
#include "organize/model/TargetPath.h"

#include <gtest/gtest.h>

namespace {

// The replaced set is the characters Windows forbids in names plus the broken bar. The first case
// holds each once and so yields ten replacement characters.
TEST(CleanFileName, ReplacesExactlyTheTenForbiddenCharacters)
{
    const struct {
        QString input;
        QChar replacement;
        QString expected;
    } cases[] = {
        {QStringLiteral("\"*/:<>?\\|\u00A6"), QLatin1Char('_'), QStringLiteral("__________")},
        {QStringLiteral("A: B?"), QLatin1Char('_'), QStringLiteral("A_ B_")},
        {QStringLiteral("a\u00A6b.epub"), QLatin1Char('-'), QStringLiteral("a-b.epub")},
        // Control characters and everything else pass unchanged.
        {QStringLiteral("line\nbreak\ttab\u0001"), QLatin1Char('_'), QStringLiteral("line\nbreak\ttab\u0001")},
        {QStringLiteral("Árvíztűrő tükörfúrógép [1] {x} 'q' #%&"), QLatin1Char('_'),
         QStringLiteral("Árvíztűrő tükörfúrógép [1] {x} 'q' #%&")},
        {QString(), QLatin1Char('_'), QString()},
    };
    for (const auto& c : cases) EXPECT_EQ(CleanFileName(c.input, c.replacement), c.expected) << c.input.toStdString();
}

TEST(AsciiName, TransliteratesScriptsAndTakesOffAccents)
{
    // A character with no ASCII form becomes an underscore, as the last case shows, so the result
    // is ASCII whatever the input.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("\u0150sz"), QStringLiteral("Osz")},
        {QStringLiteral("\u0422\u043e\u043b\u0441\u0442\u043e\u0439"), QStringLiteral("Tolstoj")},
        {QStringLiteral("\u00c1rv\u00edzt\u0171r\u0151 t\u00fck\u00f6rf\u00far\u00f3g\u00e9p"),
         QStringLiteral("Arvizturo tukorfurogep")},
        // Combining accents, as some file systems store names.
        {QStringLiteral("Ga\u0301rdonyi"), QStringLiteral("Gardonyi")},
        {QStringLiteral("Stra\u00dfe \u00c6sop"), QStringLiteral("Strasse AEsop")},
        // Already ASCII: as it is, the characters names cannot hold too (cleaning comes later).
        {QStringLiteral("A: B? [1]"), QStringLiteral("A: B? [1]")},
        {QString(), QString()},
        // What has no ASCII form at all still gives ASCII.
        {QStringLiteral("\U0001F4DA x"), QStringLiteral("_ x")},
    };
    for (const auto& [text, ascii] : cases) {
        const QString got = AsciiName(text);
        EXPECT_EQ(got, ascii) << text.toStdString();
        // Besides matching the expected text, every output character is checked to be below 0x80,
        // so nothing untransliterated slips through.
        for (const QChar c : got) EXPECT_LT(c.unicode(), 0x80) << text.toStdString();
    }
}

TEST(CollapseSeparatorPairs, CollapsesPairsLeftToRightWithoutRescanning)
{
    // Pairs are taken left to right and the output is not scanned again. Three slashes give one
    // collapsed pair plus a single slash, so /// becomes //. Four slashes give two pairs, which
    // also become //.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/a/b"), QStringLiteral("/a/b")},
        {QStringLiteral("/a//b"), QStringLiteral("/a/b")},
        {QStringLiteral("/a///b"), QStringLiteral("/a//b")},
        {QStringLiteral("/a////b"), QStringLiteral("/a//b")},
        {QStringLiteral("//server/books//x"), QStringLiteral("/server/books/x")},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(CollapseSeparatorPairs(input), expected) << input.toStdString();
}

TEST(HasEpubExtension, TakesTheLastDotOfTheFileNameIgnoringCase)
{
    // Only the text after the last dot of the final component counts. book.epub.bak does not
    // count, nor does a folder named in.epub, while .epub on its own does, unlike the hidden-file
    // rule in IsBookPath.
    const std::pair<QString, bool> cases[] = {
        {QStringLiteral("/in/BOOK.EPUB"), true},  {QStringLiteral("/in/book.Epub"), true},
        {QStringLiteral("/in/notes.txt"), false}, {QStringLiteral("/in/book.epub.bak"), false},
        {QStringLiteral("/in.epub/book"), false}, {QStringLiteral("/in/book"), false},
        {QStringLiteral("/in/.epub"), true},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(HasEpubExtension(path), expected) << path.toStdString();
}

TEST(IsBookPath, TakesTheExtensionOfEveryBookFormatIgnoringCase)
{
    // stem is what BookFileStem leaves after taking off the book extension. For a path that is not
    // a book, the whole file name is the stem.
    const struct {
        const char* path;
        bool book;
        const char* stem;
    } cases[] = {
        {"/in/BOOK.EPUB", true, "BOOK"},       {"/in/scan.pdf", true, "scan"},
        {"/in/a.b.Mobi", true, "a.b"},         {"/in/old.prc", true, "old"},
        {"/in/kindle.AZW", true, "kindle"},    {"/in/kindle.azw3", true, "kindle"},
        {"/in/tale.fb2", true, "tale"},        {"/in/tale.FB2.Zip", true, "tale"},  // one extension of two parts
        {"/in/comic.cbz", true, "comic"},      {"/in/comic.cbr", true, "comic"},
        {"/in/.pdf", false, ".pdf"},  // a hidden file without an extension
        {"/in/tale.zip", false, "tale.zip"},   {"/in/book.pdf.part", false, "book.pdf.part"},
        {"/in/book.azw4", false, "book.azw4"}, {"/in.pdf/book", false, "book"},
        {"/in/notes.txt", false, "notes.txt"},
    };
    for (const auto& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(IsBookPath(path), c.book) << c.path;
        EXPECT_EQ(BookFileStem(path), QString::fromUtf8(c.stem)) << c.path;
    }
}

TEST(ComposeTarget, ARenamedBookKeepsItsFormatsWholeExtension)
{
    // Title and Author, with empty language and series, under default options, so only the
    // extension handling varies between cases.
    const BookMeta meta{QStringLiteral("Title"), QStringLiteral("Author"), QString(), QString()};
    // A book format's whole extension is kept with its case, as fb2.zip and FB2.ZIP show. A path
    // that is not a book keeps only what follows its last dot, so x.tar.gz ends in .gz.
    const std::pair<const char*, const char*> cases[] = {
        {"/in/x.fb2.zip", "/books/Author/Author - Title.fb2.zip"},
        {"/in/x.FB2.ZIP", "/books/Author/Author - Title.FB2.ZIP"},
        {"/in/x.azw3", "/books/Author/Author - Title.azw3"},
        {"/in/x.y.PDF", "/books/Author/Author - Title.PDF"},
        {"/in/x.tar.gz", "/books/Author/Author - Title.gz"},  // no book: from the last dot
    };
    for (const auto& [source, target] : cases)
        EXPECT_EQ(
            ComposeTarget(QString::fromUtf8(source), meta, OrganizeOptions{}, QStringLiteral("/books/")).TargetPath,
            QString::fromUtf8(target))
            << source;
}

// targetPath is what the transfer uses and may hold doubled slashes. displayPath is the same path
// with slash pairs collapsed.
struct ComposeCase {
    const char* what;
    QString source;
    BookMeta meta;
    OrganizeOptions options;
    QString outputDir;
    QString targetPath;
    QString displayPath;
    bool folderUsable;
};

// renameMode goes through RenameModeOfIndex. The cases below use 0 to keep the source name, 1 for
// author - title and 2 for title - author, as their target names show.
OrganizeOptions Options(int renameMode, bool language, bool author, bool series, bool title, bool none = false)
{
    OrganizeOptions options;
    options.Rename = RenameModeOfIndex(renameMode);
    options.LanguageLevel = language;
    options.AuthorLevel = author;
    options.SeriesLevel = series;
    options.TitleLevel = title;
    options.NoFolders = none;
    return options;
}

TEST(ComposeTarget, FollowsTheFilingRules)
{
    const QString books = QStringLiteral("/books/");
    const QString source = QStringLiteral("/in/x.EPUB");
    const BookMeta anna{QStringLiteral("A: B?"), QStringLiteral("Kiss Anna"), QStringLiteral("hu"), QString()};
    const BookMeta noTitle{QString(), QStringLiteral("Kiss Anna"), QStringLiteral("hu"), QString()};
    const BookMeta noCreator{QStringLiteral("Title"), QString(), QString(), QString()};
    // Gives language en and series Saga, so the language and series levels show whenever they are
    // switched on.
    auto meta = [](const QString& title, const QString& creator) {
        return BookMeta{title, creator, QStringLiteral("en"), QStringLiteral("Saga")};
    };

    // Levels take the raw metadata, keeping : and ?, while the file name is cleaned, so A: B?
    // becomes A_ B_. An empty level stays as an empty component, which leaves a doubled slash that
    // only the display path collapses. A slash in a level opens a further folder, but in the name
    // it becomes an underscore.
    const ComposeCase cases[] = {
        {"defaults: rename author-title, author level", source, anna, OrganizeOptions{}, books,
         "/books/Kiss Anna/Kiss Anna - A_ B_.EPUB", "/books/Kiss Anna/Kiss Anna - A_ B_.EPUB", true},
        {"title-author, language, author and an empty series level", source, anna, Options(2, true, true, true, false),
         books, "/books/hu/Kiss Anna//A_ B_ - Kiss Anna.EPUB", "/books/hu/Kiss Anna/A_ B_ - Kiss Anna.EPUB", true},
        {"no rename, no folders", source, anna, Options(0, false, true, false, false, true), books, "/books/x.EPUB",
         "/books/x.EPUB", true},
        {"the title level takes the raw title", source, anna, Options(0, false, false, false, true), books,
         "/books/A: B?/x.EPUB", "/books/A: B?/x.EPUB", true},
        {"no folders overrides all four levels", source, anna, Options(1, true, true, true, true, true), books,
         "/books/Kiss Anna - A_ B_.EPUB", "/books/Kiss Anna - A_ B_.EPUB", true},
        {"levels in fixed order: language, author, series, title", QStringLiteral("/in/b.epub"),
         meta(QStringLiteral("T"), QStringLiteral("C")), Options(0, true, true, true, true), books,
         "/books/en/C/Saga/T/b.epub", "/books/en/C/Saga/T/b.epub", true},
        {"empty title in author-title", QStringLiteral("/in/b.epub"), noTitle, OrganizeOptions{}, books,
         "/books/Kiss Anna/Kiss Anna - .epub", "/books/Kiss Anna/Kiss Anna - .epub", true},
        {"empty author in title-author, author level empty", QStringLiteral("/in/b.epub"), noCreator,
         Options(2, false, true, false, false), books, "/books//Title - .epub", "/books/Title - .epub", true},
        {"the extension keeps its case", QStringLiteral("/in/book.EPUB"),
         meta(QStringLiteral("T"), QStringLiteral("C")), OrganizeOptions{}, books, "/books/C/C - T.EPUB",
         "/books/C/C - T.EPUB", true},
        {"a source name without a dot gets no extension", QStringLiteral("/in.d/book"),
         meta(QStringLiteral("T"), QStringLiteral("C")), Options(1, false, false, false, false), books, "/books/C - T",
         "/books/C - T", true},
        {"a broken bar in the kept source name", QStringLiteral("/in/a\u00A6b.epub"), anna,
         Options(0, false, false, false, false), books, "/books/a_b.epub", "/books/a_b.epub", true},
        {"a slash in a level opens a further level; in the name it is cleaned", QStringLiteral("/in/b.epub"),
         meta(QStringLiteral("T"), QStringLiteral("Smith/Jones")), OrganizeOptions{}, books,
         "/books/Smith/Jones/Smith_Jones - T.epub", "/books/Smith/Jones/Smith_Jones - T.epub", true},
        {"control characters pass into the name", QStringLiteral("/in/b.epub"),
         meta(QStringLiteral("Line\nTwo\tTab"), QStringLiteral("C")), Options(1, false, false, false, false), books,
         "/books/C - Line\nTwo\tTab.epub", "/books/C - Line\nTwo\tTab.epub", true},
        {"a network-style output folder keeps both slashes for the transfer", source, anna, OrganizeOptions{},
         QStringLiteral("//server/books/"), "//server/books/Kiss Anna/Kiss Anna - A_ B_.EPUB",
         "/server/books/Kiss Anna/Kiss Anna - A_ B_.EPUB", true},
        // ASCII names: every level and the name are transliterated before they are cleaned.
        {"ASCII names, levels and name", QStringLiteral("/in/b.epub"),
         BookMeta{QStringLiteral("\u0150sz: \u00bfQui\u00e9n?"),
                  QStringLiteral("\u0422\u043e\u043b\u0441\u0442\u043e\u0439"), QStringLiteral("hu"),
                  QStringLiteral("\u00c9vszakok")},
         [] {
             // Levels and name are transliterated first and cleaned after. Characters with no
             // ASCII form and the forbidden ones both end up as underscores, as in the title.
             OrganizeOptions options = Options(1, true, true, true, false);
             options.AsciiNames = true;
             return options;
         }(),
         books, "/books/hu/Tolstoj/Evszakok/Tolstoj - Osz_ _Quien_.epub",
         "/books/hu/Tolstoj/Evszakok/Tolstoj - Osz_ _Quien_.epub", true},
        {"ASCII names keep the source's name in ASCII", QStringLiteral("/in/\u0150sz.epub"), anna,
         [] {
             // With the source name kept, the ASCII option still applies to that name.
             OrganizeOptions options = Options(0, false, false, false, false);
             options.AsciiNames = true;
             return options;
         }(),
         books, "/books/Osz.epub", "/books/Osz.epub", true},
        {"a level that becomes .. in ASCII", QStringLiteral("/in/b.epub"),
         meta(QStringLiteral("T"), QStringLiteral("\u2025")),
         [] {
             // Default options plus ASCII names only. The author transliterates to .., which turns
             // the author level into a parent reference and makes the folder unusable.
             OrganizeOptions options;
             options.AsciiNames = true;
             return options;
         }(),
         books, "/books/../.. - T.epub", "/books/../.. - T.epub", false},
        // Metadata that would lead out of the output folder, or onto it.
        {"a title of ../.. as a level", QStringLiteral("/in/b.epub"),
         meta(QStringLiteral("../.."), QStringLiteral("C")), Options(1, false, true, false, true), books,
         "/books/C/../../C - .._...epub", "/books/C/../../C - .._...epub", false},
        {"an author of ..", QStringLiteral("/in/b.epub"), meta(QStringLiteral("T"), QStringLiteral("..")),
         OrganizeOptions{}, books, "/books/../.. - T.epub", "/books/../.. - T.epub", false},
        {"a series of .", QStringLiteral("/in/b.epub"),
         BookMeta{QStringLiteral("T"), QStringLiteral("C"), {}, QStringLiteral(".")},
         Options(1, false, false, true, false), books, "/books/./C - T.epub", "/books/./C - T.epub", false},
        {"a .. hidden inside a level", QStringLiteral("/in/b.epub"),
         meta(QStringLiteral("T"), QStringLiteral("a/../../b")), OrganizeOptions{}, books,
         "/books/a/../../b/a_.._.._b - T.epub", "/books/a/../../b/a_.._.._b - T.epub", false},
        {"dots in a name are only a name", QStringLiteral("/in/b.epub"),
         meta(QStringLiteral("../.."), QStringLiteral("...")), OrganizeOptions{}, books, "/books/.../... - .._...epub",
         "/books/.../... - .._...epub", true},
        {"the same ../.. outside the folder levels is harmless", QStringLiteral("/in/b.epub"),
         meta(QStringLiteral("../.."), QStringLiteral("C")), OrganizeOptions{}, books, "/books/C/C - .._...epub",
         "/books/C/C - .._...epub", true},
    };
    // Each case checks that the outputs agree with one another as well as with the expected
    // strings.
    for (const ComposeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TargetPaths paths = ComposeTarget(c.source, c.meta, c.options, c.outputDir);
        EXPECT_EQ(paths.TargetPath, c.targetPath);
        EXPECT_EQ(paths.DisplayPath, c.displayPath);
        EXPECT_EQ(paths.FolderUsable, c.folderUsable);
        // This holds for the network-style folder too, since the relative folder and the name are
        // appended to outputDir unchanged and only the display path is collapsed.
        EXPECT_EQ(c.outputDir + paths.RelativeFolder + paths.TargetName, paths.TargetPath);
        EXPECT_FALSE(paths.TargetName.contains(QLatin1Char('/')));
    }
}

}  // namespace
