// How varnok-cli watch takes its settings: from the command line, or from a watch.conf as the
// service runs it. A mistake ends it at once with one clear message and status 2.

#include "WatchFixture.h"

#include <QFile>
#include <QProcess>

using namespace clitest;
using namespace testsupport;

namespace {

// Each wrong command line runs as a separate watch process and must end with status 2, the
// expected message on stderr and nothing on stdout.
TEST_F(WatchTest, UsageErrorsEndTheWatchAtOnceWithStatusTwo)
{
    // A real book file in "in" gives the "not a folder" case a path that exists but is a file.
    const QString file = Book("book.epub", "Not A Folder");
    const QString conf = m_dir.filePath("watch.conf");
    // The file's contents are valid, so the two --config cases below fail only because of the
    // extra folder or option.
    WriteFile(conf, "output = ~/out\nfolder = ~/in\n");
    struct Case {
        QStringList args;
        QString says;
    };
    const Case cases[] = {
        {{"--output", m_out}, "no folder to watch given"},
        {{m_in}, "--output DIR is required"},
        {{"--output", m_in, m_in}, "the output folder cannot be a watched folder"},
        {{"--output", m_out, file}, "not a folder: " + file},
        {{"--output", m_out, "--rename", "sideways", m_in}, "unknown rename mode 'sideways'"},
        {{"--output", m_out, "--levels", "author,shoe", m_in}, "unknown folder level 'shoe'"},
        {{"--output", m_out, "--levels", "author", "--no-folders", m_in},
         "--levels and --no-folders exclude each other"},
        {{"--config", conf, m_in}, "--config takes no folder"},
        {{"--config", conf, "--move"}, "--config takes no other option"},
    };
    for (const Case& c : cases) {
        const CliRun run = m_cli.Run(QStringList{"watch"} + c.args);
        EXPECT_EQ(run.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    // SetUp never creates m_out, so its existence here would mean some refused run made it anyway.
    EXPECT_FALSE(Exists(m_out)) << "a refused watch made its output folder";
}

TEST_F(WatchTest, AWrongOrMissingSettingsFileGivesOneClearMessageAndStatusTwo)
{
    const QString conf = m_dir.filePath("watch.conf");
    const QString file = Book("book.epub", "Not A Folder");
    struct Case {
        // A null array, the value {} gives, means no file is written at all, so that case tests a
        // settings file that cannot be read.
        QByteArray text;  // nothing: no file at all
        QString says;
    };
    const Case cases[] = {
        {{}, "cannot read the settings file " + conf + ": "},
        {"output ~/out\nfolder = ~/in\n", conf + ":1: expected a line \"key = value\""},
        {"output = ~/out\nfolder = ~/in\n\n# colours\ncolour = red\n", conf + ":5: unknown key \"colour\""},
        {"output = ~/out\nfolder = ~/in\nrename = upside-down\n", conf + ":3: unknown rename mode 'upside-down'"},
        {"output = ~/out\nfolder = ~/in\nlevels = author, shoe\n", conf + ":3: unknown folder level 'shoe'"},
        {"output = ~/out\nfolder = ~/in\nmove = perhaps\n", conf + ":3: \"move\" takes yes or no, not \"perhaps\""},
        {"output = ~/out\nfolder = in\n", conf + ":2: \"folder\" must be an absolute path or begin with ~/"},
        {"output = ~/out\noutput = ~/other\nfolder = ~/in\n", conf + ":2: \"output\" is given twice"},
        {"folder = ~/in\n", conf + ": no output (the output folder) is given"},
        {"output = ~/out\n", conf + ": no folder to watch is given"},
        {"output = ~/out\nfolder = ~/in\nlevels = author\nno-folders = yes\n",
         conf + ": levels and no-folders exclude each other"},
        {"output = ~/out\nfolder = " + file.toUtf8() + "\n", conf + ": not a folder: " + file},
        {"output = ~/in\nfolder = ~/in\n", conf + ": the output folder cannot be a watched folder"},
    };
    for (const Case& c : cases) {
        // Removing the file first keeps the previous case's file from lingering into the
        // missing-file case.
        QFile::remove(conf);
        if (!c.text.isNull()) WriteFile(conf, c.text);
        const CliRun run = m_cli.Run({"watch", "--config", conf});
        EXPECT_EQ(run.exitCode, 2) << c.text.toStdString();
        // One line, and the usage text is no help for a file.
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString() << "\nwanted: " << c.says.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}

TEST_F(WatchTest, ASettingsFileRunsTheWatchItDescribes)
{
    const QString more = m_dir.filePath("more");
    QDir().mkpath(more);
    const QString conf = m_dir.filePath("watch.conf");
    // The fourth line has extra spaces and ends in \r\n; the test expects both trimmed, so ~/more
    // becomes a second watched folder next to ~/in.
    WriteFile(conf,
              "# Books from two folders, moved into ~/out by language and author.\n"
              "output = ~/out\n"
              "folder = ~/in\n"
              "  folder   =   ~/more  \r\n"
              "move = yes\n"
              "rename = title-author\n"
              "levels = language,author\n"
              "new-only = no\n"
              "notify = no\n");
    WatchRun watch(m_cli, {"--config", conf});
    ASSERT_TRUE(watch.WaitUntilWatching()) << watch.Err().toStdString();
    // The book is copied into "more", not "in", so filing it proves the second folder line took
    // effect.
    ASSERT_EQ(QProcess::execute("cp", {Staged("a.epub", "From More"), more + "/a.epub"}), 0);
    const QStringList lines = watch.WaitForLines(1);
    ASSERT_EQ(lines.size(), 1) << watch.Err().toStdString();
    EXPECT_TRUE(lines[0].startsWith("1\t")) << lines[0].toStdString();
    // The path follows levels = language,author ("en", then the author), and rename = title-author
    // puts the title before the author in the name.
    EXPECT_TRUE(Exists(m_out + "/en/Ann Author/From More - Ann Author.epub"));
    // Because of move = yes, the watch must remove the source file.
    EXPECT_FALSE(Exists(more + "/a.epub"));
    EXPECT_EQ(watch.Stop(), 0);
}

}  // namespace
