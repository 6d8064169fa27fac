/*
 * Checks the settings file functions against real files in a temporary data folder: each test
 * writes raw bytes into the settings file, calls a load or save function, then compares what it
 * returns or the exact bytes left on disk. Reading must find the key in its section whatever the
 * case, spacing, line ends or encoding. Saving must change only the stored value in place, add a
 * missing section or key in the file's own style, keep the file's encoding, and leave the old file
 * and no stray temporary file behind when it fails or refuses a value.
 */
#include "settings/SettingsFile.h"

#include "settings/TextEncoding.h"

#include "TestFiles.h"

#include <QFileInfo>

#include <stdexcept>
#include <sys/stat.h>

using settings_test::ReadBytes;
using settings_test::TempFolderTest;
using settings_test::WriteBytes;

namespace {

// dataDir must be declared before ini, because ini is built from it. Folder adds the trailing
// slash, so the file name can be appended directly. SetUp creates the folder because Folder only
// builds the path.
class SettingsFileTest : public TempFolderTest {
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(dataDir)); }
    QString dataDir = Folder("data");
    QString ini = dataDir + "varnok.ini";
};

TEST_F(SettingsFileTest, MissingFileSectionOrKeyGivesEmptyFolder)
{
    // A data folder with no settings file at all reads as no output folder.
    EXPECT_EQ(LoadSettings(dataDir), "");
    // None of these holds a usable key: an empty file, the key in another section, near-miss key
    // names, the key before any section, and a commented-out key followed by a real one in a later
    // section.
    const QByteArray files[] = {
        "",
        "[other]\r\nDirectory=/wrong/\r\n",
        "[kimeneti_mappa]\r\nDirectoryX=/wrong/\r\nDir=/wrong/\r\n",
        "Directory=/before/any/section/\r\n[kimeneti_mappa]\r\n",
        "[kimeneti_mappa]\r\n;Directory=/commented/\r\n[next]\r\nDirectory=/wrong/\r\n",
    };
    for (const QByteArray& content : files) {
        WriteBytes(ini, content);
        EXPECT_EQ(LoadSettings(dataDir), "") << content.toStdString();
    }
}

TEST_F(SettingsFileTest, ReadingFindsTheKeyWhateverTheSpacingAndCase)
{
    // Case, surrounding blanks and tabs, and lone-CR line ends do not matter. One pair of double
    // quotes is stripped. The value runs from the first '=' and the first matching key wins, so
    // "a=b" is read rather than "/second/". Bytes that are not valid UTF-8 are read as the code
    // page.
    const struct {
        QByteArray content;
        QString expected;
    } cases[] = {
        {"[kimeneti_mappa]\r\nDirectory=/a/b/\r\n", "/a/b/"},
        {"[KIMENETI_MAPPA]\r\ndirectory=/a/b\r\n", "/a/b"},
        {"  [ kimeneti_mappa ]  \n\t Directory \t=   /a b/c  \n", "/a b/c"},
        {"[x]\rk=v\r[kimeneti_mappa]\rDirectory=/cr/only\r", "/cr/only"},
        {"[kimeneti_mappa]\nDirectory=\"/quoted/\"\n", "/quoted/"},
        {"[kimeneti_mappa]\nDirectory=\n", ""},
        {"[kimeneti_mappa]\nDirectory=a=b\nDirectory=/second/\n", "a=b"},
        {"\xEF\xBB\xBF[kimeneti_mappa]\r\nDirectory=/K\xC3\xB6nyvek/\r\n", QStringLiteral("/Könyvek/")},
        // Not UTF-8: the Windows-1250 text of an older installation.
        {"[kimeneti_mappa]\r\nDirectory=/K\xF6nyvek/\xF5\xFB/\r\n", QStringLiteral("/Könyvek/őű/")},
    };
    for (const auto& c : cases) {
        WriteBytes(ini, c.content);
        EXPECT_EQ(LoadSettings(dataDir), c.expected) << c.content.toStdString();
    }
}

