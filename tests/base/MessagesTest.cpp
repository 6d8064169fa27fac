/*
 * Checks the message table in base/Messages.h through its lookups: Message by key with a bool or a
 * Language, GroupedNumber, FaultText and OkStatusText. Most tests walk a local table of rows and
 * compare each lookup with an exact UTF-8 literal in English and Hungarian. Any edited word,
 * trailing space or line break then fails under the row that holds it. Two tests sweep ranges of
 * keys instead: the faults from FaultTargetExists to FaultUnknownLineType, and every integer from
 * zero to kLastMsg in every language below kLanguageCount. Those sweeps treat each integer in the
 * range as a key.
 */
#include "base/Messages.h"

#include <QStringList>

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// The texts are shown to the user exactly; trailing spaces matter where a file name follows.
TEST(MessagesTest, EveryMessageInBothLanguages)
{
    // Each row pairs a key with its exact texts. In every call below, Message with true must give
    // the English text and with false the Hungarian one.
    const struct {
        Msg msg;
        const char* english;
        const char* hungarian;
    } cases[] = {
        {Msg::StartupErrorCaption, "Error", "Hiba"},
        {Msg::SelectDirectory, "Select Directory", "Könyvtár kiválasztása"},
        {Msg::NoOutputDirectorySelected, "No output directory is selected", "Nincs kiválasztva a kimeneti könyvtár"},
        {Msg::ScanningComplete, "Scanning is complete", "Beolvasás kész"},
        {Msg::DbCountCaption, "Count:", "Db:"},
        {Msg::FileNotCopiedYet, "The file has not been copied yet", "A file még nem került másolásra"},
        {Msg::ErrorWithFile, "Error with file ", "Hiba a következö fájlnál "},
        {Msg::FileNameExists, "The file name already exists", "A fajlnev már létezik"},
        {Msg::EpubReadingError, "Epub reading error is actually a faulty file",
         "Epub olvasasi hiba valoszinüleg hibás fajl"},
        {Msg::Ready, "Ready", "Kész"},
        {Msg::OutputDirNotSelected, "The output directory is not selected", "A kimeneti könyvtár nincs kiválasztva"},
        {Msg::DeleteAccepted, "Delete accepted", "Törlés jováhagyása"},
        {Msg::DeleteEmptyDirsFrom, "Delete empty directories from this folder %s",
         "Törlöd az üres könyvtárakat ebböl a mappábol %s"},
        {Msg::DeleteButton, "Delete", "Törlés"},
        {Msg::CancelButton, "Cancel", "Mégse"},
        {Msg::OutputDirMissing, "The output folder does not exist: %s", "A kimeneti mappa nem létezik: %s"},
        {Msg::PreviewMark, "Preview: ", "Előnézet: "},
        {Msg::PreviewComplete, "Preview complete", "Előnézet kész"},
        {Msg::PassStoppedNoJournal,
         "The journal cannot be written, so the pass stopped; the books filed before can be undone: %s",
         "A napló nem írható, ezért a művelet leállt; a már elhelyezett könyvek visszavonhatók: %s"},
        {Msg::NoPassToUndo, "There is no pass to undo", "Nincs visszavonható művelet"},
        {Msg::UndoLastPass, "Undo last pass", "Utolsó művelet visszavonása"},
        {Msg::UndoCopiedBooks, "Take back the %3 books copied to %2 at %1?",
         "Visszavonod a %1-kor a %2 mappába másolt %3 könyvet?"},
        {Msg::UndoMovedBooks, "Take back the %3 books moved to %2 at %1?",
         "Visszavonod a %1-kor a %2 mappába áthelyezett %3 könyvet?"},
        {Msg::UndoCopiedBook, "Take back the %3 book copied to %2 at %1?",
         "Visszavonod a %1-kor a %2 mappába másolt %3 könyvet?"},
        {Msg::UndoMovedBook, "Take back the %3 book moved to %2 at %1?",
         "Visszavonod a %1-kor a %2 mappába áthelyezett %3 könyvet?"},
        {Msg::UndoButton, "Undo", "Visszavonás"},
        {Msg::UndoTakenBack, "Taken back: %s", "Visszavonva: %s"},
        {Msg::UndoStayed, "Stayed: %s", "Maradt: %s"},
        {Msg::ShellPrefixRefused,
         "The context-menu entries cannot be written below %s (VARNOK_SHELL_PREFIX): that folder belongs to another user, and with raised rights the entries would go below /usr/local/share instead. Nothing was changed.",
         "A helyi menü bejegyzései nem írhatók ide: %s (VARNOK_SHELL_PREFIX): ez a mappa egy másik felhasználóé, emelt jogokkal pedig a bejegyzések a /usr/local/share alá kerülnének. Semmi sem változott."},
        {Msg::BookSays, "The book says: %s", "A könyvben: %s"},
        {Msg::BookSaysNothing, "The book gives no such value", "A könyvben nincs ilyen adat"},
        {Msg::BookUnreadable, "The book cannot be read: %s", "A könyv nem olvasható: %s"},
    };
    // EXPECT_EQ goes on after a mismatch, so one run reports every row whose text has drifted, in
    // either language.
    for (const auto& c : cases) {
        EXPECT_EQ(Message(c.msg, true), QString::fromUtf8(c.english));
        EXPECT_EQ(Message(c.msg, false), QString::fromUtf8(c.hungarian));
    }
    // OkStatusText takes no language argument and is checked against one fixed text.
    EXPECT_EQ(OkStatusText(), "Ok");
}

