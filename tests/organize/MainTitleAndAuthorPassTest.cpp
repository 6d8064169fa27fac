// A pass over books that list several titles and creators files each under its main title and its
// author, whatever order the package lists them in; a dry run predicts the same target.

#include "organize/pass/OrganizePass.h"

#include "EpubBuilder.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <vector>

using namespace testsupport;

namespace {

using fixtures::NameEntry;

// The three helpers fill a NameEntry's fields in order: the value, then the role given as an
// attribute, then the value given by a refining meta; Plain leaves both of the last two empty, so
// the book gives no role or type for that name.
NameEntry Plain(const char* value)
{
    return {QString::fromUtf8(value), {}, {}};
}
NameEntry RoleAttribute(const char* value, const char* role)
{
    return {QString::fromUtf8(value), QString::fromUtf8(role), {}};
}
NameEntry RefinedAs(const char* value, const char* refined)
{
    return {QString::fromUtf8(value), {}, QString::fromUtf8(refined)};
}

// Each case writes one book with its own title and creator lists, and a dry run and a real pass
// must both name the same target for it.
TEST(MainTitleAndAuthorPass, FilesEachBookUnderItsMainTitleAndItsAuthor)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString in = dir.filePath(QStringLiteral("in/"));
    const QString out = dir.filePath(QStringLiteral("out/"));
    ASSERT_TRUE(QDir().mkpath(in));

    // The cases expect the creator marked "aut" by either attribute or refining meta, or else the
    // first creator, and the title refined as "main", or else the first title that is not empty.
    const struct {
        const char* what;
        std::vector<NameEntry> titles;
        std::vector<NameEntry> creators;
        QString folder;  // below the collection: "Author/Author - Title.epub"
    } cases[] = {
        {"an illustrator listed first, roles by attribute",
         {Plain("Szél alatt")},
         {RoleAttribute("Rajzoló Rita", "ill"), RoleAttribute("Író Iván", "aut")},
         "Író Iván/Író Iván - Szél alatt.epub"},
        {"a translator after the author, roles by refining metas",
         {Plain("Das Verfahren")},
         {RefinedAs("Kovács Kata", "aut"), RefinedAs("Fordító Ferenc", "trl")},
         "Kovács Kata/Kovács Kata - Das Verfahren.epub"},
        {"a translator before the author, roles by refining metas",
         {Plain("A per")},
         {RefinedAs("Fordító Ferenc", "trl"), RefinedAs("Kovács Kata", "aut")},
         "Kovács Kata/Kovács Kata - A per.epub"},
        {"three titles, the second marked main",
         {RefinedAs("Unit One", "subtitle"), RefinedAs("World Cultures and Geography", "main"),
          Plain("Why Snails Have Shells")},
         {RoleAttribute("Földrajz Béla", "aut")},
         "Földrajz Béla/Földrajz Béla - World Cultures and Geography.epub"},
        {"an empty first title",
         {Plain(""), Plain("Georgia"), Plain("11th Edition")},
         {Plain("Encyclopaedia Editors")},
         "Encyclopaedia Editors/Encyclopaedia Editors - Georgia.epub"},
        {"two authors and a subtitle, no roles or types: the first of each",
         {Plain("Literature for Children"), Plain("A Textbook of Sources for Teachers")},
         {Plain("Első Ede"), Plain("Második Miklós")},
         "Első Ede/Első Ede - Literature for Children.epub"},
        {"no creator with the author role: the first creator",
         {Plain("Képeskönyv")},
         {RoleAttribute("Rajzoló Rita", "ill"), RefinedAs("Fordító Ferenc", "trl")},
         "Rajzoló Rita/Rajzoló Rita - Képeskönyv.epub"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The collection is emptied for each case so that the tree check at the end sees only this
        // case's book; the same book path is overwritten each time.
        QDir(out).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(out));
        fixtures::BookSpec spec;
        spec.titles = c.titles;
        spec.creators = c.creators;
        const QString book = in + QStringLiteral("book.epub");
        fixtures::WriteBook(book, spec);
        const QString expected = out + c.folder;

        // The dry run goes first, so an empty tree after it shows that it wrote nothing, while its
        // display already gives the full path the real pass will use.
        OrganizePass dry(out, true);
        dry.SetDryRun(true);
        const RowResult predicted = dry.OrganizeFile(book, {});
        EXPECT_EQ(predicted.outcome, Outcome::Done);
        EXPECT_EQ(predicted.display.toStdString(), expected.toStdString());
        EXPECT_TRUE(TreeOf(out).isEmpty()) << "a dry run writes nothing";

        OrganizePass real(out, true);
        const RowResult filed = real.OrganizeFile(book, {});
        EXPECT_EQ(filed.outcome, Outcome::Done) << filed.detail.toStdString();
        EXPECT_EQ(filed.display.toStdString(), expected.toStdString());
        EXPECT_TRUE(ReadFile(expected) == ReadFile(book)) << "the book itself is filed";
        // Exactly two entries are expected, the author folder and the book inside it, e.g. "Író
        // Iván|Író Iván/Író Iván - Szél alatt.epub"; a stray temporary or a second folder would
        // make the joined list differ.
        EXPECT_EQ(TreeOf(out).join(QLatin1Char('|')).toStdString(),
                  (c.folder.section(QLatin1Char('/'), 0, 0) + QLatin1Char('|') + c.folder).toStdString());
    }
}

}  // namespace