TEST_F(SettingsFileTest, NewFileHoldsTheOneSectionWithCrLf)
{
    // A new file holds only the one section, with CRLF line ends, even when the value is empty.
    SaveSettings(dataDir, "/home/user/Books/");
    EXPECT_EQ(ReadBytes(ini), "[kimeneti_mappa]\r\nDirectory=/home/user/Books/\r\n");
    SaveSettings(dataDir, "");
    EXPECT_EQ(ReadBytes(ini), "[kimeneti_mappa]\r\nDirectory=\r\n");
    // Entries also lists hidden files, so a leftover temporary file would show up here.
    EXPECT_EQ(Entries(dataDir), QStringList{"varnok.ini"}) << "no temporary file is left behind";
}

TEST_F(SettingsFileTest, PathsSurviveAWriteAndARead)
{
    // The reader trims blanks and strips quotes, so the writer must store these values in a form
    // that reads back unchanged, including blanks at both ends, quotes, a lone quote, semicolons,
    // brackets and an extra '='.
    const QString paths[] = {
        "/home/user/Könyvek/",
        "/path with  spaces/and more",
        "C:\\Users\\me\\Books\\",
        "/ő/ű/Ő/Ű/",
        "/日本語/😀/",
        " leading and trailing ",
        "\"/in quotes/\"",
        "'single'",
        "\"",
        "/semi;colon/[brackets]/a=b/^caret",
        "",
    };
    for (const QString& path : paths) {
        SaveSettings(dataDir, path);
        EXPECT_EQ(LoadSettings(dataDir), path) << path.toStdString();
    }
}

TEST_F(SettingsFileTest, OnlyTheOneValueChangesByteForByte)
{
    // Besides the value, this file has a comment line, a key of the same name in another section,
    // padding around the key and its value, mixed line ends and no final newline. None of these
    // may change.
    const QByteArray before = "; settings kept by hand\r\n"
                              "[General]\r\n"
                              "  Size = 10 ;not a comment here\r\n"
                              "Directory=/not/this/one\r\n"
                              "\r\n"
                              "[ Kimeneti_Mappa ]\r\n"
                              "other =  x\r\n"
                              "  DIRECTORY   =   /old/folder/   \r\n"
                              "\tafter=1\r\n"
                              "\r\n"
                              "[Last]\n"
                              "mixed=line ends\r"
                              "no final newline=true";
    QByteArray expected = before;
    // The ASCII file counts as UTF-8, so the new value is written in UTF-8 and the padding after
    // the old value stays.
    expected.replace("/old/folder/", "/new folder/\xC5\x91/");

    WriteBytes(ini, before);
    SaveSettings(dataDir, "/new folder/ő/");
    EXPECT_EQ(ReadBytes(ini), expected);
    EXPECT_EQ(LoadSettings(dataDir), "/new folder/ő/");
}

TEST_F(SettingsFileTest, MissingSectionOrKeyIsAdded)
{
    // A missing section is added at the end, and a newline is added first when the last line has
    // none. A missing key goes after the section's last non-empty line, before any empty lines
    // that follow it. A file with no line ends at all gets CRLF.
    const struct {
        QByteArray before, after;
    } cases[] = {
        {"[other]\r\na=1", "[other]\r\na=1\r\n[kimeneti_mappa]\r\nDirectory=/x/\r\n"},
        {"[other]\na=1\n", "[other]\na=1\n[kimeneti_mappa]\nDirectory=/x/\n"},
        {"[kimeneti_mappa]\r\nkeep=1\r\n\r\n[other]\r\nDirectory=/no/\r\n",
         "[kimeneti_mappa]\r\nkeep=1\r\nDirectory=/x/\r\n\r\n[other]\r\nDirectory=/no/\r\n"},
        {"[kimeneti_mappa]", "[kimeneti_mappa]\r\nDirectory=/x/\r\n"},
        // Lone CRs, then an empty line ending in LF: it stays an empty line of its own.
        {"[kimeneti_mappa]\rkeep=1\n\n", "[kimeneti_mappa]\rkeep=1\nDirectory=/x/\r\n\n"},
        {"[kimeneti_mappa]\rkeep=1\r\r", "[kimeneti_mappa]\rkeep=1\rDirectory=/x/\r\r"},
    };
    for (const auto& c : cases) {
        WriteBytes(ini, c.before);
        SaveSettings(dataDir, "/x/");
        EXPECT_EQ(ReadBytes(ini), c.after) << c.before.toStdString();
    }
}

