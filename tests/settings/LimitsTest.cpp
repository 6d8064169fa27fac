// The size limits of the per-user files: a file or a line past them is taken in part, said in the
// words of a file that cannot be read, and never ends the program or loses the file.

#include "settings/Favourites.h"
#include "settings/LanguageFile.h"
#include "settings/SettingsFile.h"
#include "settings/TextEncoding.h"
#include "settings/TextFile.h"

#include "TestFiles.h"

#include <functional>
#include <stdexcept>

using settings_test::ReadBytes;
using settings_test::ScopedTextLimits;
using settings_test::TempFolderTest;
using settings_test::WriteBytes;

namespace {

class LimitsTest : public TempFolderTest {
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(dataDir)); }
    QString dataDir = Folder("data");
};

QByteArray Utf16(const QString& text, TextEncoding encoding)
{
    return EncodeText(text, encoding);
}

TEST_F(LimitsTest, FileOverTheLimitIsCutAfterItsLastWholeLine)
{
    ScopedTextLimits limits({16, 1000});
    const struct {
        const char* name;
        QByteArray content;
        QByteArray read;
        bool whole;
    } cases[] = {
        {"at the limit", "0123456789abcde\n", "0123456789abcde\n", true},
        {"LF", "first\nsecond line that is cut", "first\n", false},
        {"CR LF", "first\r\nsecond\r\nthird", "first\r\nsecond\r\n", false},
        {"lone CR", "a\rb\rcdefghijklmnopq", "a\rb\r", false},
        // A CR LF cut in two keeps its CR: the line is whole, the LF past the limit is not read.
        {"CR at the limit", "fifteen chars..\r\nnext", "fifteen chars..\r", false},
        {"no line end", "one line far longer than the limit", "", false},
        {"UTF-8 letters", "\xC3\xA1\xC3\xA1\n\xC3\xA1\xC3\xA1\xC3\xA1\xC3\xA1\xC3\xA1\xC3\xA1", "\xC3\xA1\xC3\xA1\n",
         false},
        {"UTF-16 LE", Utf16("ab\ncdefghij", TextEncoding::Utf16LE), Utf16("ab\n", TextEncoding::Utf16LE), false},
        {"UTF-16 BE", Utf16("ab\rcdefghij", TextEncoding::Utf16BE), Utf16("ab\r", TextEncoding::Utf16BE), false},
        // U+0A0A holds a byte like an LF in both halves, and U+0D00 like a CR; neither ends a line.
        {"UTF-16 units like line ends", Utf16(QString::fromUtf16(u"a\u0A0A\u0D00b\u0A0Acdefgh"), TextEncoding::Utf16LE),
         QByteArray("\xFF\xFE", 2), false},
    };
    for (const auto& c : cases) {
        WriteBytes(Path("file"), c.content);
        const LimitedText read = ReadLimitedTextFile(Path("file"));
        EXPECT_EQ(read.bytes, c.read) << c.name;
        EXPECT_EQ(read.whole, c.whole) << c.name;
    }
}

TEST_F(LimitsTest, EndlessFileIsReadOnlyUpToTheLimit)
{
    // /dev/zero never ends: reading it whole would never return.
    const LimitedText read = ReadLimitedTextFile("/dev/zero");
    EXPECT_FALSE(read.whole);
    EXPECT_TRUE(read.bytes.isEmpty());
    EXPECT_THROW(ReadLimitedTextFile(Path("missing")), std::runtime_error);
}

