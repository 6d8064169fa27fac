// varnok-cli organize and info on the faults people meet first: an output folder that cannot take
// books, a folder that cannot be made, an output folder inside a searched one, no books at all,
// the summary on a terminal, and names that would break the one-line-per-book text.

#include "OrganizeCliFixture.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace clitest;
using namespace testsupport;

namespace {

// Seven output folders that cannot take books, each tried with five books: the program must stop
// before any book with exit 2 and nothing on stdout, and say a single line with the cleaned path
// and the system's reason.
TEST_F(CliTest, AnOutputFolderThatCannotTakeBooksIsSaidOnceWithTheSystemsReason)
{
    QStringList books;
    for (int i = 0; i < 5; ++i)
        books << Book(QStringLiteral("b%1.epub").arg(i), QStringLiteral("T%1").arg(i), QStringLiteral("C"));
    // A plain file where a folder is needed gives "Not a directory", both as the output itself and
    // as a level above it.
    WriteFile(m_dir.filePath(QStringLiteral("plainfile")), "x");
    const QString locked = m_dir.filePath(QStringLiteral("locked"));
    QDir().mkpath(locked);
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    // A link to a drive that is not mounted leads nowhere: no folder can be made in its place.
    const QString unmounted = m_dir.filePath(QStringLiteral("ereader"));
    // Nothing makes media/EREADER, so the link leads nowhere.
    ASSERT_TRUE(QFile::link(m_dir.filePath(QStringLiteral("media/EREADER")), unmounted));
    m_cli.SetLanguage(Language::English);
    m_cli.SetDropPermissionOverride(true);

    const struct {
        QString output;
        QStringList extra;
        QString reason;
    } cases[] = {
        {m_dir.filePath(QStringLiteral("plainfile/out")), {}, QStringLiteral("Not a directory")},
        {m_dir.filePath(QStringLiteral("plainfile")), {}, QStringLiteral("Not a directory")},
        {locked, {}, QStringLiteral("Permission denied")},
        {locked + QStringLiteral("/new"), {}, QStringLiteral("Permission denied")},
        {locked + QStringLiteral("/new"), {QStringLiteral("--dry-run")}, QStringLiteral("Permission denied")},
        {unmounted, {}, QStringLiteral("Not a directory")},
        {unmounted, {QStringLiteral("--dry-run")}, QStringLiteral("Not a directory")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output.toStdString() + " " + c.extra.join(' ').toStdString());
        // The extra options go before the books, after the output folder.
        const CliRun run = Cli(QStringList{QStringLiteral("organize"), QStringLiteral("--output"), c.output} + c.extra +
                               books);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.isEmpty()) << "not one book was tried";
        // The whole of stderr is compared, so the reason must be said exactly once and no per-book
        // line may follow.
        EXPECT_EQ(run.err,
                  QStringLiteral("varnok-cli organize: cannot use the output folder %1: %2\n")
                      .arg(QDir::cleanPath(c.output), c.reason));
    }
    // Nothing was made inside the locked folder, with or without --dry-run.
    EXPECT_EQ(TreeOf(locked), QStringList());
}

TEST_F(CliTest, AFolderThatCannotBeMadeForOneBookNamesTheSystemsReason)
{
    const QString book = Book(QStringLiteral("s.epub"), QStringLiteral("T"), QStringLiteral("C"),
                              QStringLiteral("Saga"));
    const QString authorFolder = m_out + QStringLiteral("/C");
    QDir().mkpath(authorFolder);
    // Owner read and search only, so the series level Saga cannot be made below the author folder.
    QFile::setPermissions(authorFolder, QFile::ReadOwner | QFile::ExeOwner);
    m_cli.SetLanguage(Language::English);
    m_cli.SetDropPermissionOverride(true);
    const CliRun run = Cli({QStringLiteral("organize"), QStringLiteral("--output"), m_out, QStringLiteral("--levels"),
                            QStringLiteral("author,series"), book});
    // Write is given back at once after the run, before the checks, so the temporary folder can be
    // removed whatever they find.
    QFile::setPermissions(authorFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(run.exitCode, 1);
    // The book's stdout line starts with outcome 4.
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("4\t"))) << run.out.toStdString();
    // The error names the book and the exact folder that could not be made, with the system's
    // reason.
    EXPECT_EQ(run.err,
              QStringLiteral("varnok-cli organize: %1: cannot create the folder %2/Saga/: Permission denied\n")
                  .arg(book, authorFolder));
}