// The code-page file decodes as Windows-1250, and a value that the code page can hold is written
// back in the same encoding.
TEST_F(SettingsFileTest, EncodingOfTheFileIsKept)
{
    // Windows-1250 bytes stay Windows-1250, other lines untouched.
    const QByteArray cp1250 =
        "; \xC1rv\xEDzt\xFBr\xF5 t\xFCk\xF6rf\xFAr\xF3g\xE9p\r\n[kimeneti_mappa]\r\nDirectory=/old/\r\n";
    WriteBytes(ini, cp1250);
    SaveSettings(dataDir, "/K\u00F6nyvek/\u0151/");
    QByteArray expected = cp1250;
    expected.replace("/old/", "/K\xF6nyvek/\xF5/");
    EXPECT_EQ(ReadBytes(ini), expected);
    EXPECT_EQ(LoadSettings(dataDir), "/K\u00F6nyvek/\u0151/");

    // A folder the code page cannot hold turns the file into UTF-8; every text is kept.
    SaveSettings(dataDir, "/\u65E5\u672C/");
    // Once the value does not fit the code page, the whole file is re-encoded as UTF-8, so the
    // comment line also changes its bytes while keeping its text.
    EXPECT_EQ(DecodeText(ReadBytes(ini)).encoding, TextEncoding::Utf8);
    EXPECT_TRUE(ReadBytes(ini).startsWith("; \xC3\x81rv\xC3\xADzt\xC5\xB1r\xC5\x91"));
    EXPECT_EQ(LoadSettings(dataDir), "/\u65E5\u672C/");

    // A byte-order mark stays, UTF-16 too.
    for (const TextEncoding enc : {TextEncoding::Utf8Bom, TextEncoding::Utf16LE, TextEncoding::Utf16BE}) {
        // The same text is encoded with and without the new value, so the expected bytes keep the
        // mark and the UTF-16 byte order.
        WriteBytes(ini, EncodeText("[a]\r\nb=c\r\n[kimeneti_mappa]\r\nDirectory=/old/\r\n", enc));
        SaveSettings(dataDir, "/új/");
        EXPECT_EQ(ReadBytes(ini), EncodeText("[a]\r\nb=c\r\n[kimeneti_mappa]\r\nDirectory=/új/\r\n", enc)) << int(enc);
        EXPECT_EQ(LoadSettings(dataDir), "/új/");
    }
}

TEST_F(SettingsFileTest, EmptyDataFolderReadsAndWritesNothing)
{
    // The current folder holds a valid settings file, so an empty data folder that fell back to a
    // relative path would read or overwrite it.
    settings_test::ScopedCwd cwd(tmp.path());
    WriteBytes(Path("varnok.ini"), "[kimeneti_mappa]\r\nDirectory=/from/cwd/\r\n");
    EXPECT_EQ(LoadSettings(""), "");
    SaveSettings("", "/x/");
    EXPECT_EQ(ReadBytes(Path("varnok.ini")), "[kimeneti_mappa]\r\nDirectory=/from/cwd/\r\n");
    // With no data folder there is no settings path at all, not a bare file name.
    EXPECT_EQ(SettingsFilePath(""), "");
    EXPECT_EQ(SettingsFilePath(dataDir), ini);
}

