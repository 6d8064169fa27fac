/*
 * Tests how language files are turned into interface texts. `LanguageFile::Parse` turns INI-like
 * bytes into a section/key lookup. `CaptionChanges` walks the fixed `CaptionKeys` table and gives
 * one `CaptionChange` per key, in the same order. `SetUpLanguage` loads a file by path and
 * combines the result with those changes and an error text. `LanguageFilePath` picks where the
 * file is looked for. Most tests parse content built in memory, then find a change either by its
 * index, matching `CaptionKeys`, or through the `ChangeFor` helper.
 */
#include "settings/LanguageFile.h"

#include "TestFiles.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringDecoder>

#include <stdexcept>

using settings_test::TempFolderTest;
using settings_test::WriteBytes;

namespace {

// Each row pairs file content with one section/key query and its expected `Contains` and `Value`
// results. The rule text labels any failure. For example, "Caption = a = b" splits at the first
// equals sign, and trimming leaves key "Caption" and value "a = b".
TEST(LanguageFileParseTest, IniRules)
{
    const struct {
        const char* rule;
        QByteArray content;
        QString section, key;
        bool found;
        QString value;
    } cases[] = {
        {"plain", "[TForm1]\nCaption=Hello", "TForm1", "Caption", true, "Hello"},
        {"trimmed around key and value", "[TForm1]\n  Caption \t=   Hello world  \n", "TForm1", "Caption", true,
         "Hello world"},
        {"control characters trimmed", "\x01[TForm1]\x02\n\tCaption=Hi\xc2\xa0\x1f\x7f\r\n", "TForm1", "Caption", true,
         "Hi\u00A0"},
        {"section name trimmed", "[  TForm1 ]\nCaption=Hi", "TForm1", "Caption", true, "Hi"},
        {"names without case", "[tform1]\nrzgroupbox1.CAPTION=Out", "TFORM1", "RzGroupBox1.Caption", true, "Out"},
        {"non-ASCII key without case", "[TForm1]\n\xC3\x81rv\xC3\xADz=x", "TForm1", "\u00E1RV\u00CDZ", true, "x"},
        {"comment line", "[TForm1]\n;Caption=No\n  ; Caption=No", "TForm1", "Caption", false, ""},
        {"semicolon inside a value stays", "[TForm1]\nCaption=a;b", "TForm1", "Caption", true, "a;b"},
        {"lines before any section", "Caption=No\n[TForm1]\n", "TForm1", "Caption", false, ""},
        {"last key wins", "[TForm1]\nCaption=One\ncaption=Two\n", "TForm1", "Caption", true, "Two"},
        {"last section wins", "[TForm1]\nCaption=Early\nA=1\n[TSplash]\n[tform1]\nA=2", "TForm1", "Caption", false, ""},
        {"last section's keys seen", "[TForm1]\nA=1\n[TSplash]\n[tform1]\nA=2", "TForm1", "A", true, "2"},
        {"line without equals", "[TForm1]\nCaption\n", "TForm1", "Caption", false, ""},
        {"first equals splits", "[TForm1]\nCaption = a = b", "TForm1", "Caption", true, "a = b"},
        {"empty value", "[TForm1]\nCaption=", "TForm1", "Caption", true, ""},
        {"quotes and escapes stay", "[TForm1]\nCaption=\"a\\tb\"", "TForm1", "Caption", true, "\"a\\tb\""},
        {"byte-order mark skipped", "\xEF\xBB\xBF[TForm1]\r\nCaption=Hi\r\n", "TForm1", "Caption", true, "Hi"},
        {"CR line ends", "[TForm1]\rCaption=Hi\r[TSplash]\rCaption=Wait", "TSplash", "Caption", true, "Wait"},
        {"unclosed bracket opens nothing", "[TForm1]\nA=1\n[TSplash\nA=2", "TForm1", "A", true, "2"},
        {"bracket without start opens nothing", "[TForm1]\nTSplash]=x", "TForm1", "TSplash]", true, "x"},
        {"UTF-8 text", "[TForm1]\nCaption=K\xC3\xA9sz \xE2\x9C\x93", "TForm1", "Caption", true, "K\u00E9sz \u2713"},
        {"other section", "[TSplash]\nCaption=Wait", "TForm1", "Caption", false, ""},
    };
    // Every row parses its own content, so no state carries from one case to the next. The rows
    // with `found` false also expect an empty `Value`, so a missing key and an empty value read
    // alike through `Value` and differ only in `Contains`.
    for (const auto& c : cases) {
        const LanguageFile file = LanguageFile::Parse(c.content);
        EXPECT_EQ(file.Contains(c.section, c.key), c.found) << c.rule;
        EXPECT_EQ(file.Value(c.section, c.key), c.value) << c.rule;
    }
}

// The match includes `isItems` because a component can own both a caption key and an items key.
// For example, RzRadioGroup2.RzRadioGroup1 has both, so a path alone would be ambiguous. The
// default of false selects the caption or hint entry.
const CaptionChange& ChangeFor(const QList<CaptionChange>& changes, const QString& section, const QString& path,
                               bool isItems = false)
{
    for (const CaptionChange& c : changes)
        if (c.section == section && c.componentPath == path && c.isItems == isItems) return c;
    // Throwing makes a missing entry fail the test loudly instead of handing back a reference to
    // nothing.
    throw std::logic_error("no change for " + path.toStdString());
}

// Empty content has no sections, so every key in the table counts as missing.
TEST(CaptionChangesTest, EmptyFileEmptiesEveryCaptionAndKeepsEveryItemAndTooltip)
{
    const QList<CaptionChange> changes = CaptionChanges(LanguageFile::Parse(""));
    const QList<CaptionKey>& keys = CaptionKeys();
    // One change per key, in table order; the loop below and later tests pair `changes[i]` with
    // `keys[i]` on that basis.
    ASSERT_EQ(changes.size(), keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(changes[i].section, keys[i].section);
        EXPECT_EQ(changes[i].componentPath, keys[i].componentPath);
        EXPECT_EQ(changes[i].isItems, keys[i].isItems);
        EXPECT_EQ(changes[i].isHint, keys[i].isHint);
        // A language file older than the tooltips and the later captions keeps their built-in texts,
        // or for the newest keys shows their English ones.
        const QString kept = keys[i].englishWhenMissing.isEmpty() ? keys[i].builtInCaption : keys[i].englishWhenMissing;
        // A key kept when missing shows its English text if it has one, else its built-in text.
        // For example, `RzListView1.Columns.(3).Caption` gives "Title" and
        // `RzToolbar1.RzToolButton1.Hint` keeps its built-in text. Keys not kept, such as
        // `RzGroupBox1.Caption`, become empty.
        EXPECT_EQ(changes[i].caption, keys[i].keptWhenMissing ? kept : "") << keys[i].key.toStdString();
        // An empty items list means no replacement, so the built-in items stay.
        EXPECT_TRUE(changes[i].items.isEmpty()) << keys[i].key.toStdString();
    }
}

// The hint's component path drops the ".Hint" suffix. What decides the outcome is whether the key
// is present, not whether its text is empty: "present but empty" gives "", while a missing key or
// one under the wrong section keeps the built-in tooltip.
TEST(CaptionChangesTest, TooltipKeysTakeTheFileTextWhenPresent)
{
    const struct {
        const char* rule;
        QByteArray content;
        QString tooltip;
    } cases[] = {
        {"given", "[TForm1]\nRzToolbar1.RzToolButton1.Hint=Start organizing\n", "Start organizing"},
        {"other letter case", "[TForm1]\nrztoolbar1.rztoolbutton1.hint=Go\n", "Go"},
        {"present but empty", "[TForm1]\nRzToolbar1.RzToolButton1.Hint=\n", ""},
        {"missing", "[TForm1]\nRzToolbar1.RzToolButton1.Caption=Start\n", "Rendezés indítása"},
        {"in the wrong section", "[TSplash]\nRzToolbar1.RzToolButton1.Hint=Start\n", "Rendezés indítása"},
    };
    // Each case is parsed on its own and looked up by the path without the suffix.
    for (const auto& c : cases) {
        const QList<CaptionChange> changes = CaptionChanges(LanguageFile::Parse(c.content));
        const CaptionChange& change = ChangeFor(changes, "TForm1", "RzToolbar1.RzToolButton1");
        EXPECT_TRUE(change.isHint) << c.rule;
        EXPECT_EQ(change.caption, c.tooltip) << c.rule;
    }
    // ButtonHint also ends in "Hint", so it is a hint key, and its path drops ".ButtonHint".
    const QList<CaptionChange> browseChanges = CaptionChanges(
        LanguageFile::Parse("[TForm1]\nRzGroupBox1.JvDirectoryEdit1.ButtonHint=Browse\n"));
    const CaptionChange& browse = ChangeFor(browseChanges, "TForm1", "RzGroupBox1.JvDirectoryEdit1");
    EXPECT_TRUE(browse.isHint);
    EXPECT_EQ(browse.caption, "Browse");
}

TEST(CaptionChangesTest, EachKeyReachesItsComponent)
{
    // Every TForm1 caption or hint key is written in lower case, with spaces around the equals
    // sign and the value "form:" plus the key. Any change can then be traced back to the key that
    // filled it, and case-insensitive lookup and trimming are both exercised.
    QByteArray content = "[TForm1]\n";
    for (const CaptionKey& key : CaptionKeys())
        if (key.section == "TForm1" && !key.isItems)
            content += key.key.toLower().toUtf8() + " = form:" + key.key.toUtf8() + "\n";
    // The TSplash keys are written by hand in other letter cases; no items keys appear in either
    // section.
    content += "[TSplash]\nCaption=splash title\nGROUPBOX1.LABEL1.CAPTION=splash line\n";
    const QList<CaptionChange> changes = CaptionChanges(LanguageFile::Parse(content));

    // Relies on the index alignment of changes and keys to check every TForm1 caption and hint at
    // once.
    for (qsizetype i = 0; i < CaptionKeys().size(); ++i) {
        const CaptionKey& key = CaptionKeys()[i];
        if (key.section == "TForm1" && !key.isItems) {
            EXPECT_EQ(changes[i].caption, "form:" + key.key);
        }
    }
    // The window's own "Caption" key has an empty component path.
    EXPECT_EQ(ChangeFor(changes, "TForm1", "").caption, "form:Caption");
    // Only the trailing ".Caption" is stripped from the path; the column index "(2)" stays in it.
    EXPECT_EQ(ChangeFor(changes, "TForm1", "RzListView1.Columns.(2)").caption, "form:RzListView1.Columns.(2).Caption");
    EXPECT_EQ(ChangeFor(changes, "TForm1", "RzToolbar1.RzToolButton4").caption,
              "form:RzToolbar1.RzToolButton4.Caption");
    // The same empty path in another section is a separate change, told apart by its section.
    EXPECT_EQ(ChangeFor(changes, "TSplash", "").caption, "splash title");
    EXPECT_EQ(ChangeFor(changes, "TSplash", "GroupBox1.Label1").caption, "splash line");
}

// Checks the table's shape: its first and last entries, and rules that hold for every key.
TEST(CaptionChangesTest, TableStartsWithTheWindowAndEndsWithTheSplash)
{
    const QList<CaptionKey>& keys = CaptionKeys();
    ASSERT_FALSE(keys.isEmpty());
    EXPECT_EQ(keys.front().key, "Caption");
    EXPECT_EQ(keys.front().builtInCaption, "Varnok");
    EXPECT_EQ(keys.back().section, "TSplash");
    EXPECT_EQ(keys.back().builtInCaption, "Kis türelmet betöltés folyamatban..");
    // The suffix of each key matches its kind: items keys end in ".Items.Strings", hint keys in
    // "Hint", and the rest in "Caption".
    for (const CaptionKey& key : keys) {
        EXPECT_TRUE(key.key.endsWith(key.isItems      ? ".Items.Strings"
                                         : key.isHint ? "Hint"
                                                      : "Caption"))
            << key.key.toStdString();
        // The component path is the front of the key, so dropping the suffix gives the path.
        EXPECT_TRUE(key.key.startsWith(key.componentPath)) << key.key.toStdString();
        // A key is an items key exactly when it has built-in items, so a caption key never carries
        // a list.
        EXPECT_EQ(key.isItems, !key.builtInItems.isEmpty()) << key.key.toStdString();
    }
}

// Pins the whole table, in order. A row without English text gets an empty string from the
// member's default.
TEST(CaptionChangesTest, KeysComeInTheirOrderWithTheirBuiltInTexts)
{
    const struct {
        const char* section;
        const char* key;
        QStringList builtIn;   // one text for a caption, the items for an item key
        QString english = {};  // the English caption of a key newer than the language files in use
    } expected[] = {
        {"TForm1", "Caption", {"Varnok"}},
        {"TForm1", "RzListView1.Columns.(0).Caption", {"Másolandó file"}},
        {"TForm1", "RzListView1.Columns.(1).Caption", {"Hiba"}},
        {"TForm1", "RzListView1.Columns.(2).Caption", {"Kimenet"}},
        {"TForm1", "RzListView1.Columns.(3).Caption", {"Cím"}, "Title"},
        {"TForm1", "RzListView1.Columns.(4).Caption", {"Szerző"}, "Author"},
        {"TForm1", "RzListView1.Columns.(5).Caption", {"Nyelv"}, "Language"},
        {"TForm1", "RzListView1.Columns.(6).Caption", {"Sorozat"}, "Series"},
        {"TForm1", "RzToolbar1.RzToolButton1.Hint", {"Rendezés indítása"}},
        {"TForm1", "RzToolbar1.RzToolButton2.Hint", {"Leállítás"}},
        {"TForm1", "RzToolbar1.RzToolButton9.Caption", {"Előnézet"}},
        {"TForm1", "RzToolbar1.RzToolButton3.Hint", {"Könyvek keresése egy mappában"}},
        {"TForm1", "RzToolbar1.RzToolButton4.Caption", {"Ures könyvtárak törlése"}},
        {"TForm1", "RzToolbar1.RzToolButton5.Caption", {"Regisztráció"}},
        {"TForm1", "RzToolbar1.RzToolButton6.Caption", {"Regisztráció törlése"}},
        {"TForm1", "RzToolbar1.RzToolButton7.Caption", {"Mindig legfelul"}},
        {"TForm1", "RzToolbar1.RzToolButton8.Caption", {"Normál"}},
        {"TForm1", "RzToolbar1.RzToolButton10.Hint", {"Könyv részletei"}, "Book details"},
        {"TForm1", "RzToolbar1.RzRadioGroup3.Items.Strings", {"Másolás", "Áthelyezés"}},
        {"TForm1", "RzGroupBox1.Caption", {"Kimeneti mappa"}},
        {"TForm1", "RzGroupBox1.JvDirectoryEdit1.ButtonHint", {"Tallózás"}},
        {"TForm1", "RzGroupBox1.Button1.Caption", {"Kedvencekhez ad"}},
        {"TForm1", "RzRadioGroup2.Caption", {"Opciók"}},
        {"TForm1", "RzRadioGroup2.Label1.Caption", {"Kedvencek:"}},
        {"TForm1", "RzRadioGroup2.RzRadioGroup1.Caption", {"Átnevezés"}},
        {"TForm1", "RzRadioGroup2.RzRadioGroup1.Items.Strings", {"Nincs átnevezés", "Szerzö-Cim", "Cim-Szerzö"}},
        {"TForm1", "RzRadioGroup2.chknyelv.Caption", {"Nyelvek szerint szetválogatás (fökönyvtár)"}},
        {"TForm1", "RzRadioGroup2.chkszerzo.Caption", {"Szerzök szerint szétválogatás"}},
        {"TForm1", "RzRadioGroup2.chkkonvcimmappa.Caption", {"Könyv cime a almappa neve"}},
        {"TForm1", "RzRadioGroup2.chksorozat.Caption", {"Sorozatok mappa létrehozása"}},
        {"TForm1", "RzRadioGroup2.chknone.Caption", {"Nincs mappa létrehozás"}},
        {"TForm1", "RzRadioGroup2.chkascii.Caption", {"Csak ASCII nevek (Ősz: Osz)"}, "ASCII names only (Ősz: Osz)"},
        {"TForm1",
         "RzRadioGroup2.lblclash.Caption",
         {"Más könyv ugyanazon a néven:"},
         "Another book under the same name:"},
        {"TForm1", "PopupMenu2.Listatrlse1.Caption", {"Lista törlése"}},
        {"TForm1", "PopupMenu2.Msols2.Caption", {"Másolás"}},
        {"TForm1", "PopupMenu2.thelyezs2.Caption", {"Áthelyezés"}},
        {"TForm1", "PopupMenu2.Filemegnyits1.Caption", {"File megnyitás"}},
        {"TForm1", "PopupMenu2.teszt1.Caption", {"Átmasolt file megnyitasa"}},
        {"TForm1", "PopupMenu2.Visszavons1.Caption", {"Utolsó művelet visszavonása"}},
        {"TForm1",
         "PopupMenu2.Sortrlse1.Caption",
         {"Kijelölt sorok eltávolítása a listáról"},
         "Remove the selected rows from the list"},
        {"TForm1", "PopupMenu2.Csakhibs1.Caption", {"Csak a gondot jelző sorok"}, "Only rows with problems"},
        {"TForm1", "PopupMenu3.Fjlokhozzadsa1.Caption", {"Könyvek hozzáadása…"}, "Add books…"},
        {"TForm1", "PopupMenu3.Mappahozzadsa1.Caption", {"Mappa hozzáadása…"}, "Add a folder…"},
        {"TForm1", "DetailsPane1.lblTitle.Caption", {"Cím:"}, "Title:"},
        {"TForm1", "DetailsPane1.lblCreators.Caption", {"Szerzők:"}, "Creators:"},
        {"TForm1", "DetailsPane1.lblLanguage.Caption", {"Nyelv:"}, "Language:"},
        {"TForm1", "DetailsPane1.lblSeries.Caption", {"Sorozat:"}, "Series:"},
        {"TForm1", "DetailsPane1.lblPublisher.Caption", {"Kiadó:"}, "Publisher:"},
        {"TForm1", "DetailsPane1.lblDate.Caption", {"Dátum:"}, "Date:"},
        {"TForm1", "DetailsPane1.lblIdentifier.Caption", {"Azonosító:"}, "Identifier:"},
        {"TForm1", "DetailsPane1.lblIsbn.Caption", {"ISBN:"}, "ISBN:"},
        {"TForm1", "DetailsPane1.lblSubjects.Caption", {"Témák:"}, "Subjects:"},
        {"TSplash", "Caption", {"Betöltés..."}},
        {"TSplash", "GroupBox1.Label1.Caption", {"Kis türelmet betöltés folyamatban.."}},
    };
    const QList<CaptionKey>& keys = CaptionKeys();
    // The sizes are checked first so the index loop can never run past the expected array.
    ASSERT_EQ(keys.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const auto& e = expected[i];
        // Labels every failure in this iteration with the key.
        SCOPED_TRACE(e.key);
        EXPECT_EQ(keys[i].section, e.section);
        EXPECT_EQ(keys[i].key, e.key);
        EXPECT_EQ(keys[i].isItems, QString(e.key).endsWith(".Items.Strings"));
        EXPECT_EQ(keys[i].isHint, QString(e.key).endsWith("Hint"));
        // Kept when missing holds for every hint, for two named captions, and for every key that
        // has English text. All other captions empty out when the file lacks them.
        EXPECT_EQ(keys[i].keptWhenMissing,
                  keys[i].isHint || QString(e.key) == "RzToolbar1.RzToolButton9.Caption" ||
                      QString(e.key) == "PopupMenu2.Visszavons1.Caption" || !e.english.isEmpty());
        EXPECT_EQ(keys[i].englishWhenMissing, e.english);
        // Items keys compare whole lists; caption keys wrap their single text in a list to match
        // the shape of `builtIn`.
        if (keys[i].isItems) {
            EXPECT_EQ(keys[i].builtInItems, e.builtIn);
        } else {
            EXPECT_EQ(QStringList{keys[i].builtInCaption}, e.builtIn);
        }
    }
}

// The file value is split at '^', and each position with an empty piece keeps its built-in item.
// Backslashes are dropped from a piece, so the bytes C\o\\py give "Copy". Pieces past the built-in
// count are ignored, and fewer pieces give a shorter list. The parser trims the line first, so "
// Copy ^ Move " gives the pieces "Copy " and " Move".
TEST(CaptionChangesTest, ItemListsKeepBuiltInItemsForEmptyPieces)
{
    const QString copyMove = "RzToolbar1.RzRadioGroup3";
    const QString rename = "RzRadioGroup2.RzRadioGroup1";
    const struct {
        QString path;
        QByteArray value;
        QStringList items;
    } cases[] = {
        {copyMove, "Copy^Move", {"Copy", "Move"}},
        {copyMove, "^Move", {"Másolás", "Move"}},
        {copyMove, "Copy^", {"Copy", "Áthelyezés"}},
        {copyMove, "Copy", {"Copy"}},
        {copyMove, "^", {"Másolás", "Áthelyezés"}},
        {copyMove, "C\\o\\\\py^Mo\\ve", {"Copy", "Move"}},
        // A piece of nothing but backslashes is not empty: its item becomes empty text.
        {copyMove, "\\\\^Move", {"", "Move"}},
        {copyMove, "Copy^Move^Surplus^More", {"Copy", "Move"}},
        {copyMove, " Copy ^ Move ", {"Copy ", " Move"}},
        {rename, "None^Author-Title^Title-Author", {"None", "Author-Title", "Title-Author"}},
        {rename, "^^Title-Author^x", {"Nincs átnevezés", "Szerzö-Cim", "Title-Author"}},
    };
    for (const auto& c : cases) {
        // Each case builds a one-line TForm1 file holding just that items key.
        const QByteArray content = "[TForm1]\n" + c.path.toUtf8() + ".Items.Strings=" + c.value + "\n";
        const QList<CaptionChange> changes = CaptionChanges(LanguageFile::Parse(content));
        // Passing `true` selects the items entry rather than the caption of the same component.
        const CaptionChange& change = ChangeFor(changes, "TForm1", c.path, true);
        EXPECT_TRUE(change.isItems);
        EXPECT_EQ(change.items, c.items) << c.value.toStdString();
    }
    // An empty value gives no pieces: every item stays.
    const QByteArray empty = "[TForm1]\nRzToolbar1.RzRadioGroup3.Items.Strings=\n";
    // Compare with "^" above, which gives two empty pieces and so lists both built-in items
    // explicitly; here the list is empty.
    EXPECT_TRUE(ChangeFor(CaptionChanges(LanguageFile::Parse(empty)), "TForm1", copyMove, true).items.isEmpty());
}

// The fixture supplies a temporary folder, and `Path` names files inside it.
class LanguageSetupTest : public TempFolderTest {};

// The English switch depends on the file being present, not on what it says. A readable file,
// directly or through a symbolic link, counts even when it is empty. A missing file, a dangling
// link and a folder all give no switch, no changes and no error.
TEST_F(LanguageSetupTest, PresenceAloneSwitchesToEnglish)
{
    WriteBytes(Path("eng.lng"), "[TForm1]\nCaption=English title\n");
    WriteBytes(Path("empty.lng"), "");
    // The link resolves to eng.lng, so it reads the same title.
    ASSERT_TRUE(QFile::link(Path("eng.lng"), Path("link.lng")));
    // The link's target is never created, so the link dangles.
    ASSERT_TRUE(QFile::link(Path("gone.lng"), Path("dangling.lng")));
    ASSERT_TRUE(QDir().mkdir(Path("folder.lng")));

    const struct {
        QString name;
        bool english;
        QString title;
    } cases[] = {
        {"eng.lng", true, "English title"}, {"link.lng", true, "English title"}, {"empty.lng", true, ""},
        {"missing.lng", false, ""},         {"dangling.lng", false, ""},         {"folder.lng", false, ""},
    };
    for (const auto& c : cases) {
        const LanguageSetup setup = SetUpLanguage(Path(c.name));
        EXPECT_EQ(setup.isEnglish, c.english) << c.name.toStdString();
        EXPECT_TRUE(setup.error.isEmpty()) << c.name.toStdString();
        // An English setup carries one change per table key; otherwise there are none.
        EXPECT_EQ(setup.changes.size(), c.english ? CaptionKeys().size() : 0) << c.name.toStdString();
        if (c.english) {
            // The first change is the window caption. For empty.lng it is "" because that key is
            // not kept when missing.
            EXPECT_EQ(setup.changes.front().caption, c.title);
        }
    }
}

// `Load` throws, and `SetUpLanguage` absorbs the failure: it still switches to English but applies
// no changes, and its error names the path.
TEST_F(LanguageSetupTest, UnreadableFileKeepsEnglishAndGoesOn)
{
    // /proc/self/mem is a file that opens but cannot be read from its start.
    ASSERT_TRUE(QFile::link("/proc/self/mem", Path("eng.lng")));
    EXPECT_THROW(LanguageFile::Load(Path("eng.lng")), std::runtime_error);
    const LanguageSetup setup = SetUpLanguage(Path("eng.lng"));
    EXPECT_TRUE(setup.isEnglish);
    EXPECT_TRUE(setup.changes.isEmpty());
    EXPECT_TRUE(setup.error.contains(Path("eng.lng"))) << setup.error.toStdString();
}

class LanguageFilePathTest : public TempFolderTest {};

// Beside the program first, then the user's data folder; a copy below a data folder, where a
// package installs it, is never taken.
TEST_F(LanguageFilePathTest, BesideTheProgramFirstThenTheUsersDataFolder)
{
    // This folder is handed to `SetLanguageProgramFolderForTesting` below as the program's folder.
    const QString program = Path("program");
    const QString beside = program + "/eng.lng";
    const QString user = Path("config") + "/Varnok/eng.lng";
    ASSERT_TRUE(QDir().mkpath(program));
    ASSERT_TRUE(QDir().mkpath(Path("config") + "/Varnok"));
    ASSERT_TRUE(QDir().mkpath(Path("share") + "/varnok"));
    WriteBytes(Path("share") + "/varnok/eng.lng", "[TForm1]\n");
    // The data folders point only at share, which holds a copy that every case expects
    // `LanguageFilePath` to pass over.
    settings_test::ScopedEnv data("XDG_DATA_DIRS", Path("share"));
    SetLanguageProgramFolderForTesting(program);

    const struct {
        bool beside, user;
        QString expected;
    } cases[] = {
        {true, true, beside},
        {true, false, beside},
        {false, true, user},
        {false, false, QString()},
    };
    // The four cases cover every combination of the two candidate files; the file beside the
    // program wins whenever it exists.
    for (const auto& c : cases) {
        // Both files are removed before each case so that no file from an earlier case leaks into
        // it.
        QFile::remove(beside);
        QFile::remove(user);
        if (c.beside) WriteBytes(beside, "[TForm1]\n");
        if (c.user) WriteBytes(user, "[TForm1]\n");
        EXPECT_EQ(LanguageFilePath(), c.expected) << c.beside << c.user;
        // Presence follows the chosen path; the empty path of the last case is not present.
        EXPECT_EQ(LanguageFilePresent(LanguageFilePath()), c.beside || c.user);
    }

    // An empty folder clears the override, and the program folder falls back to the application's
    // own directory.
    SetLanguageProgramFolderForTesting(QString());
    EXPECT_EQ(LanguageProgramFolder(), QCoreApplication::applicationDirPath());
}

// Checks the language file that ships with the program; its path comes from a compile-time macro.
TEST(ShippedLanguageFileTest, GivesEnglishForEveryKey)
{
    QFile f(QStringLiteral(VARNOK_SHIPPED_LNG));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray content = f.readAll();
    // Decoding the whole content and then checking `hasError` confirms the file is valid UTF-8;
    // the decoded text itself is discarded.
    QStringDecoder utf8(QStringConverter::Utf8);
    (void)utf8.decode(content);
    EXPECT_FALSE(utf8.hasError());

    const LanguageFile file = LanguageFile::Parse(content);
    const QList<CaptionChange> changes = CaptionChanges(file);
    // Indexes `CaptionKeys` by the change's position, relying on the alignment shown earlier.
    for (qsizetype i = 0; i < changes.size(); ++i) {
        const CaptionKey& key = CaptionKeys()[i];
        EXPECT_TRUE(file.Contains(key.section, key.key)) << key.key.toStdString();
        if (key.isItems) {
            // For items keys, the piece count must equal the built-in count with no empty piece,
            // so no built-in item shows through the English list.
            const QStringList pieces = file.Value(key.section, key.key).split('^');
            EXPECT_EQ(pieces.size(), key.builtInItems.size()) << key.key.toStdString();
            EXPECT_FALSE(pieces.contains("")) << key.key.toStdString();
        } else {
            // Every caption and hint must have English text, so no built-in or empty text remains.
            EXPECT_FALSE(changes[i].caption.isEmpty()) << key.key.toStdString();
        }
    }
    EXPECT_EQ(ChangeFor(changes, "TForm1", "RzToolbar1.RzRadioGroup3", true).items, (QStringList{"Copy", "Move"}));
}

}  // namespace
