// What every varnok-cli command shares: short usage errors, help in two places, the same option
// syntax, one language at a time; and the prompt of clean-empty and the answer of send.

#include "CliRunner.h"
#include "EpubBuilder.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace clitest;
using namespace testsupport;

namespace {

// The help tests walk these commands. Each one needs its own help text and a line in the overall
// help.
const QStringList kCommands = {"clean-empty", "info", "organize", "send", "undo"};

// Each test gets a fresh temporary folder, which is both the runner's home and its working folder,
// so relative arguments such as "out" or "b.epub" resolve inside it. The fixture's own runner
// speaks English.
class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // Writes an EPUB with the given title and the creator "C" and returns its full path. The
    // organize test below expects the book at out/C/C - Title.epub.
    QString Book(const QString& name, const QString& title)
    {
        fixtures::BookSpec spec;
        spec.title = title;
        spec.creator = QStringLiteral("C");
        fixtures::WriteBook(Path(name), spec);
        return Path(name);
    }

    QTemporaryDir m_dir;
    CliRunner m_cli{m_dir.path(), Language::English};
};

// Every case must exit 2 with nothing on stdout and exactly three lines on stderr. The lines are
// the command with its complaint, a usage line that starts with the command, and a pointer to that
// command's help.
TEST_F(CommandLineTest, AUsageErrorSaysWhatIsWrongInThreeLinesAndExitsTwo)
{
    const struct {
        QStringList args;
        QString complaint;
    } cases[] = {
        {{"organize", "--output", "out", "--fast", "b.epub"}, "unknown option '--fast'"},
        {{"organize", "b.epub", "--output"}, "--output needs DIR"},
        {{"organize", "--move=yes", "--output", "out", "b.epub"}, "--move takes no value"},
        {{"organize", "--output", "out", "--rename", "sideways", "b.epub"}, "unknown rename mode 'sideways'"},
        {{"organize", "b.epub"}, "--output DIR is required"},
        {{"info"}, "name at least one book or folder"},
        {{"info", "--bogus", "x.epub"}, "unknown option '--bogus'"},
        {{"clean-empty", "a", "b"}, "name exactly one folder"},
        {{"clean-empty", "--yes=no", "a"}, "--yes takes no value"},
        {{"send"}, "expects exactly one PATH"},
        {{"undo", "--list", "--dry-run"}, "--list takes only --json beside it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const QString command = c.args.first();
        const CliRun run = m_cli.Run(c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.isEmpty());
        const QStringList lines = run.err.split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 3) << run.err.toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("varnok-cli %1: %2").arg(command, c.complaint));
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Usage: varnok-cli %1 ").arg(command)))
            << lines[1].toStdString();
        EXPECT_EQ(lines[2], QStringLiteral("Try 'varnok-cli %1 --help'").arg(command));
    }
    // No case may create the output folder, not even those that name "--output out", so every
    // complaint must come before anything is written.
    EXPECT_FALSE(Exists(Path("out")));

    // An unknown command has no command name to put after the program's name, so its three lines
    // point to the overall help.
    const CliRun unknown = m_cli.Run({"shelve"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_EQ(unknown.err,
              "varnok-cli: unknown command 'shelve'\nUsage: varnok-cli COMMAND [ARGS...]\n"
              "Try 'varnok-cli --help'\n");
}

TEST_F(CommandLineTest, HelpIsTheSameWhereverItIsAskedFor)
{
    for (const QString& command : kCommands) {
        SCOPED_TRACE(command.toStdString());
        // The text from "help COMMAND" is the reference. "--help" and "-h" must give the same
        // stdout with exit 0, and so must "--help" placed after a bad option, so help wins over an
        // earlier error.
        const CliRun viaHelp = m_cli.Run({"help", command});
        EXPECT_EQ(viaHelp.exitCode, 0);
        EXPECT_TRUE(viaHelp.out.startsWith(QStringLiteral("Usage: varnok-cli %1 ").arg(command)));
        EXPECT_TRUE(viaHelp.out.contains("  -h, --help")) << viaHelp.out.toStdString();
        EXPECT_TRUE(viaHelp.err.isEmpty());
        for (const QStringList& asked : {QStringList{command, "--help"}, QStringList{command, "-h"},
                                         QStringList{command, "x", "--bogus", "--help"}}) {
            const CliRun run = m_cli.Run(asked);
            EXPECT_EQ(run.exitCode, 0);
            EXPECT_EQ(run.out, viaHelp.out);
        }
    }
    const CliRun overall = m_cli.Run({"help"});
    EXPECT_EQ(overall.exitCode, 0);
    // The overall help must list each command indented by two spaces and followed by a space.
    for (const QString& command : kCommands) EXPECT_TRUE(overall.out.contains("  " + command + " "));
    EXPECT_EQ(m_cli.Run({"--help"}).out, overall.out);
    // Help for an unknown command is a usage error, exit 2.
    EXPECT_EQ(m_cli.Run({"help", "shelve"}).exitCode, 2);
}

TEST_F(CommandLineTest, OptionSyntaxIsTheSameForEveryCommand)
{
    // "--opt=value" and "--opt value" are one thing; after "--" a name that starts with a dash
    // is an argument.
    const QString dashBook = Book("-dash.epub", "Dashing");
    // After "--" the name "-dash.epub" is taken as a path, not as an unknown option, and the JSON
    // output carries the book's title.
    const CliRun info = m_cli.Run({"info", "--json", "--", "-dash.epub"});
    EXPECT_EQ(info.exitCode, 0) << info.err.toStdString();
    EXPECT_TRUE(info.out.contains("\"Title\":\"Dashing\""));

    const CliRun spaced = m_cli.Run({"organize", "--dry-run", "--output", "out", "--", "-dash.epub"});
    const CliRun joined = m_cli.Run({"organize", "--dry-run", "--output=out", "--", "-dash.epub"});
    EXPECT_EQ(spaced.exitCode, 0) << spaced.err.toStdString();
    // "--output out" and "--output=out" must produce identical stdout.
    EXPECT_EQ(joined.out, spaced.out);
    EXPECT_TRUE(spaced.out.contains(Path("out/C/C - Dashing.epub")));

    QDir().mkpath(Path("-empty/inner"));
    // The folder named after "--" goes as well as its empty child, since it holds nothing else.
    const CliRun clean = m_cli.Run({"clean-empty", "--yes", "--", "-empty"});
    EXPECT_EQ(clean.exitCode, 0) << clean.err.toStdString();
    EXPECT_FALSE(Exists(Path("-empty")));
}

TEST_F(CommandLineTest, EveryMessageIsInOneLanguage)
{
    // English when the language file lies beside the program: nothing Hungarian is left, so
    // every byte is ASCII apart from the paths, which are ASCII here too.
    const QStringList runs[] = {
        {"help"},
        {"help", "organize"},
        {"help", "info"},
        {"help", "clean-empty"},
        {"help", "send"},
        {"help", "undo"},
        {"organize", "--fast"},
        {"organize", "--output", "out", "nothing-here"},
        {"clean-empty", "missing"},
        {"info", "."},
        {"nosuch"},
        {"undo"},
        {"undo", "--list"},
    };
    // Whole Hungarian words are checked as well as the ASCII rule, since some Hungarian words are
    // plain ASCII.
    static const QRegularExpression hungarianWords(QStringLiteral("\\b(nincs|mappa|könyv|Használat|Bővebben|Kész)\\b"));
    for (const QStringList& args : runs) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CliRun english = m_cli.Run(args);
        for (const QString& text : {english.out, english.err}) {
            // Every character below 0x80 shows that no accented Hungarian letter reached the
            // English output.
            for (const QChar c : text) EXPECT_LT(c.unicode(), 0x80) << text.toStdString();
            EXPECT_FALSE(text.contains(hungarianWords)) << text.toStdString();
        }
        // A Hungarian runner on the same home reads "config" rather than "config-english", so the
        // same arguments run again in Hungarian. Its output must hold none of the English words,
        // and it must end with the same exit code.
        CliRunner hungarian(m_dir.path(), Language::Hungarian);
        const CliRun magyar = hungarian.Run(args);
        const QString said = magyar.out + magyar.err;
        EXPECT_FALSE(
            said.contains(QRegularExpression(QStringLiteral("\\b(Usage|Try|unknown|found|folder|Commands)\\b"))))
            << said.toStdString();
        EXPECT_EQ(magyar.exitCode, english.exitCode);
    }
}