// Counts in the status bar are grouped as each language writes numbers; the Hungarian group mark
// is a no-break space, so that a number never breaks across lines.
TEST(MessagesTest, NumbersAreGroupedAsTheLanguageWritesThem)
{
    // The rows cover counts with no group mark (0 and 999), the first boundary (1000 gives one
    // mark) and several groups (1234567 gives two marks, after 1 and after 234).
    const struct {
        qsizetype n;
        const char* english;
        const char* hungarian;
    } cases[] = {
        {0, "0", "0"},
        {999, "999", "999"},
        {1000, "1,000", "1\u00a0000"},
        {19869, "19,869", "19\u00a0869"},
        {1234567, "1,234,567", "1\u00a0234\u00a0567"},
    };
    // The bool and Language overloads must agree: true matches English and false matches Hungarian
    // for every count.
    for (const auto& c : cases) {
        EXPECT_EQ(GroupedNumber(c.n, true), QString::fromUtf8(c.english));
        EXPECT_EQ(GroupedNumber(c.n, false), QString::fromUtf8(c.hungarian));
        EXPECT_EQ(GroupedNumber(c.n, Language::English), QString::fromUtf8(c.english));
        EXPECT_EQ(GroupedNumber(c.n, Language::Hungarian), QString::fromUtf8(c.hungarian));
    }
}