TEST_F(CliTest, AnOutputFolderInsideASearchedFolderIsLeftOut)
{
    Book(QStringLiteral("lib/a.epub"), QStringLiteral("A"), QStringLiteral("C"));
    Book(QStringLiteral("lib/deep/b.epub"), QStringLiteral("B"), QStringLiteral("C"));
    const QString lib = m_in + QStringLiteral("/lib");
    const QString sorted = lib + QStringLiteral("/sorted");
    m_cli.SetLanguage(Language::English);
    // sorted lies inside lib, and lib inside m_in, so both searched folders hold the output.
    const QStringList args = {QStringLiteral("organize"), QStringLiteral("--output"), sorted, lib, m_in};

    const CliRun first = Cli(args);
    // The books under lib are found again through m_in: two filed, then the same two a second
    // time, four lines in all.
    EXPECT_EQ(first.exitCode, 1) << "the second folder meets the same books again";
    EXPECT_EQ(first.Lines().size(), 4);
    EXPECT_EQ(first.err.count(QStringLiteral("leaves it out")), 0) << "the folder is not there yet";

    // Now sorted exists and holds the copies; if it were searched, its books would add lines
    // beyond four.
    const CliRun second = Cli(args);
    EXPECT_EQ(second.Lines().size(), 4) << "the collection's own books are not picked up: " << second.out.toStdString();
    EXPECT_FALSE(second.out.contains(sorted + QStringLiteral("/C/C - A.epub\n")));
    // The note names lib, the first searched folder that holds the output.
    EXPECT_EQ(second.err.count(
                  QStringLiteral("varnok-cli organize: the output folder %1 lies inside %2; the search leaves it out\n")
                      .arg(sorted, lib)),
              1)
        << second.err.toStdString();
    // Said once, even though sorted also lies inside m_in.
    EXPECT_EQ(second.err.count(QStringLiteral("leaves it out")), 1) << "said once";
    // Only the two books' copies are in sorted/C, so no copy was filed again from the collection.
    EXPECT_EQ(TreeOf(sorted + QStringLiteral("/C")).size(), 2);
}