// Each save must throw an error that names the full file path, and it must neither create the
// missing folder nor remove the folder that is in the file's way.
TEST_F(SettingsFileTest, WriteFailuresNameTheFileAndKeepWhatWasThere)
{
    // Missing data folder, and a folder standing where the file should be.
    ASSERT_TRUE(QDir().mkpath(Folder("blocked/varnok.ini")));
    const QString dirs[] = {Folder("missing"), Folder("blocked")};
    for (const QString& dir : dirs) {
        try {
            SaveSettings(dir, "/x/");
            ADD_FAILURE() << "no error for " << dir.toStdString();
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(dir + "varnok.ini")) << e.what();
        }
    }
    EXPECT_FALSE(QFileInfo::exists(Folder("missing")));
    EXPECT_TRUE(QFileInfo(Folder("blocked/varnok.ini")).isDir());
    EXPECT_EQ(LoadSettings(Folder("blocked")), "");

    // A line break would add lines of its own to the file.
    WriteBytes(ini, "[kimeneti_mappa]\r\nDirectory=/old/\r\n");
    // CR, LF and NUL in a value are refused with an error before anything is written: the file
    // keeps its old bytes and no temporary file is left.
    for (const QString& bad :
         {QStringLiteral("/a\n[x]\nDirectory=/b/"), QStringLiteral("/a\r/"), QString("/a") + QChar(0)})
        EXPECT_THROW(SaveSettings(dataDir, bad), std::runtime_error);
    EXPECT_EQ(ReadBytes(ini), "[kimeneti_mappa]\r\nDirectory=/old/\r\n");
    EXPECT_EQ(Entries(dataDir), QStringList{"varnok.ini"});
}

// About two thousand lines make the file far larger than the 4096-byte limit, so writing its
// replacement must fail partway through.
TEST_F(SettingsFileTest, FullDiskKeepsTheOldFile)
{
    QByteArray before = "[kimeneti_mappa]\r\nDirectory=/old/\r\n[big]\r\n";
    for (int i = 0; i < 2000; ++i) before += "key" + QByteArray::number(i) + "=some value to make the file large\r\n";
    WriteBytes(ini, before);
    {
        settings_test::ScopedFileSizeLimit full(4096);
        // The limit only lasts inside this block, so checking the old file afterwards is not
        // limited.
        EXPECT_THROW(SaveSettings(dataDir, "/new/"), std::runtime_error);
    }
    EXPECT_EQ(ReadBytes(ini), before);
    EXPECT_EQ(Entries(dataDir), QStringList{"varnok.ini"});
}

// The link target opens but cannot be read, so the save must throw rather than replace it. The
// link itself must stay a link to the same target.
TEST_F(SettingsFileTest, UnreadableFileIsNotReplaced)
{
    // /proc/self/mem opens but cannot be read from its start: an existing file we cannot read.
    ASSERT_TRUE(QFile::link("/proc/self/mem", ini));
    EXPECT_EQ(LoadSettings(dataDir), "");
    EXPECT_THROW(SaveSettings(dataDir, "/x/"), std::runtime_error);
    EXPECT_EQ(QFileInfo(ini).symLinkTarget(), "/proc/self/mem");
}

// The save goes to the link's target while the link stays in place, rather than replacing the link
// with a plain file.
TEST_F(SettingsFileTest, LinkedFileIsWrittenThroughTheLink)
{
    ASSERT_TRUE(QDir().mkpath(Folder("elsewhere")));
    WriteBytes(Folder("elsewhere") + "real.ini", "[kimeneti_mappa]\r\nDirectory=/old/\r\n");
    ASSERT_TRUE(QFile::link(Folder("elsewhere") + "real.ini", ini));
    SaveSettings(dataDir, "/new/");
    EXPECT_TRUE(QFileInfo(ini).isSymLink());
    EXPECT_EQ(ReadBytes(Folder("elsewhere") + "real.ini"), "[kimeneti_mappa]\r\nDirectory=/new/\r\n");
}

}  // namespace

