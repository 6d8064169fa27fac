#include "settings/Favourites.h"
#include "settings/TextEncoding.h"

#include "TestFiles.h"

#include <QFileInfo>

#include <stdexcept>

using settings_test::ReadBytes;
using settings_test::TempFolderTest;
using settings_test::WriteBytes;

namespace {

class FavouritesTest : public TempFolderTest {
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(dataDir)); }
    QString dataDir = Folder("data");
    QString file = FavouritesFilePath(dataDir);
};

TEST(FavouriteLinesTest, LineEndsNulAndTrailingText)
{
    const struct {
        QString text;
        QStringList items;
    } cases[] = {
        {"", {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {QString("a\nb") + QChar(0) + "c\nd", {"a", "b"}},
        {QString(QChar(0)) + "a", {}},
        {"/x/ /y/ \t", {"/x/ /y/ \t"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitFavouriteLines(c.text), c.items) << c.text.toStdString();
}

TEST_F(FavouritesTest, FileIsReadAndWrittenBackInItsEncoding)
{
    const QStringList items = {"/home/user/Könyvek", "", "/ő/ű/", "/dup", "/DUP", "/dup"};
    const QString text = items.join("\r\n") + "\r\n";
    const TextEncoding encodings[] = {TextEncoding::Utf8, TextEncoding::Utf8Bom, TextEncoding::Utf16LE,
                                      TextEncoding::Utf16BE, TextEncoding::Windows1250};
    for (const TextEncoding enc : encodings) {
        WriteBytes(file, EncodeText(text, enc));
        FavouritesStore store;
        store.Load(file);
        EXPECT_EQ(store.items, items) << int(enc);
        EXPECT_EQ(store.Encoding(), enc);
        ASSERT_TRUE(store.Add("/new"));
        store.Save(file);
        EXPECT_EQ(ReadBytes(file), EncodeText(text + "/new\r\n", enc)) << int(enc);
    }
}

TEST_F(FavouritesTest, EveryItemIsWrittenWithCrLf)
{
    WriteBytes(file, "/a\n/b\r/c");
    FavouritesStore store;
    store.Load(file);
    EXPECT_EQ(store.items, (QStringList{"/a", "/b", "/c"}));
    EXPECT_TRUE(store.Add("/d"));
    store.Save(file);
    EXPECT_EQ(ReadBytes(file), "/a\r\n/b\r\n/c\r\n/d\r\n");

    store.items.clear();
    store.Save(file);
    EXPECT_EQ(ReadBytes(file), "");
}

TEST_F(FavouritesTest, Utf16TextEndsAtNul)
{
    WriteBytes(file, EncodeText(QString("/a\r\n/b") + QChar(0) + "/c\r\n", TextEncoding::Utf16LE));
    FavouritesStore store;
    store.Load(file);
    EXPECT_EQ(store.items, (QStringList{"/a", "/b"}));

    // In an 8-bit file the bytes after a NUL do not decide the encoding.
    WriteBytes(file, QByteArray("/K\xC3\xB6nyv\r\n/b\0\xF5\xFF", 14));
    store.Load(file);
    EXPECT_EQ(store.items, (QStringList{"/Könyv", "/b"}));
    EXPECT_EQ(store.Encoding(), TextEncoding::Utf8);
}

TEST_F(FavouritesTest, MissingFileGivesEmptyListAndNewFileIsPlainUtf8)
{
    FavouritesStore store;
    store.items = {"stale"};
    store.Load(file);
    EXPECT_TRUE(store.items.isEmpty());
    EXPECT_TRUE(store.WasLoaded());
    store.Add("/K\u00F6nyvek/\u65E5");
    store.Save(file);
    EXPECT_EQ(ReadBytes(file), "/K\xC3\xB6nyvek/\xE6\x97\xA5\r\n");
    EXPECT_EQ(Entries(dataDir), QStringList{"directory.txt"}) << "no temporary file is left behind";
}

TEST_F(FavouritesTest, ItemTheCodePageCannotHoldSwitchesTheFileToUtf8)
{
    WriteBytes(file, "/K\xF6nyvek\r\n");
    FavouritesStore store;
    store.Load(file);
    ASSERT_EQ(store.Encoding(), TextEncoding::Windows1250);
    store.Add("/\u65E5\u672C");
    store.Save(file);
    FavouritesStore again;
    again.Load(file);
    EXPECT_EQ(again.items, (QStringList{"/Könyvek", "/\u65E5\u672C"}));
    EXPECT_EQ(again.Encoding(), TextEncoding::Utf8);
}

TEST_F(FavouritesTest, AddMatchesWholeTextIgnoringCase)
{
    FavouritesStore store;
    store.items = {"/Home/Books", "/x/"};
    const struct {
        QString text;
        bool appended;
    } steps[] = {
        {"/home/books", false},  // only letter case differs
        {"/HOME/BOOKS", false},
        {"/Home/Books/", true},  // trailing separator makes another text
        {"/x", true},
        {"/home", true},  // a prefix is no match
        {"/Á/", true},
        {"/á/", false},  // case folding beyond ASCII
        {"", true},      // empty text adds one empty item...
        {"", false},     // ...once
        // A folder name with a line break or NUL would come back from the file as other items.
        {"/new\nline", false},
        {"/carriage\rreturn", false},
        {QStringLiteral("/nul") + QChar(0) + QStringLiteral("byte"), false},
    };
    QStringList expected = store.items;
    for (const auto& s : steps) {
        EXPECT_EQ(store.Add(s.text), s.appended) << s.text.toStdString();
        if (s.appended) expected.append(s.text);
    }
    EXPECT_EQ(store.items, expected);
}

TEST_F(FavouritesTest, StoredListSurvivesARunThatNeverLoadedIt)
{
    const QByteArray stored = "\xEF\xBB\xBF/one\r\n/two\r\n";
    WriteBytes(file, stored);

    FavouritesStore untouched;
    untouched.Save(file);
    EXPECT_EQ(ReadBytes(file), stored);

    // Items added in such a run join what the file holds, in its encoding.
    FavouritesStore added;
    EXPECT_TRUE(added.Add("/TWO"));
    EXPECT_TRUE(added.Add("/three"));
    added.Save(file);
    EXPECT_EQ(ReadBytes(file), "\xEF\xBB\xBF/one\r\n/two\r\n/three\r\n");

    // Without a stored file the added items make a new one.
    QFile::remove(file);
    added.Save(file);
    EXPECT_EQ(ReadBytes(file), "/TWO\r\n/three\r\n");
}

TEST_F(FavouritesTest, PathWithoutFolderReadsAndWritesNothing)
{
    settings_test::ScopedCwd cwd(tmp.path());
    WriteBytes(Path("directory.txt"), "/cwd\r\n");
    FavouritesStore store;
    store.Load("directory.txt");
    EXPECT_FALSE(store.WasLoaded());
    EXPECT_TRUE(store.items.isEmpty());
    store.Add("/new");
    store.Save("directory.txt");
    store.Save(FavouritesFilePath(""));
    EXPECT_EQ(ReadBytes(Path("directory.txt")), "/cwd\r\n");
    EXPECT_EQ(FavouritesFilePath(""), "");
}

TEST_F(FavouritesTest, UnreadableFileRaisesNamingItAndIsNotReplaced)
{
    // /proc/self/mem opens but cannot be read from its start: an existing file we cannot read.
    const QString unreadable = Path("directory.txt");
    ASSERT_TRUE(QFile::link("/proc/self/mem", unreadable));
    FavouritesStore store;
    try {
        store.Load(unreadable);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(unreadable)) << e.what();
    }
    EXPECT_FALSE(store.WasLoaded());
    store.Save(unreadable);  // nothing loaded, nothing changed: nothing to do
    store.Add("/x");
    EXPECT_THROW(store.Save(unreadable), std::runtime_error);
    EXPECT_EQ(QFileInfo(unreadable).symLinkTarget(), "/proc/self/mem");
}

TEST_F(FavouritesTest, FullDiskKeepsTheOldFile)
{
    QByteArray before;
    for (int i = 0; i < 2000; ++i) before += "/home/user/books/shelf " + QByteArray::number(i) + "\r\n";
    WriteBytes(file, before);
    FavouritesStore store;
    store.Load(file);
    store.Add("/one more");
    {
        settings_test::ScopedFileSizeLimit full(4096);
        EXPECT_THROW(store.Save(file), std::runtime_error);
    }
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_EQ(Entries(dataDir), QStringList{"directory.txt"});
}

TEST_F(FavouritesTest, UnwritablePlaceRaisesNamingTheFile)
{
    // A missing folder, and a folder standing where the file should be (read as no file).
    ASSERT_TRUE(QDir().mkpath(Folder("blocked/directory.txt")));
    for (const QString& path : {Folder("missing") + "directory.txt", Folder("blocked") + "directory.txt"}) {
        FavouritesStore store;
        store.Load(path);
        EXPECT_TRUE(store.items.isEmpty());
        store.Add("/x");
        try {
            store.Save(path);
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(path)) << e.what();
        }
    }
    EXPECT_TRUE(QFileInfo(Folder("blocked/directory.txt")).isDir());
    EXPECT_FALSE(QFileInfo::exists(Folder("missing")));
}

TEST_F(FavouritesTest, ChoosableFolderIsAnExistingFolderOrLinkToOne)
{
    ASSERT_TRUE(QDir().mkpath(Folder("books")));
    WriteBytes(Path("file"), "");
    ASSERT_TRUE(QFile::link(Path("books"), Path("link")));
    ASSERT_TRUE(QFile::link(Path("gone"), Path("dangling")));
    const struct {
        QString item;
        bool choosable;
    } cases[] = {
        {Path("books"), true}, {Folder("books"), true},   {Path("link"), true}, {Path("file"), false},
        {Path("gone"), false}, {Path("dangling"), false}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ChoosableFolder(c.item), c.choosable) << c.item.toStdString();
}

}  // namespace

namespace {

// Files the program did not write, in the encodings a user's tools produce. Reading one and
// closing again never touches it. A file that is plain text takes an added item and reads back
// with it; one that holds more than plain text is kept as it is, and the added item is refused
// with an error rather than written over it.
TEST_F(FavouritesTest, FilesAreKeptByteForByteUnlessTheListChanges)
{
    const QByteArray le("\xFF\xFE", 2);
    const struct {
        const char* name;
        QByteArray content;
        QStringList items;
        bool plainText;
    } cases[] = {
        {"UTF-16 LE without BOM", QByteArray("/\0a\0\r\0\n\0/\0b\0\r\0\n\0", 16), {"/"}, false},
        {"NUL in 8-bit text", QByteArray("/a\r\n\0/b\r\n", 9), {"/a"}, false},
        {"UTF-16 with BOM and NUL",
         EncodeText(QString("/a\r\n") + QChar(0) + "/b\r\n", TextEncoding::Utf16LE),
         {"/a"},
         false},
        {"UTF-16 odd length", le + QByteArray("/\0a", 3), {QString("/") + QChar(0xFFFD)}, false},
        {"UTF-8 BOM, bytes of no encoding", "\xEF\xBB\xBF/a\xFF\r\n", {QString("/a") + QChar(0xFFFD)}, false},
        {"LF only, no final line end", "/a\n/b", {"/a", "/b"}, true},
        {"Windows-1250", "/k\xF5nyv\r\n", {QString::fromUtf8("/kőnyv")}, true},
        {"UTF-16 BE", EncodeText("/a\r/b\n", TextEncoding::Utf16BE), {"/a", "/b"}, true},
        // A lone surrogate is kept as the code unit it is, so it is written back as it was.
        {"UTF-16 unpaired surrogate", le + QByteArray("/\0\x00\xD8\r\0\n\0", 8), {QString("/") + QChar(0xD800)}, true},
        {"empty", "", {}, true},
    };
    for (const auto& c : cases) {
        WriteBytes(file, c.content);
        FavouritesStore store;
        store.Load(file);
        EXPECT_EQ(store.items, c.items) << c.name;
        EXPECT_EQ(store.KeepsFile(), !c.plainText) << c.name;
        EXPECT_TRUE(store.ReadProblem().isEmpty()) << c.name;
        store.Save(file);
        EXPECT_EQ(ReadBytes(file), c.content) << c.name;

        ASSERT_TRUE(store.Add("/added")) << c.name;
        if (!c.plainText) {
            EXPECT_THROW(store.Save(file), std::runtime_error) << c.name;
            EXPECT_EQ(ReadBytes(file), c.content) << c.name;
            continue;
        }
        store.Save(file);
        FavouritesStore again;
        again.Load(file);
        EXPECT_EQ(again.items, c.items + QStringList{"/added"}) << c.name;
        EXPECT_EQ(again.Encoding(), store.Encoding()) << c.name;
    }
}

}  // namespace