TEST_F(CliTest, NoBooksFoundIsSaidAndDecidesTheExitStatus)
{
    const QString book = Book(QStringLiteral("one.epub"), QStringLiteral("One"), QStringLiteral("C"));
    const QString empty = m_dir.filePath(QStringLiteral("empty"));
    QDir().mkpath(empty + QStringLiteral("/sub"));
    WriteFile(empty + QStringLiteral("/sub/notes.txt"), "not a book");
    m_cli.SetLanguage(Language::English);
    // Each case's stderr must be just this note after the command's name.
    const QString note = QStringLiteral(": no books found in %1\n").arg(empty);

    const struct {
        QStringList args;
        int exitCode;
        int lines;
    } cases[] = {
        {{QStringLiteral("organize"), QStringLiteral("--output"), m_out, empty}, 1, 0},
        {{QStringLiteral("organize"), QStringLiteral("--dry-run"), QStringLiteral("--output"), m_out, empty}, 1, 0},
        {{QStringLiteral("info"), empty}, 1, 0},
        {{QStringLiteral("info"), QStringLiteral("--json"), empty, book}, 0, 1},
        {{QStringLiteral("organize"), QStringLiteral("--output"), m_out, empty, book}, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // Checked before every run, so only the last case may make the output folder, which is why
        // it comes last.
        EXPECT_FALSE(Exists(m_out)) << "nothing to file makes no output folder";
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_EQ(run.err, QStringLiteral("varnok-cli ") + c.args.first() + note);
        EXPECT_EQ(run.Lines().size(), c.lines);
    }
    EXPECT_TRUE(Exists(m_out + QStringLiteral("/C/C - One.epub")));
}

TEST_F(CliTest, OnATerminalThePassEndsWithOneSummaryLine)
{
    const QString good = Book(QStringLiteral("good.epub"), QStringLiteral("Good"), QStringLiteral("C"));
    const QString twice = Book(QStringLiteral("twice.epub"), QStringLiteral("Twice"), QStringLiteral("C"));
    const QString broken = m_in + QStringLiteral("/broken.epub");
    WriteFile(broken, "not a zip");
    const QStringList args = {
        QStringLiteral("organize"), QStringLiteral("--output"), m_out, good, twice, twice, broken};
    // good and twice are filed, the second twice is already there as the same book, and broken is
    // unreadable; \x1b[K clears the progress line and \r* allows the terminal's carriage returns.
    const QRegularExpression summary(QStringLiteral(
        "\x1b\\[KReady: 2 filed, 1 already there, 0 failed, 1 unreadable; already there: 1 the same book, "
        "[0-9]+\\.[0-9] s\r*\n$"));

    m_cli.SetLanguage(Language::English);
    const CliRun terminal = m_cli.RunOnTerminal(args);
    // Exit 1 because not every book was filed.
    EXPECT_EQ(terminal.exitCode, 1);
    EXPECT_EQ(terminal.Lines().size(), 4);
    EXPECT_TRUE(terminal.err.contains(summary)) << terminal.err.toStdString();
    EXPECT_EQ(terminal.err.count(QStringLiteral("Ready:")), 1);

    // The output is removed so that the Hungarian run files the same books anew instead of finding
    // them already there.
    QDir(m_out).removeRecursively();
    m_cli.SetLanguage(Language::Hungarian);
    const CliRun magyar = m_cli.RunOnTerminal(args);
    // The Hungarian summary writes its seconds with a decimal comma.
    EXPECT_TRUE(magyar.err.contains(QRegularExpression(QStringLiteral(
        "\x1b\\[KKész: 2 elhelyezve, 1 már megvolt, 0 sikertelen, 1 olvashatatlan; már megvolt: 1 ugyanaz a könyv, "
        "[0-9]+,[0-9] mp\r*\n$"))))
        << magyar.err.toStdString();

    // Not on a terminal, and not with --json: the lines alone.
    QDir(m_out).removeRecursively();
    // The language is still Hungarian here, so the absence of "Kész:" shows the piped run prints
    // no summary.
    const CliRun piped = Cli(args);
    EXPECT_FALSE(piped.err.contains(QStringLiteral("Kész:")));
    QDir(m_out).removeRecursively();
    // On a terminal, but --json still prints only the four lines and no summary.
    const CliRun json = m_cli.RunOnTerminal(args + QStringList{QStringLiteral("--json")});
    EXPECT_EQ(json.Lines().size(), 4);
    EXPECT_FALSE(json.err.contains(QStringLiteral("Kész:"))) << json.err.toStdString();
}

TEST_F(CliTest, TextOutputWritesControlCharactersAsEscapes)
{
    // A tab, a line break or another control character is legal in a Linux name and in metadata;
    // the text output shows them as `ls -b` does, so each book stays one line. JSON keeps them.
    const QString book = Book(QStringLiteral("odd\tname\x01\x7f\\.epub"), QStringLiteral("Tab\there"),
                              QStringLiteral("Line\nbreak"));
    // The expected form: tab as \t, other control bytes as \xNN, and the backslash doubled so that
    // the escape stays readable both ways.
    const QString escapedBook = m_in + QStringLiteral("/odd\\tname\\x01\\x7f\\\\.epub");

    const CliRun organized = Cli({QStringLiteral("organize"), QStringLiteral("--output"), m_out, book});
    EXPECT_EQ(organized.exitCode, 0) << organized.err.toStdString();
    ASSERT_EQ(organized.Lines().size(), 1) << organized.out.toStdString();
    // Escaping keeps the name's tab from adding a field, so the line splits into exactly four.
    const QStringList fields = organized.Lines().first().split(QLatin1Char('\t'));
    ASSERT_EQ(fields.size(), 4);
    // The target shows the escapes while the file on disk keeps the real characters.
    EXPECT_EQ(fields[2], m_out + QStringLiteral("/Line\\nbreak/Line\\nbreak - Tab\\there.epub"));
    EXPECT_EQ(fields[3], escapedBook);
    EXPECT_EQ(ReadFile(m_out + QStringLiteral("/Line\nbreak/Line\nbreak - Tab\there.epub")), ReadFile(book));

    const CliRun json = Cli({QStringLiteral("organize"), QStringLiteral("--dry-run"), QStringLiteral("--json"),
                             QStringLiteral("--output"), m_dir.filePath(QStringLiteral("other")), book});
    ASSERT_EQ(json.Lines().size(), 1);
    // JSON gives the raw name, control characters included.
    EXPECT_EQ(QJsonDocument::fromJson(json.Lines().first().toUtf8()).object().value(QStringLiteral("file")).toString(),
              book);

    const CliRun info = Cli({QStringLiteral("info"), book});
    EXPECT_EQ(info.exitCode, 0);
    const QStringList lines = info.out.split(QLatin1Char('\n'));
    // info's first line is the escaped path, and its fields are escaped the same way.
    EXPECT_EQ(lines.first(), escapedBook);
    EXPECT_TRUE(lines.contains(QStringLiteral("  Title: Tab\\there"))) << info.out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("  Creator: Line\\nbreak"))) << info.out.toStdString();
}