namespace {

// With no file the pane counts as shown. Hiding it appends a section of its own. Changing either
// value later rewrites only that value and leaves the other section alone.
TEST_F(SettingsFileTest, TheDetailsPaneIsRememberedInItsOwnSection)
{
    EXPECT_TRUE(LoadDetailsPaneShown(dataDir)) << "shown unless hidden";
    const QByteArray before = "; kept\r\n[kimeneti_mappa]\r\nDirectory=/books/\r\n";
    WriteBytes(ini, before);
    SaveDetailsPaneShown(dataDir, false);
    EXPECT_EQ(ReadBytes(ini), before + "[konyv_reszletek]\r\nVisible=0\r\n");
    EXPECT_FALSE(LoadDetailsPaneShown(dataDir));
    EXPECT_EQ(LoadSettings(dataDir), "/books/");

    SaveSettings(dataDir, "/other/");
    EXPECT_FALSE(LoadDetailsPaneShown(dataDir)) << "the output folder's key leaves the pane's alone";
    SaveDetailsPaneShown(dataDir, true);
    EXPECT_EQ(ReadBytes(ini), "; kept\r\n[kimeneti_mappa]\r\nDirectory=/other/\r\n[konyv_reszletek]\r\nVisible=1\r\n");
    EXPECT_TRUE(LoadDetailsPaneShown(dataDir));
}

// Widths load only when the stored list gives exactly the requested number of whole, non-negative
// and not too large values. Blanks around the commas are allowed.
TEST_F(SettingsFileTest, ColumnWidthsAreKeptInTheirOwnSectionAndOnlyWhole)
{
    EXPECT_TRUE(LoadColumnWidths(dataDir, 3).isEmpty());
    const QByteArray before = "; kept\r\n[kimeneti_mappa]\r\nDirectory=/books/\r\n";
    WriteBytes(ini, before);
    SaveColumnWidths(dataDir, {500, 360, 100});
    EXPECT_EQ(ReadBytes(ini), before + "[oszlopok]\r\nWidths=500,360,100\r\n");
    EXPECT_EQ(LoadColumnWidths(dataDir, 3), (QList<int>{500, 360, 100}));
    EXPECT_EQ(LoadSettings(dataDir), "/books/");
    // A hand-edited value that does not give every column a width is no value at all.
    for (const char* value : {"500,360", "500,360,100,80", "500,,100", "500,-3,100", "500,x,100", "500,360,9999999"}) {
        WriteBytes(ini, QByteArray("[oszlopok]\r\nWidths=") + value + "\r\n");
        EXPECT_TRUE(LoadColumnWidths(dataDir, 3).isEmpty()) << value;
    }
    WriteBytes(ini, "[oszlopok]\r\nWidths = 500, 360 ,100\r\n");
    EXPECT_EQ(LoadColumnWidths(dataDir, 3), (QList<int>{500, 360, 100}));
}

TEST_F(SettingsFileTest, AValueStoredAgainUnchangedLeavesTheFileAlone)
{
    WriteBytes(ini, "[kimeneti_mappa]\r\nDirectory=/books/\r\n[konyv_reszletek]\r\nVisible=0\r\n");
    // Replacing the file gives it a new inode.
    auto inode = [&] {
        struct stat st {};
        ::stat(QFile::encodeName(ini).constData(), &st);
        return st.st_ino;
    };
    const auto before = inode();
    // Both values match what is already stored, so neither save may touch the file.
    SaveSettings(dataDir, "/books/");
    SaveDetailsPaneShown(dataDir, false);
    EXPECT_EQ(inode(), before);
    SaveDetailsPaneShown(dataDir, true);
    EXPECT_NE(inode(), before);
}

}  // namespace
