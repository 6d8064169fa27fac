#include "settings/CaptionTarget.h"
#include "settings/OutputFolder.h"

#include "TestFiles.h"

using settings_test::TempFolderTest;
using settings_test::WriteBytes;

namespace {

class OutputFolderTest : public TempFolderTest {};

TEST_F(OutputFolderTest, PassStartShutdownAndStartupRules)
{
    ASSERT_TRUE(QDir().mkpath(Path("books")));
    WriteBytes(Path("file"), "x");
    const QString books = Path("books");
    const QString out = Path("out/");
    const struct {
        const char* rule;
        QString typed;
        std::optional<QString> forPass;  // what a pass files into
        QString atShutdown;              // what is stored with out as the output folder
    } cases[] = {
        {"an existing folder gains its final slash", books, books + "/", books},
        {"with its slash already", books + "/", books + "/", books + "/"},
        {"a folder that is not there", Path("missing"), std::nullopt, out},
        {"a file", Path("file"), std::nullopt, out},
        {"nothing typed", "", std::nullopt, out},
        // Read against the working folder, it would file below wherever the program started.
        {"a relative path, even one that exists", "books", std::nullopt, out},
    };
    {
        const settings_test::ScopedCwd inTemp(Path(""));
        for (const auto& c : cases) {
            EXPECT_EQ(OutputDirForPass(c.typed), c.forPass) << c.rule;
            EXPECT_EQ(OutputDirAtShutdown(out, c.typed), c.atShutdown) << c.rule;
        }
    }
    const struct {
        QString typed;
        Msg why;
    } refusals[] = {
        {"", Msg::OutputDirNotSelected},       {"books", Msg::OutputDirRelative},
        {"./books", Msg::OutputDirRelative},   {Path("missing"), Msg::OutputDirMissing},
        {Path("file"), Msg::OutputDirMissing},
    };
    for (const auto& r : refusals) {
        Msg why = Msg::Ready;
        EXPECT_EQ(OutputDirForPass(r.typed, &why), std::nullopt) << r.typed.toStdString();
        EXPECT_EQ(why, r.why) << r.typed.toStdString();
    }
    // Without an output folder nothing typed is stored.
    EXPECT_EQ(OutputDirAtShutdown("", books), "");
    EXPECT_EQ(StartupOutputDir(""), "");
    EXPECT_EQ(StartupOutputDir("/a/b"), "/a/b/");
    EXPECT_EQ(StartupOutputDir("/a/b/"), "/a/b/");
    // A relative folder stored by an older run is no output folder: start-up asks for one.
    EXPECT_EQ(StartupOutputDir("relout"), "");
}

// "~" means the home folder only as the whole first segment, as the shell and watch.conf read it.
TEST(OutputFolderHomeTest, TildeIsTheHomeFolderOnlyAtTheStart)
{
    const QString home = QDir::homePath();
    const struct {
        const char* typed;
        QString expanded;
    } cases[] = {
        {"~", home},
        {"~/Books", home + QStringLiteral("/Books")},
        {"~/", home + QStringLiteral("/")},
        {"~other/Books", QStringLiteral("~other/Books")},  // another user's home is not guessed at
        {"/data/~/Books", QStringLiteral("/data/~/Books")},
        {"", QString()},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandHome(QString::fromUtf8(c.typed)), c.expanded) << c.typed;
}

TEST(CaptionTargetTest, ComponentPaths)
{
    using Kind = CaptionTarget::Kind;
    const struct {
        QString path;
        Kind kind;
        int column;
        QString name;
    } cases[] = {
        {"", Kind::Window, -1, ""},
        {"RzListView1.Columns.(0)", Kind::ListColumn, 0, ""},
        {"rzlistview1.columns.(12)", Kind::ListColumn, 12, ""},
        {"RzListView1.Columns.(99999999999)", Kind::ListColumn, -1, ""},
        {"RzListView1.Columns.(x)", Kind::Component, -1, "(x)"},
        {"RzListView1.Columns.(1).Extra", Kind::Component, -1, "Extra"},
        {"RzToolbar1.RzToolButton4", Kind::Component, -1, "RzToolButton4"},
        {"Label1", Kind::Component, -1, "Label1"},
    };
    for (const auto& c : cases) {
        const CaptionTarget target = ParseComponentPath(c.path);
        EXPECT_EQ(target.kind, c.kind) << c.path.toStdString();
        EXPECT_EQ(target.column, c.column) << c.path.toStdString();
        EXPECT_EQ(target.objectName, c.name) << c.path.toStdString();
    }
}

}  // namespace