TEST_F(CliTest, MessagesOnStderrEscapeTheControlCharactersOfNames)
{
    // A name can carry a terminal escape sequence; the error about it and the progress line must
    // not send it to the terminal.
    const QString raw = QStringLiteral("bad\x1b[31m\nname.epub");
    const QString escaped = QStringLiteral("bad\\x1b[31m\\nname.epub");
    const QString broken = m_in + QLatin1Char('/') + raw;
    {
        // Written by hand and not a zip, so reading fails and the error has to name the file.
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a zip archive");
    }
    const QStringList args{QStringLiteral("organize"), QStringLiteral("--output"), m_out, broken};
    // Both a pipe and a terminal are tried, since on a terminal the progress line also names the
    // file.
    for (const bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "on a terminal" : "to a pipe");
        const CliRun run = terminal ? m_cli.RunOnTerminal(args) : Cli(args);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.err.contains(escaped)) << run.err.toStdString();
        // Neither the escape sequence nor a raw line break from the name reaches stderr.
        EXPECT_FALSE(run.err.contains(QStringLiteral("\x1b[31m"))) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QStringLiteral("\nname"))) << run.err.toStdString();
    }
    // A source that failed is left where it was.
    EXPECT_TRUE(QFile::exists(broken));
}

}  // namespace

// Levels of the output folder that the program made for a pass go again when the pass files
// nothing, since no journal would name them to undo; once a book is filed, undo takes them back.
TEST_F(CliTest, OutputLevelsMadeForAPassThatFilesNothingAreTakenAway)
{
    const QString junk = m_in + QStringLiteral("/junk.epub");
    WriteFile(junk, "not a zip");
    const QString good = Book(QStringLiteral("good.epub"), QStringLiteral("T"), QStringLiteral("C"));
    const QString fresh = m_dir.filePath(QStringLiteral("stick"));
    const QString output = fresh + QStringLiteral("/books/new");

    // Only an unreadable book: the pass files nothing and takes away the three levels it made, up
    // to stick.
    const CliRun failed = Cli({QStringLiteral("organize"), QStringLiteral("--output"), output, junk});
    EXPECT_EQ(failed.exitCode, 1) << failed.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(fresh));

    // Levels that stood before are never taken.
    QDir().mkpath(fresh + QStringLiteral("/books"));
    // books stood before this pass, so only new is taken away.
    const CliRun again = Cli({QStringLiteral("organize"), QStringLiteral("--output"), output, junk});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(QFileInfo(fresh + QStringLiteral("/books")).isDir());
    EXPECT_FALSE(QFileInfo::exists(output));
    // Removed so the next pass again has to make all three levels.
    QDir(fresh).removeRecursively();

    // One book filed, so the levels stay, and the exit code is still 1 because of junk.
    const CliRun filed = Cli({QStringLiteral("organize"), QStringLiteral("--output"), output, junk, good});
    EXPECT_EQ(filed.exitCode, 1);
    ASSERT_EQ(TreeOf(output).filter(QStringLiteral(".epub")).size(), 1) << TreeOf(output).join(' ').toStdString();
    const CliRun undo = Cli({QStringLiteral("undo")});
    EXPECT_EQ(undo.exitCode, 0) << undo.err.toStdString();
    // Undo takes back the copy and every level the pass made.
    EXPECT_FALSE(QFileInfo::exists(fresh));
}