TEST_F(LimitsTest, HugeCaptionInTheLanguageFileIsPassedOverAndTheRestIsUsed)
{
    // The real limits: a caption of 3 MB, as a broken tool might write one.
    const QString path = Path("eng.lng");
    WriteBytes(path,
               "[TForm1]\r\nRzGroupBox1.Caption=Output folder\r\nCaption=" + QByteArray(3 << 20, 'x') +
                   "\r\n[TSplash]\r\nCaption=Loading\r\n");
    const LanguageSetup setup = SetUpLanguage(path);
    EXPECT_TRUE(setup.isEnglish);
    EXPECT_TRUE(setup.error.startsWith("Cannot read " + path + ": ")) << setup.error.toStdString();
    EXPECT_TRUE(setup.error.contains("larger than 1048576 bytes")) << setup.error.toStdString();
    ASSERT_EQ(setup.changes.size(), CaptionKeys().size());
    for (const CaptionChange& change : setup.changes) {
        if (change.componentPath == "RzGroupBox1") {
            EXPECT_EQ(change.caption, "Output folder");
        }
        // The huge line and everything after it are past the limit: the keys are missing.
        if (change.componentPath.isEmpty()) {
            EXPECT_EQ(change.caption, "") << change.section.toStdString();
        }
    }

    // A long line inside a small file: that line alone is passed over.
    ScopedTextLimits limits({4096, 64});
    WriteBytes(path,
               "[TForm1]\nCaption=" + QByteArray(100, 'x') +
                   "\nRzGroupBox1.Caption=Output folder\n"
                   "\n\n" +
                   QByteArray(65, ';') + "\n" + QByteArray(65, ';') + "\n" + QByteArray(65, ';') + "\n" +
                   QByteArray(65, ';') + "\n");
    const LanguageSetup small = SetUpLanguage(path);
    EXPECT_EQ(small.error,
              "Cannot read " + path + ": lines 2, 6, 7 and 2 more longer than 64 characters are passed over");
    EXPECT_EQ(small.changes.front().caption, "");
    QString groupBox;
    for (const CaptionChange& change : small.changes)
        if (change.componentPath == "RzGroupBox1") groupBox = change.caption;
    EXPECT_EQ(groupBox, "Output folder");
}

TEST_F(LimitsTest, SettingsFilePastTheLimitIsReadInPartAndKept)
{
    ScopedTextLimits limits({256, 64});
    const QString ini = dataDir + "varnok.ini";

    // Over the size limit: the folder in the first part is found; the file is not replaced.
    const QByteArray big = "[kimeneti_mappa]\r\nDirectory=/books/\r\n[other]\r\nx=" + QByteArray(400, 'y') + "\r\n";
    WriteBytes(ini, big);
    QString problem;
    EXPECT_EQ(LoadSettings(dataDir, &problem), "/books/");
    EXPECT_EQ(problem, "Cannot read " + ini + ": the file is larger than 256 bytes; only its first 256 bytes are used");
    EXPECT_THROW(SaveSettings(dataDir, "/books/"), std::runtime_error);
    EXPECT_EQ(ReadBytes(ini), big);

    // A folder line past the line limit is no entry. Storing a folder adds one and keeps the
    // long line as it stands; the next start finds the new one.
    const QByteArray longLine = "Directory=/" + QByteArray(80, 'z') + "/";
    WriteBytes(ini, "[kimeneti_mappa]\r\n" + longLine + "\r\n");
    EXPECT_EQ(LoadSettings(dataDir, &problem), "");
    EXPECT_EQ(problem, "Cannot read " + ini + ": line 2 longer than 64 characters is passed over");
    SaveSettings(dataDir, "/new/");
    EXPECT_EQ(ReadBytes(ini), "[kimeneti_mappa]\r\n" + longLine + "\r\nDirectory=/new/\r\n");
    EXPECT_EQ(LoadSettings(dataDir, &problem), "/new/");
    EXPECT_EQ(problem, "Cannot read " + ini + ": line 2 longer than 64 characters is passed over");

    // A folder line laid out with blanks: where they would take the new folder past the line
    // limit, the line loses them, and the folder reads back.
    const QByteArray padded = "[kimeneti_mappa]\r\nDirectory = " + QByteArray(40, '\t') + "/a/\r\n;after\r\n";
    WriteBytes(ini, padded);
    EXPECT_EQ(LoadSettings(dataDir, &problem), "/a/");
    SaveSettings(dataDir, "/" + QString(16, 'p') + "/");
    EXPECT_EQ(ReadBytes(ini), "[kimeneti_mappa]\r\nDirectory=/" + QByteArray(16, 'p') + "/\r\n;after\r\n");
    EXPECT_EQ(LoadSettings(dataDir, &problem), "/" + QString(16, 'p') + "/");
    EXPECT_EQ(problem, "");

    // What the next start could not read back is not written.
    const QByteArray before = ReadBytes(ini);
    EXPECT_THROW(SaveSettings(dataDir, "/" + QString(60, 'w') + "/"), std::runtime_error);
    EXPECT_EQ(ReadBytes(ini), before);
    WriteBytes(ini,
               "[kimeneti_mappa]\r\nDirectory=/a/\r\n;" + QByteArray(60, 'c') + "\r\n;" + QByteArray(60, 'c') +
                   "\r\n;" + QByteArray(60, 'c') + "\r\n");
    const QByteArray nearlyFull = ReadBytes(ini);
    EXPECT_THROW(SaveSettings(dataDir, "/" + QString(50, 'w') + "/"), std::runtime_error);
    EXPECT_EQ(ReadBytes(ini), nearlyFull);
}