// A fault of the core is said in the caller's language: the message and its argument, then the
// system's reason as the system words it.
TEST(MessagesTest, FaultsAreSaidInTheLanguageAsked)
{
    // Walks every key from FaultTargetExists to FaultUnknownLineType by casting the integers
    // between them. Each key must have a distinct text in each language, and both texts must hold
    // the same number of "%s" markers, so neither drops the argument its caller fills in.
    for (int i = static_cast<int>(Msg::FaultTargetExists); i <= static_cast<int>(Msg::FaultUnknownLineType); ++i) {
        const Msg msg = static_cast<Msg>(i);
        SCOPED_TRACE(i);
        EXPECT_NE(Message(msg, true), Message(msg, false)) << "a text of its own in each language";
        EXPECT_EQ(Message(msg, true).count(QStringLiteral("%s")), Message(msg, false).count(QStringLiteral("%s")));
    }
    // The system's reason comes from strerror at run time, so the expected texts follow the C
    // library and locale the test runs under rather than a fixed string.
    const QString reason = QString::fromLocal8Bit(std::strerror(EACCES));
    // The rows show each shape FaultText builds. A fault with an errno but no argument ends in ":
    // " and the reason. One with both gives the argument, then ": " and the reason; the Hungarian
    // form also puts ": " before the argument. With errno 0 no reason is added. A default Fault
    // gives empty text in both languages.
    const struct {
        Fault fault;
        QString english, hungarian;
    } cases[] = {
        {Fault{Msg::FaultCreateFileInTarget, {}, EACCES}, "cannot create a file in the target folder: " + reason,
         QStringLiteral("nem hozható létre fájl a célmappában: ") + reason},
        {Fault{Msg::FaultCreateJournalFolder, "/s/Varnok/journal", EACCES},
         "cannot create the journal folder /s/Varnok/journal: " + reason,
         QStringLiteral("nem hozható létre a naplómappa: /s/Varnok/journal: ") + reason},
        {Fault{Msg::FaultNotAFolder, "/out/f", 0}, "not a folder: /out/f", "nem mappa: /out/f"},
        {Fault{}, {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FaultText(c.fault, true), c.english);
        EXPECT_EQ(FaultText(c.fault, false), c.hungarian);
    }
}

// varnok-cli's texts come from the same table as the window's, exactly as written: a text written
// over several lines is one text, line breaks and trailing spaces included.
TEST(MessagesTest, CommandLineTextsInBothLanguages)
{
    // These rows hold texts with a trailing newline, a leading newline and an embedded newline,
    // plus unfilled "%1" and "%2" markers. The markers stay literal because nothing calls arg on
    // them here.
    const struct {
        Msg msg;
        const char* english;
        const char* hungarian;
    } cases[] = {
        {Msg::CliUsage, "Usage: varnok-cli COMMAND [ARGS...]\n", "Használat: varnok-cli PARANCS [ARGUMENTUMOK...]\n"},
        {Msg::CliCommandsHeading, "\nCommands:\n", "\nParancsok:\n"},
        {Msg::CliUnknownOption, "unknown option '%1'", "ismeretlen kapcsoló: '%1'"},
        {Msg::CliOptionNeedsValue, "%1 needs %2", "a(z) %1 után %2 kell"},
        {Msg::CliLevelsOption,
         "folder levels, a comma list of language, author, series, title\n(always nested in that order; default: author)",
         "mappaszintek vesszővel: language, author, series, title\n(mindig ebben a sorrendben egymásba; alapból: author)"},
        {Msg::CliDirValue, "DIR", "MAPPA"},
        {Msg::CliTitleOption, "file every book under this title instead of its own",
         "minden könyv ezzel a címmel kerül a helyére, a sajátja helyett"},
        {Msg::CliCleanFinished, "%1 (%2 empty folders removed)\n", "%1 (%2 üres mappa törölve)\n"},
        {Msg::CliSettingsNotYesOrNo, "\"%1\" takes yes or no, not \"%2\"",
         "a(z) „%1” értéke yes vagy no legyen, nem „%2”"},
        {Msg::CliJournalMove, "move", "áthelyezés"},
    };
    for (const auto& c : cases) {
        // The trace names the failing row by its English text.
        SCOPED_TRACE(c.english);
        // All four ways of asking must agree: the Language enum and the bool form give the same
        // text for each key.
        EXPECT_EQ(Message(c.msg, Language::English), QString::fromUtf8(c.english));
        EXPECT_EQ(Message(c.msg, Language::Hungarian), QString::fromUtf8(c.hungarian));
        EXPECT_EQ(Message(c.msg, true), QString::fromUtf8(c.english));
        EXPECT_EQ(Message(c.msg, false), QString::fromUtf8(c.hungarian));
    }
    // The last key of all, which the lookup finds at the end of the command line's table.
    EXPECT_EQ(Message(kLastMsg, Language::English), "%1 more book could not be filed");
}

// The desktop notice of several books counts them; one book is named by its title; a failure by
// its file; and the rest of many failures are counted, "1 book" in English, the count in Hungarian.
TEST(MessagesTest, NoticeCountsOneBookAndMany)
{
    // Singular and plural are separate keys, and the caller picks one by count. The plural form
    // takes the count and then the folder, since each arg fills the lowest free marker. The
    // singular form takes the title inside each language's own quotation marks.
    EXPECT_EQ(Message(Msg::CliNoticeBooksFiled, Language::English).arg(3).arg(QStringLiteral("~/Books")),
              "3 books filed into ~/Books");
    EXPECT_EQ(Message(Msg::CliNoticeBooksFiled, Language::Hungarian).arg(3).arg(QStringLiteral("~/Books")),
              QStringLiteral("3 könyv elhelyezve: ~/Books"));
    EXPECT_EQ(Message(Msg::CliNoticeBookFiled, Language::English).arg(QStringLiteral("Dune")),
              QStringLiteral("“Dune” filed"));
    EXPECT_EQ(Message(Msg::CliNoticeBookFiled, Language::Hungarian).arg(QStringLiteral("Dune")),
              QStringLiteral("„Dune” elhelyezve"));
    EXPECT_EQ(Message(Msg::CliNoticeBookFailed, Language::English).arg(QStringLiteral("bad.epub")),
              "bad.epub could not be filed");
    // The key for one further failure, filled with 1, reads "1 more book"; the plural key, filled
    // with 2, reads "books".
    EXPECT_EQ(Message(Msg::CliNoticeOtherBookFailed, Language::English).arg(1), "1 more book could not be filed");
    EXPECT_EQ(Message(Msg::CliNoticeOtherBooksFailed, Language::English).arg(2), "2 more books could not be filed");
    EXPECT_EQ(Message(Msg::CliNoticeOtherBooksFailed, Language::Hungarian).arg(2),
              QStringLiteral("további 2 könyvet nem sikerült elhelyezni"));
}

// Counts of folders say "1 folder" in English, as those of books do.
TEST(MessagesTest, FolderCountsOneAndMany)
{
    // Watching one folder has a key of its own. The plural key, filled with 2, says "folders".
    EXPECT_EQ(Message(Msg::CliWatchingOneFolder, Language::English).arg(1).arg(QStringLiteral("/b")),
              "watching 1 folder; books go to /b");
    EXPECT_EQ(Message(Msg::CliWatching, Language::English).arg(2).arg(QStringLiteral("/b")),
              "watching 2 folders; books go to /b");
    // CliCleanFinishedOne takes the status text first and the count second, and ends in a newline.
    EXPECT_EQ(Message(Msg::CliCleanFinishedOne, Language::English).arg(QStringLiteral("Ready")).arg(1),
              "Ready (1 empty folder removed)\n");
    // Each removed folder is one tab-separated line: the word, a tab, the path, then a newline.
    EXPECT_EQ(Message(Msg::CliCleanRemovedLine, Language::Hungarian).arg(QStringLiteral("/a")),
              QStringLiteral("törölve\t/a\n"));
}

// Every key has a text in every language, and each language's text takes the same arguments: a
// text that lost a "%2" or a "%s" would drop what the caller fills in.
TEST(MessagesTest, EveryTextTakesTheSameArgumentsInEveryLanguage)
{
    // Collects every two-character marker, "%" followed by a digit or by "s", and sorts them.
    // Texts that use the same markers in another order then compare equal. A "%" as the last
    // character is passed over by the i + 1 < size bound. Example: "Take back the %3 books copied
    // to %2 at %1?" gives %1, %2, %3, the same list as its Hungarian text, which uses them in the
    // order %1, %2, %3.
    const auto placeholders = [](const QString& text) {
        QStringList found;
        for (qsizetype i = text.indexOf(QLatin1Char('%')); i >= 0 && i + 1 < text.size();
             i = text.indexOf(QLatin1Char('%'), i + 1))
            if (text.at(i + 1).isDigit() || text.at(i + 1) == QLatin1Char('s')) found << text.mid(i, 2);
        found.sort();
        return found;
    };
    // Every integer from zero through kLastMsg is cast to a key, and every integer below
    // kLanguageCount to a language. The Hungarian text is the reference each language's text is
    // compared with.
    for (std::size_t key = 0; key <= static_cast<std::size_t>(kLastMsg); ++key) {
        const Msg msg = static_cast<Msg>(key);
        SCOPED_TRACE(key);
        const QString hungarian = Message(msg, Language::Hungarian);
        for (std::size_t language = 0; language < kLanguageCount; ++language) {
            const QString text = Message(msg, static_cast<Language>(language));
            // An empty text would mean the key has no text in that language.
            EXPECT_FALSE(text.isEmpty());
            EXPECT_EQ(placeholders(text), placeholders(hungarian)) << text.toStdString();
        }
    }
}

}  // namespace