TEST_F(CommandLineTest, CleanEmptyPromptAnswersAndHelpAgree)
{
    // Hungarian confirms with i, igen or y, and English with y or YES but not i; an empty line
    // declines. A confirmed run exits 0 and removes tree together with its empty child, and a
    // declined run exits 1 and leaves tree in place.
    const struct {
        Language language;
        QByteArray answer;
        bool removes;
    } cases[] = {
        {Language::Hungarian, "i\n", true},  {Language::Hungarian, "igen\n", true}, {Language::Hungarian, "y\n", true},
        {Language::Hungarian, "n\n", false}, {Language::Hungarian, "\n", false},    {Language::English, "y\n", true},
        {Language::English, "YES\n", true},  {Language::English, "i\n", false},     {Language::English, "no\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        const bool english = c.language == Language::English;
        CliRunner cli(m_dir.path(), c.language);
        // The tree is made again for every row, because each confirming row deletes it.
        QDir().mkpath(Path("tree/empty"));
        const CliRun run = cli.Run({"clean-empty", "tree"}, c.answer);
        EXPECT_TRUE(run.err.contains(english ? "[y/N]" : "[i/N]")) << run.err.toStdString();
        EXPECT_EQ(run.exitCode, c.removes ? 0 : 1);
        EXPECT_EQ(Exists(Path("tree")), !c.removes);
        if (c.removes) {
            // The help names every answer that confirms.
            const QString help = cli.Run({"help", "clean-empty"}).out;
            // The answer, trimmed and lower-cased ("YES\n" becomes "yes"), must appear as a whole
            // word in the command's help.
            const QString word = QString::fromUtf8(c.answer.trimmed().toLower());
            EXPECT_TRUE(help.contains(QRegularExpression("\\b" + word + "\\b"))) << help.toStdString();
            // The count is 2 because both tree/empty and tree itself end up empty and are removed.
            EXPECT_TRUE(
                run.err.endsWith(english ? "Ready (2 empty folders removed)\n" : "Kész (2 üres mappa törölve)\n"))
                << run.err.toStdString();
        } else {
            EXPECT_TRUE(run.err.endsWith(english ? "Nothing was removed.\n" : "Nem törlődött semmi.\n"));
        }
    }
}

// clean-empty names each folder it removed in the language of its other lines, and counts a
// single folder as one.
TEST_F(CommandLineTest, CleanEmptySpeaksOneLanguageAndCountsOneFolderAsOne)
{
    for (const Language language : {Language::English, Language::Hungarian}) {
        const bool english = language == Language::English;
        CliRunner cli(m_dir.path(), language);
        QDir().mkpath(Path("keep/empty"));
        // The file keeps "keep" from being empty, so only keep/empty goes and the count is one.
        WriteFile(Path("keep/book.epub"), "x");
        const CliRun run = cli.Run({"clean-empty", "--yes", "keep"});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        // stdout holds exactly one line: the word for "removed" in the run's language, a tab, and
        // the full path.
        EXPECT_EQ(run.Lines(), QStringList{(english ? "removed\t" : "törölve\t") + Path("keep/empty")});
        EXPECT_TRUE(run.err.endsWith(english ? "Ready (1 empty folder removed)\n" : "Kész (1 üres mappa törölve)\n"))
            << run.err.toStdString();
    }
}

TEST_F(CommandLineTest, SendWithNoWindowRunningSaysSo)
{
    QDir().mkpath(Path("runtime"));
    // XDG_RUNTIME_DIR points at an empty folder readable only by its owner, so send finds no
    // window to reach.
    QFile::setPermissions(Path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_cli.SetEnvironment("XDG_RUNTIME_DIR", Path("runtime"));
    // The path sent is an existing folder, so the only complaint left is the missing window.
    const CliRun run = m_cli.Run({"send", Path("runtime")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "varnok-cli send: no Varnok window is running\n");
}

// The window passes over a path it cannot list; the sender says why instead of reporting a
// success, before it looks for a window at all.
TEST_F(CommandLineTest, SendOfAMissingPathOrANonBookSaysWhy)
{
    QDir().mkpath(Path("runtime"));
    QFile::setPermissions(Path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_cli.SetEnvironment("XDG_RUNTIME_DIR", Path("runtime"));
    QFile notes(Path("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    // The book has an upper-case extension, so the suffix check below is tested without regard to
    // case.
    const QString book = Book("book.EPUB", "T");
    // Send looks at names only: the window reads the books.
    for (const char* name : {"scan.PDF", "tale.fb2.zip"}) {
        QFile other(Path(QLatin1String(name)));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    }
    // A missing path or a name with no book suffix fails with its own message before any window is
    // looked for. Every other path reaches the window check and reports that no window is running.
    const struct {
        QString path;
        int exitCode;
        QString err;
    } cases[] = {
        {Path("missing.epub"), 1, "varnok-cli send: no such file or folder: " + Path("missing.epub") + "\n"},
        {Path("notes.txt"), 1,
         "varnok-cli send: not a book file (its name does not end in .epub, .pdf, .mobi, .azw, .azw3, .prc, .fb2, "
         ".fb2.zip, .cbz or .cbr): " +
             Path("notes.txt") + "\n"},
        // A book of any format, or a folder, goes on to the window, which is not there.
        {book, 1, "varnok-cli send: no Varnok window is running\n"},
        {Path("scan.PDF"), 1, "varnok-cli send: no Varnok window is running\n"},
        {Path("tale.fb2.zip"), 1, "varnok-cli send: no Varnok window is running\n"},
        {Path("runtime"), 1, "varnok-cli send: no Varnok window is running\n"},
    };
    for (const auto& c : cases) {
        const CliRun run = m_cli.Run({"send", c.path});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.path.toStdString();
        EXPECT_EQ(run.err, c.err) << c.path.toStdString();
    }
    // SetLanguage changes the config folder of the next run, so the same missing path is now
    // reported in Hungarian.
    m_cli.SetLanguage(Language::Hungarian);
    EXPECT_EQ(m_cli.Run({"send", Path("missing.epub")}).err,
              "varnok-cli send: nincs ilyen fájl vagy mappa: " + Path("missing.epub") + "\n");
}

}  // namespace
