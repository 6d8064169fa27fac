// varnok-cli says why something failed in one language at a time: the reasons the core gives (a
// folder that takes no file, a folder that cannot be made, a journal that cannot be written, a
// copy that cannot be deleted, a journal that is not one) follow the language switch like the program's own words. Only the
// paths and the system's reason are left as they are.

#include "OrganizeCliFixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using namespace clitest;

namespace {

// Words that give a line away as English or as Hungarian. "a" is left out: both languages use it.
const QSet<QString> kEnglishWords = {"cannot", "create", "the",    "folder", "file", "in",     "target", "journal",
                                     "this",   "pass",   "be",     "undone", "copy", "delete", "not",    "writable",
                                     "source", "is",     "failed", "move",   "with", "its",    "line",   "object"};
// Used together with the accented-letter check in the test below, so a Hungarian word missing from
// this set still counts as Hungarian when it carries one of those letters.
const QSet<QString> kHungarianWords = {"nem",        "az",     "mappa",  "hozható",  "létre",   "fájl",   "célmappában",
                                       "naplómappa", "napló",  "ez",     "művelet",  "vonható", "vissza", "másolat",
                                       "törölhető",  "írható", "forrás", "sikerült", "már",     "sor",    "objektum"};

// The words of a line once the paths below root and the system's reasons are taken out.
QStringList WordsOf(QString line, const QString& root)
{
    // Every path below root is cut out up to the next colon, because paths such as base/out/C or a
    // book's name hold bits like "out" or "C" that are no one's words; for example
    // "ROOT/case0-hu/out/C/: reason" keeps only ": reason".
    line.replace(QRegularExpression(QRegularExpression::escape(root) + QStringLiteral("[^:]*")), QStringLiteral(" "));
    // The program passes these system reasons through as they are, so their text, as this test
    // process's strerror gives it, is taken out before the words are judged.
    for (const int error : {EACCES, EPERM, ENOTDIR, EROFS, ENOENT})
        line.replace(QString::fromLocal8Bit(std::strerror(error)), QStringLiteral(" "));
    // The program name and subcommand open every line in both languages, so they are dropped and
    // cannot count for either side.
    line.remove(QRegularExpression(QStringLiteral("^varnok-cli \\w+: ")));
    QStringList words;
    // Anything but word characters and apostrophes splits the line, and each piece is lowercased
    // so that "The" at the start of a sentence still matches "the".
    for (const QString& word : line.split(QRegularExpression(QStringLiteral("[^\\w']+")), Qt::SkipEmptyParts))
        words << word.toLower();
    return words;
}

// Adds folders that cannot be written to and gives write back after the test, so the temporary
// folder can still be removed.
class MessageLanguageTest : public CliTest {
protected:
    // A folder that this user (root included, as the runner drops its override) cannot write.
    void Lock(const QString& folder)
    {
        // mkpath comes first because the cases lock folders such as out/C that the program has not
        // made yet.
        QDir().mkpath(folder);
        // Owner and group keep read and search, so the program can look inside but cannot add to
        // it; others get nothing.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
        m_locked << folder;
    }
    // Owner write is given back to each locked folder, or removing the temporary tree would fail;
    // the group bits that Lock set are not kept.
    void TearDown() override
    {
        for (const QString& folder : std::as_const(m_locked))
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Each folder Lock was given, in order; a folder locked twice is listed twice, which TearDown
    // handles by setting the same rights again.
    QStringList m_locked;
};

// Each case runs in Hungarian and then in English on a tree of its own; English must print the
// expected line exactly, and in both languages every stderr line must hold a word of its own
// language and none of the other's.
TEST_F(MessageLanguageTest, EveryReasonOfTheCoreIsSaidInTheLanguageOfTheLine)
{
    struct Prepared {
        QStringList args;
        // Non-empty means the case needs XDG_STATE_HOME pointed somewhere else for its run.
        QString stateHome;    // empty: the runner's own
        QString englishLine;  // what English mode prints, exactly
    };
    // Each case builds its own tree below base, so that both languages meet the same fault.
    const struct {
        const char* name;
        // Gets the case's base folder and the path of its book, makes the fault on disk, and
        // returns what to run.
        std::function<Prepared(const QString& base, const QString& book)> prepare;
    } cases[] = {
        {"a target folder that takes no file",
         [&](const QString& base, const QString& book) {
             // Locking out/C makes the author folder for creator C unwritable, so filing fails
             // when the book's file is created, with EACCES as the reason.
             Lock(base + QStringLiteral("/out/C"));
             return Prepared{
                 {QStringLiteral("organize"), QStringLiteral("--output"), base + QStringLiteral("/out"), book},
                 {},
                 QStringLiteral("varnok-cli organize: %1: cannot create a file in the target folder: %2")
                     .arg(book, QString::fromLocal8Bit(std::strerror(EACCES)))};
         }},
        {"a preview of the same",
         [&](const QString& base, const QString& book) {
             // The same lock under --dry-run: nothing is created, so the expected line names the
             // folder that is not writable and carries no system reason.
             Lock(base + QStringLiteral("/out/C"));
             return Prepared{
                 {QStringLiteral("organize"), QStringLiteral("--dry-run"), QStringLiteral("--output"),
                  base + QStringLiteral("/out"), book},
                 {},
                 QStringLiteral("varnok-cli organize: %1: the folder is not writable: %2/out/C/").arg(book, base)};
         }},
        {"a folder level that cannot be made",
         [&](const QString& base, const QString& book) {
             // With the author,series levels the program must make out/C/Saga inside the locked
             // out/C, so the fault lies in a folder level, not in the file.
             Lock(base + QStringLiteral("/out/C"));
             return Prepared{{QStringLiteral("organize"), QStringLiteral("--output"), base + QStringLiteral("/out"),
                              QStringLiteral("--levels"), QStringLiteral("author,series"), book},
                             {},
                             QStringLiteral("varnok-cli organize: %1: cannot create the folder %2/out/C/Saga/: %3")
                                 .arg(book, base, QString::fromLocal8Bit(std::strerror(EACCES)))};
         }},
        {"a journal folder that cannot be made",
         [&](const QString& base, const QString& book) {
             // The locked state folder is handed over as XDG_STATE_HOME, so the journal folder
             // below it cannot be made; that line names no book.
             Lock(base + QStringLiteral("/state"));
             return Prepared{
                 {QStringLiteral("organize"), QStringLiteral("--output"), base + QStringLiteral("/out"), book},
                 base + QStringLiteral("/state"),
                 QStringLiteral("varnok-cli organize: the journal cannot be written, so the pass stopped; "
                                "the books filed before can be undone: cannot create the journal "
                                "folder %1/state/Varnok/journal: %2")
                     .arg(base, QString::fromLocal8Bit(std::strerror(EACCES)))};
         }},
        {"a copy that cannot be deleted again",
         [&](const QString& base, const QString& book) {
             const QString out = base + QStringLiteral("/out");
             // A real pass files the book first while out/C is still writable, and the lock comes
             // after it, so the later undo finds the copy but cannot remove it.
             const CliRun pass = Cli({QStringLiteral("organize"), QStringLiteral("--output"), out, book});
             EXPECT_EQ(pass.exitCode, 0) << pass.err.toStdString();
             Lock(out + QStringLiteral("/C"));
             return Prepared{{QStringLiteral("undo")},
                             {},
                             QStringLiteral("varnok-cli undo: %1/C/C - T.epub: cannot delete the copy: %2")
                                 .arg(out, QString::fromLocal8Bit(std::strerror(EACCES)))};
         }},
        {"a journal that is not one",
         [&](const QString& base, const QString&) {
             // No Lock ran for this case, so its base folder does not exist yet.
             QDir().mkpath(base);
             const QString journal = base + QStringLiteral("/bad.jsonl");
             QFile file(journal);
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             // Valid JSON, but an array, so the journal's first line is not an object.
             file.write("[1]\n");
             return Prepared{{QStringLiteral("undo"), journal},
                             {},
                             QStringLiteral("varnok-cli undo: %1: line 1: not a JSON object").arg(journal)};
         }},
    };

    // The runner drops root's override of file rights, so the locked folders hold even when the
    // tests run as root.
    m_cli.SetDropPermissionOverride(true);
    int caseNumber = 0;
    for (const auto& c : cases) {
        // Each language gets its own base (for example case0-hu and case0-en) and its own book, so
        // leftovers of the first run cannot change the fault the second meets.
        for (const Language language : {Language::Hungarian, Language::English}) {
            const bool english = language == Language::English;
            SCOPED_TRACE(std::string(c.name) + (english ? " (English)" : " (Hungarian)"));
            const QString base = m_dir.filePath(QStringLiteral("case%1-%2").arg(caseNumber).arg(english ? "en" : "hu"));
            m_cli.SetLanguage(language);
            const QString book = Book(QStringLiteral("case%1-%2/b.epub").arg(caseNumber).arg(english ? "en" : "hu"),
                                      QStringLiteral("T"), QStringLiteral("C"), QStringLiteral("Saga"));
            // Reset before every run, because the case before may have pointed XDG_STATE_HOME at
            // its locked folder.
            m_cli.SetEnvironment(QStringLiteral("XDG_STATE_HOME"), m_cli.StateHome());
            // Prepared after the language is set, since one case already runs a pass inside
            // prepare.
            const Prepared prepared = c.prepare(base, book);
            if (!prepared.stateHome.isEmpty())
                m_cli.SetEnvironment(QStringLiteral("XDG_STATE_HOME"), prepared.stateHome);
            const CliRun run = Cli(prepared.args);
            ASSERT_NE(run.exitCode, -1);

            // Empty lines are dropped, or a trailing newline would make a line with no words that
            // fails the own-language check.
            const QStringList lines = run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            ASSERT_FALSE(lines.isEmpty()) << "the fault is said";
            // Only the English text is known exactly; the Hungarian lines are judged by their
            // words alone.
            if (english) {
                EXPECT_TRUE(lines.contains(prepared.englishLine)) << run.err.toStdString();
            }
            for (const QString& line : lines) {
                // The whole temporary folder is passed as root, so the paths of every case are cut
                // out.
                const QStringList words = WordsOf(line, m_dir.path());
                bool own = false;
                for (const QString& word : words) {
                    const bool isEnglish = kEnglishWords.contains(word);
                    const bool isHungarian = kHungarianWords.contains(word) ||
                        word.contains(QRegularExpression(QStringLiteral("[áéíóöőúüű]")));
                    // One word of the run's language is enough to mark the line as its own.
                    own = own || (english ? isEnglish : isHungarian);
                    EXPECT_FALSE(english ? isHungarian : isEnglish)
                        << "\"" << word.toStdString() << "\" in: " << line.toStdString();
                }
                // Catches a line left with only paths, reasons or words in neither set.
                EXPECT_TRUE(own) << "a line in neither language: " << line.toStdString();
            }
        }
        // Counted after both languages, so the two runs of one case share a number.
        ++caseNumber;
    }
}

}  // namespace