// Both values of the file, the output folder and the details pane, are written under the same
// rules: a file that could not be written back whole, or read back whole afterwards, is kept byte
// for byte and the write fails.
TEST_F(LimitsTest, EitherValueKeepsAFileThatCannotBeWrittenBackWhole)
{
    ScopedTextLimits limits({256, 64});
    const QString ini = dataDir + "varnok.ini";
    const struct {
        const char* name;
        QByteArray content;
        bool readWhole;
    } files[] = {
        {"past the size limit", "[kimeneti_mappa]\r\nDirectory=/books/\r\n;" + QByteArray(300, 'y') + "\r\n", false},
        {"a NUL in a comment", QByteArray("[kimeneti_mappa]\r\nDirectory=/books/\r\n;a\0b\r\n", 43), true},
        // 240 bytes, which either write takes past 256.
        {"growing past the size limit",
         "[kimeneti_mappa]\r\nDirectory=/books/\r\n;" + QByteArray(58, 'c') + "\r\n;" + QByteArray(58, 'c') + "\r\n;" +
             QByteArray(58, 'c') + "\r\n;" + QByteArray(17, 'c') + "\r\n",
         true},
    };
    const struct {
        const char* name;
        std::function<void()> write;
    } writers[] = {
        {"output folder", [&] { SaveSettings(dataDir, "/" + QString(30, 'w') + "/"); }},
        {"details pane", [&] { SaveDetailsPaneShown(dataDir, false); }},
    };
    for (const auto& file : files) {
        for (const auto& writer : writers) {
            SCOPED_TRACE(std::string(file.name) + ", " + writer.name);
            WriteBytes(ini, file.content);
            EXPECT_THROW(writer.write(), std::runtime_error);
            EXPECT_EQ(ReadBytes(ini), file.content);
        }
        // What the file says is still read.
        QString problem;
        EXPECT_EQ(LoadSettings(dataDir, &problem), "/books/");
        EXPECT_EQ(problem.isEmpty(), file.readWhole) << problem.toStdString();
        EXPECT_TRUE(LoadDetailsPaneShown(dataDir));
    }

    // The pane's value in the part that is read counts.
    const QByteArray big = "[konyv_reszletek]\r\nVisible=0\r\n;" + QByteArray(300, 'y') + "\r\n";
    WriteBytes(ini, big);
    EXPECT_FALSE(LoadDetailsPaneShown(dataDir));
    EXPECT_THROW(SaveDetailsPaneShown(dataDir, true), std::runtime_error);
    EXPECT_EQ(ReadBytes(ini), big);
}

TEST_F(LimitsTest, FavouritesPastTheLimitGiveWhatWasReadAndKeepTheFile)
{
    ScopedTextLimits limits({64, 16});
    const QString file = FavouritesFilePath(dataDir);
    const QByteArray content = "/a\r\n/" + QByteArray(20, 'l') + "\r\n/b\r\n/" + QByteArray(60, 'c') + "\r\n/after\r\n";
    WriteBytes(file, content);

    FavouritesStore store;
    store.Load(file);
    EXPECT_EQ(store.items, (QStringList{"/a", "/b"}));
    EXPECT_EQ(store.ReadProblem(),
              "Cannot read " + file +
                  ": the file is larger than 64 bytes; only its first 64 "
                  "bytes are used; line 2 longer than 16 characters is passed over");
    EXPECT_TRUE(store.KeepsFile());
    store.Save(file);  // nothing changed
    EXPECT_EQ(ReadBytes(file), content);
    EXPECT_TRUE(store.Add("/c"));
    EXPECT_THROW(store.Save(file), std::runtime_error);
    EXPECT_EQ(ReadBytes(file), content);
}

}  // namespace
