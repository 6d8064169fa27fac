/*
 * Tests the app-data path helpers. AppDataPath joins the configuration home, AppName and one
 * separator without creating anything, and it throws logic_error for control or reserved
 * characters. PathWithDelimiter adds one trailing separator. ForceDirs creates missing parents: it
 * returns false when a file is in the way and throws runtime_error, naming the data folder, for
 * paths it cannot ground. AppDataFolder creates the folder and returns its path either way. The
 * expected paths rest on the configuration home being tmp/config.
 */
#include "settings/AppData.h"

#include "TestFiles.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

using settings_test::ScopedCwd;
using settings_test::TempFolderTest;

namespace {

class AppDataTest : public TempFolderTest {
protected:
    // AppName is shared state that tests overwrite, so it is set before each test and set back
    // after it; a name left behind would change the next test's expected paths.
    void SetUp() override { AppName = QStringLiteral("Varnok"); }
    void TearDown() override { AppName = QStringLiteral("Varnok"); }
};

TEST_F(AppDataTest, PathIsConfigHomeAndAppNameWithoutCreatingAnything)
{
    EXPECT_EQ(AppDataPath(), tmp.path() + "/config/Varnok/");
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/config"));

    // A configuration home given with a trailing separator does not double it.
    settings_test::ScopedEnv slash("XDG_CONFIG_HOME", tmp.path() + "/conf/");
    // With the home "tmp/conf/", the result is "tmp/conf/Varnok/", not "tmp/conf//Varnok/".
    EXPECT_EQ(AppDataPath(), tmp.path() + "/conf/Varnok/");
}

TEST_F(AppDataTest, ForbiddenCharacterInAppNameIsAProgrammingError)
{
    // NUL, two control characters and the characters Windows does not allow in file names.
    const QString forbidden[] = {QString(QChar(0)), "\x01", "\x1f", "\"", "*", "/", ":", "<", ">", "?", "\\", "|"};
    for (const QString& c : forbidden) {
        AppName = "Var" + c + "nok";
        try {
            AppDataPath();
            ADD_FAILURE() << "no failure for U+" << std::hex << int(c[0].unicode());
        } catch (const std::logic_error& e) {
            // The message has to include the whole offending name, not only the character.
            EXPECT_STREQ(e.what(), ("Invalid chars in AppName: " + AppName).toStdString().c_str());
        }
    }
    for (const QString& allowed : {QStringLiteral("Várnok"), QStringLiteral("Var nok.1"), QStringLiteral("a'b")}) {
        AppName = allowed;
        EXPECT_EQ(AppDataPath(), tmp.path() + "/config/" + allowed + "/");
    }
}

TEST(PathWithDelimiterTest, AddsOneTrailingSeparatorToNonEmptyText)
{
    const struct {
        QString in, out;
    } cases[] = {
        {"", ""}, {"/", "/"}, {"a", "a/"}, {"a/", "a/"}, {"/home/x", "/home/x/"}, {"a\\", "a\\/"}, {"a//", "a//"},
    };
    for (const auto& c : cases) EXPECT_EQ(PathWithDelimiter(c.in), c.out) << c.in.toStdString();
}

TEST_F(AppDataTest, ForceDirsCreatesMissingParentsWithOrWithoutTrailingSeparator)
{
    for (const QString& path : {Path("a/b/c"), Path("d/e/f/")}) {
        EXPECT_TRUE(ForceDirs(path)) << path.toStdString();
        EXPECT_TRUE(QFileInfo(path).isDir()) << path.toStdString();
        // A second call on a folder that now exists has to succeed as well.
        EXPECT_TRUE(ForceDirs(path)) << "existing folder: " << path.toStdString();
    }
}

TEST_F(AppDataTest, ForceDirsAcceptsLinkToFolderAndRoot)
{
    ASSERT_TRUE(QDir().mkpath(Path("real/inner")));
    ASSERT_TRUE(QFile::link(Path("real"), Path("link")));
    EXPECT_TRUE(ForceDirs(Path("link/")));
    // The link has to count as an existing folder, so the new folder appears inside its target.
    EXPECT_TRUE(ForceDirs(Path("link/inner/new")));
    EXPECT_TRUE(QFileInfo(Path("real/inner/new")).isDir());
    EXPECT_TRUE(ForceDirs("/"));
}

TEST_F(AppDataTest, ForceDirsFailsQuietlyWhenAFileIsInTheWay)
{
    settings_test::WriteBytes(Path("file"), "x");
    EXPECT_FALSE(ForceDirs(Path("file")));
    // Failure is a false return, not an exception, and the file is left untouched.
    EXPECT_FALSE(ForceDirs(Path("file/sub/deeper/")));
    EXPECT_TRUE(QFileInfo(Path("file")).isFile());
}

TEST_F(AppDataTest, EmptyPathRaisesTheDataFolderError)
{
    // Built before the working folder changes, since the message contains AppDataPath().
    const std::string expected = ("Nem tudom a " + AppDataPath() + "-t létrehozni").toStdString();
    ScopedCwd cwd(tmp.path());
    // The empty path itself, and a relative path whose climb finds no existing ancestor: the
    // text names the data folder in both cases.
    for (const QString& path : {QString(), QStringLiteral("nowhere/deeper/")}) {
        try {
            ForceDirs(path);
            ADD_FAILURE() << "no error for '" << path.toStdString() << "'";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), expected);
        }
    }
    // Failing calls must not leave anything partly created.
    EXPECT_TRUE(Entries(tmp.path()).isEmpty());

    // A relative path below an existing folder is created in the current folder.
    ASSERT_TRUE(QDir().mkdir(Path("here")));
    EXPECT_TRUE(ForceDirs("here/new/"));
    EXPECT_TRUE(QFileInfo(Path("here/new")).isDir());
}

TEST_F(AppDataTest, AppDataFolderCreatesTheFolderAndReturnsItsPath)
{
    EXPECT_EQ(AppDataFolder(), tmp.path() + "/config/Varnok/");
    EXPECT_TRUE(QFileInfo(tmp.path() + "/config/Varnok").isDir());

    // When the folder cannot be made the path is still returned.
    settings_test::WriteBytes(Path("blocked"), "");
    // A plain file used as the configuration home makes creating the folder impossible.
    settings_test::ScopedEnv blocked("XDG_CONFIG_HOME", Path("blocked"));
    EXPECT_EQ(AppDataFolder(), Path("blocked") + "/Varnok/");
    EXPECT_TRUE(QFileInfo(Path("blocked")).isFile());
}

}  // namespace
