// varnok-cli organize and clean-empty, run as real processes on real trees.

#include "OrganizeCliFixture.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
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

// Each argument list below is a usage mistake: no --output, a --rename or --levels value that is
// not accepted, --levels together with --no-folders, an unknown flag, an option missing its value,
// and clean-empty with no folder, two folders or an unknown flag. Every case must exit with 2,
// print nothing on stdout and explain itself on stderr.
TEST_F(CliTest, UsageErrorsExitWithTwoAndTouchNothing)
{
    const QString book = Book(QStringLiteral("b.epub"), QStringLiteral("T"), QStringLiteral("C"));
    const QStringList cases[] = {
        {QStringLiteral("organize")},
        {QStringLiteral("organize"), book},
        {QStringLiteral("organize"), QStringLiteral("--output"), m_out},
        {QStringLiteral("organize"), QStringLiteral("--output"), m_out, QStringLiteral("--rename"),
         QStringLiteral("sideways"), book},
        {QStringLiteral("organize"), QStringLiteral("--output"), m_out, QStringLiteral("--levels"),
         QStringLiteral("author,genre"), book},
        {QStringLiteral("organize"), QStringLiteral("--output"), m_out, QStringLiteral("--levels"),
         QStringLiteral("author"), QStringLiteral("--no-folders"), book},
        {QStringLiteral("organize"), QStringLiteral("--output"), m_out, QStringLiteral("--fast"), book},
        {QStringLiteral("organize"), book, QStringLiteral("--output")},
        {QStringLiteral("organize"), QStringLiteral("--output"), m_out, book, QStringLiteral("--author")},
        {QStringLiteral("clean-empty")},
        {QStringLiteral("clean-empty"), m_in, m_out},
        {QStringLiteral("clean-empty"), m_in, QStringLiteral("--force")},
    };
    // SCOPED_TRACE prints the joined arguments, so a failing expectation names the case it came
    // from.
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const CliRun run = Cli(args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_FALSE(run.err.isEmpty());
    }
    // Checked only after every case has run, so an output folder made by any one of them fails the
    // test, and the book must still be in place.
    EXPECT_FALSE(Exists(m_out));
    EXPECT_TRUE(Exists(book));
}

TEST_F(CliTest, OrganizeFilesBooksAndFoldersInTheOrderGiven)
{
    const QString single = Book(QStringLiteral("single.epub"), QStringLiteral("Solo"), QStringLiteral("Zed"));
    Book(QStringLiteral("shelf/a.epub"), QStringLiteral("Alpha"), QStringLiteral("Kiss Anna"));
    Book(QStringLiteral("shelf/deeper/b.EPUB"), QStringLiteral("Beta"), QStringLiteral("Kiss Anna"));
    WriteFile(m_in + QStringLiteral("/shelf/readme.txt"), "not a book");
    const QString missing = m_in + QStringLiteral("/missing.epub");

    const CliRun run = Cli({QStringLiteral("organize"), QStringLiteral("--output"), m_out, single,
                            m_in + QStringLiteral("/shelf"), missing});

    // Exit code 1 means at least one row did not file. Here that row is the missing path, while
    // the other three file normally.
    EXPECT_EQ(run.exitCode, 1) << "one book could not be read";
    const QStringList lines = run.Lines();
    // Four rows: three books and the missing path. If readme.txt had been taken for a book, there
    // would be five.
    ASSERT_EQ(lines.size(), 4) << run.out.toStdString();
    // Each stdout row has four tab-separated fields: outcome number, status text, display path and
    // source path. A row that failed (outcome 4) has an empty display field.
    const struct {
        int outcome;
        QString display;
        QString source;
    } expected[] = {
        {1, m_out + QStringLiteral("/Zed/Zed - Solo.epub"), single},
        {1, m_out + QStringLiteral("/Kiss Anna/Kiss Anna - Alpha.epub"), m_in + QStringLiteral("/shelf/a.epub")},
        {1, m_out + QStringLiteral("/Kiss Anna/Kiss Anna - Beta.EPUB"), m_in + QStringLiteral("/shelf/deeper/b.EPUB")},
        {4, QString(), missing},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(lines[i].toStdString());
        const QStringList fields = lines[i].split(QLatin1Char('\t'));
        ASSERT_EQ(fields.size(), 4);
        EXPECT_EQ(fields[0].toInt(), expected[i].outcome);
        // The status text is checked against the outcome with the fixture's StatusFits.
        EXPECT_TRUE(StatusFits(expected[i].outcome, fields[1]));
        EXPECT_EQ(fields[2], expected[i].display);
        EXPECT_EQ(fields[3], expected[i].source);
        // Without --move the pass copies, so both the source and the filed book can be read and
        // must hold the same bytes.
        if (expected[i].outcome == 1) {
            EXPECT_EQ(ReadFile(fields[2]), ReadFile(fields[3]));
        }
    }
    EXPECT_TRUE(run.err.contains(missing)) << run.err.toStdString();

    // The same books again: every target exists now.
    const CliRun again = Cli({QStringLiteral("organize"), QStringLiteral("--output"), m_out, single});
    // Run again on the first book, whose target now exists, the row gets outcome 3 and the run
    // exits with 1.
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.out.startsWith(QStringLiteral("3\t")));
}

// A folder of every format: each book filed under its own extension, the formats of one book side
// by side, an unreadable one said why on stderr; undo takes every book back.
TEST_F(CliTest, AFolderOfEveryFormatIsFiledSideBySideAndUndoneWhole)
{
    // English is set so that the stderr reason for the locked PDF can be matched word for word.
    m_cli.SetLanguage(Language::English);
    const QString herbert = QStringLiteral("Frank Herbert");
    // Eight files of one book (title Dune, same author) in eight formats, all in one folder.
    // Because every one shares the same title and author, they can only stay apart through their
    // extensions.
    for (const char* name :
         {"dune.epub", "dune.pdf", "dune.azw3", "dune.prc", "dune.fb2", "dune.fb2.zip", "dune.cbz", "dune.cbr"})
        Book(QStringLiteral("mixed/") + QLatin1String(name), QStringLiteral("Dune"), herbert);
    // The password-protected PDF is the only row expected not to file.
    fixtures::WriteLockedPdf(m_in + QStringLiteral("/mixed/locked.pdf"));
    // The whole input tree is recorded before the move, so the undo below can be checked against
    // it.
    const QString before = TreeOf(m_in).join(QLatin1Char('\n'));

    const CliRun run = Cli({QStringLiteral("organize"), QStringLiteral("--output"), m_out, QStringLiteral("--move"),
                            QStringLiteral("--json"), m_in + QStringLiteral("/mixed")});
    EXPECT_EQ(run.exitCode, 1) << "the locked book was not filed";
    // Rows are keyed by the file name of their "file" field, which gives nine distinct keys: eight
    // dune files plus locked.pdf.
    QMap<QString, QJsonObject> byName;
    for (const QString& line : run.Lines()) {
        const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
        byName.insert(QFileInfo(object.value(QStringLiteral("file")).toString()).fileName(), object);
    }
    ASSERT_EQ(byName.size(), 9) << run.out.toStdString();
    for (const char* name :
         {"dune.epub", "dune.pdf", "dune.azw3", "dune.prc", "dune.fb2", "dune.fb2.zip", "dune.cbz", "dune.cbr"}) {
        SCOPED_TRACE(name);
        const QJsonObject line = byName.value(QLatin1String(name));
        EXPECT_EQ(line.value(QStringLiteral("outcome")).toInt(), 1);
        // Everything after the four letters "dune" is the extension. For example,
        // "dune.fb2.zip".mid(4) is ".fb2.zip", so the double extension must survive whole in the
        // target name.
        const QString extension = QLatin1String(name).mid(4);  // after "dune"
        EXPECT_EQ(line.value(QStringLiteral("target")).toString(),
                  m_out + QStringLiteral("/Frank Herbert/Frank Herbert - Dune") + extension);
    }
    EXPECT_EQ(byName.value(QStringLiteral("locked.pdf")).value(QStringLiteral("outcome")).toInt(), 4);
    EXPECT_TRUE(run.err.contains(m_in + QStringLiteral("/mixed/locked.pdf: the book is protected by a password")))
        << run.err.toStdString();
    // Exactly eight entries under the author folder: the locked PDF added nothing there.
    EXPECT_EQ(TreeOf(m_out + QStringLiteral("/Frank Herbert")).size(), 8);

    const CliRun undo = Cli({QStringLiteral("undo")});
    EXPECT_EQ(undo.exitCode, 0) << undo.err.toStdString();
    // After the undo the input tree must match the recorded listing, including the mixed folder
    // that the move had emptied of its eight books.
    EXPECT_EQ(TreeOf(m_in).join(QLatin1Char('\n')), before);
    // The author folder was made by the pass, so the undo removes it as well.
    EXPECT_FALSE(Exists(m_out + QStringLiteral("/Frank Herbert")));
}

TEST_F(CliTest, JsonLinesMoveAndLevels)
{
    // The fourth argument gives the book the series "Saga".
    const QString book = Book(QStringLiteral("m.epub"), QStringLiteral("Dune"), QStringLiteral("Herbert"),
                              QStringLiteral("Saga"));
    const QByteArray data = ReadFile(book);
    // This uses the --output=value form instead of a separate argument.
    const CliRun run = Cli({QStringLiteral("organize"), QStringLiteral("--output=") + m_out, QStringLiteral("--move"),
                            QStringLiteral("--rename"), QStringLiteral("title-author"), QStringLiteral("--levels"),
                            QStringLiteral("series,author"), QStringLiteral("--json"), book});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_EQ(run.Lines().size(), 1);
    const QJsonObject line = QJsonDocument::fromJson(run.Lines().first().toUtf8()).object();
    // The levels are given as "series,author", yet the author folder still sits above the series
    // folder. AsciiNamesOnRequest gives them in the other order and gets the same nesting.
    const QString target = m_out + QStringLiteral("/Herbert/Saga/Dune - Herbert.epub");
    EXPECT_EQ(line.value(QStringLiteral("file")).toString(), book);
    EXPECT_EQ(line.value(QStringLiteral("outcome")).toInt(), 1);
    EXPECT_EQ(line.value(QStringLiteral("status")).toString(), QStringLiteral("Ok"));
    EXPECT_EQ(line.value(QStringLiteral("target")).toString(), target);
    // When the target name needed no change, "display" and "target" are the same path.
    EXPECT_EQ(line.value(QStringLiteral("display")).toString(), target);
    EXPECT_EQ(ReadFile(target), data);
    // --move leaves no book at the source.
    EXPECT_FALSE(Exists(book));
}

// Each book already there says which kind of clash it is, in the status text and as a stable code
// for scripts; the books that file say nothing of it.
TEST_F(CliTest, JsonNamesTheKindOfEachClash)
{
    m_cli.SetLanguage(Language::English);
    // The four books are set up to reach the four kinds of row. "first" files normally. "copy" is
    // the same bytes under another name. "edition" has the same title and author but a series, so
    // it has the same target name with other bytes. "other" aims at a name that a foreign file
    // already holds.
    const QString first = Book(QStringLiteral("a.epub"), QStringLiteral("Guide"), QStringLiteral("Ann"));
    const QString copy = m_in + QStringLiteral("/copy-of-a.epub");
    WriteFile(copy, ReadFile(first));
    // Another edition under the same name (other bytes), and one whose name a stranger's file holds.
    const QString edition = Book(QStringLiteral("guide-2.epub"), QStringLiteral("Guide"), QStringLiteral("Ann"),
                                 QStringLiteral("Second"));
    const QString other = Book(QStringLiteral("b.epub"), QStringLiteral("Other"), QStringLiteral("Ann"));
    QDir().mkpath(m_out + QStringLiteral("/Ann"));
    WriteFile(m_out + QStringLiteral("/Ann/Ann - Other.epub"), "a stranger's file");

    // The dry run comes first, so it sees an empty collection apart from the foreign file, and its
    // rows must already name the same clashes the real run meets.
    for (const bool dry : {true, false}) {
        SCOPED_TRACE(dry ? "dry run" : "real");
        QStringList args{QStringLiteral("organize"),
                         QStringLiteral("--output"),
                         m_out,
                         QStringLiteral("--json"),
                         first,
                         copy,
                         edition,
                         other};
        if (dry) args << QStringLiteral("--dry-run");
        const CliRun run = Cli(args);
        ASSERT_EQ(run.Lines().size(), 4) << run.err.toStdString();
        // Row 2 is "same-book" because its bytes equal row 1's. Row 3 is "earlier-row" because row
        // 1 claimed Ann - Guide.epub in this run. Row 4 is "different-file" because of the file
        // written beforehand.
        const struct {
            int outcome;
            const char* clash;
            const char* said;
        } expected[] = {
            {1, "", ""},
            {3, "same-book", ": the same book is there already"},
            {3, "earlier-row",
             dry ? ": an earlier row would file a book there" : ": an earlier row filed a book there"},
            {3, "different-file", ": a different file of the same name is there"},
        };
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const QJsonObject line = QJsonDocument::fromJson(run.Lines()[i].toUtf8()).object();
            EXPECT_EQ(line.value(QStringLiteral("outcome")).toInt(), expected[i].outcome);
            // QJsonValue::toString gives an empty string for a missing key too, so the filed row
            // passes whether it leaves "clash" out or sets it empty.
            EXPECT_EQ(line.value(QStringLiteral("clash")).toString(), QString::fromUtf8(expected[i].clash));
            // Only the ending of the status is checked. The part before the colon is free.
            EXPECT_TRUE(line.value(QStringLiteral("status")).toString().endsWith(QString::fromUtf8(expected[i].said)));
        }
    }
}

// --on-clash files another book under a taken name with a mark of its own, recorded for undo;
// an unknown way is a usage error that touches nothing.
TEST_F(CliTest, OnClashFilesAnotherBookUnderAMarkedName)
{
    const QString first = Book(QStringLiteral("a.epub"), QStringLiteral("Guide"), QStringLiteral("Ann"));
    const QString second = Book(QStringLiteral("b.epub"), QStringLiteral("Guide"), QStringLiteral("Ann"),
                                QStringLiteral("Second"));
    // "rename" is not an accepted --on-clash value, so the run must exit with 2 before any folder
    // is made.
    const CliRun bad = Cli({QStringLiteral("organize"), QStringLiteral("--output"), m_out, QStringLiteral("--on-clash"),
                            QStringLiteral("rename"), first});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_FALSE(Exists(m_out + QStringLiteral("/Ann")));

    // With "number", the second book, whose target name is taken by the first, is filed with "
    // (2)" added before the extension.
    const CliRun run = Cli({QStringLiteral("organize"), QStringLiteral("--output"), m_out, QStringLiteral("--on-clash"),
                            QStringLiteral("number"), first, second});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(ReadFile(m_out + QStringLiteral("/Ann/Ann - Guide.epub")), ReadFile(first));
    EXPECT_EQ(ReadFile(m_out + QStringLiteral("/Ann/Ann - Guide (2).epub")), ReadFile(second));
    // One undo takes back both files, the numbered one included, and removes the Ann folder the
    // pass made.
    const CliRun undo = Cli({QStringLiteral("undo")});
    EXPECT_EQ(undo.exitCode, 0) << undo.err.toStdString();
    EXPECT_FALSE(Exists(m_out + QStringLiteral("/Ann")));
}

// --ascii-names, asked for outright (a device owner's habit): every name in ASCII letters on a file
// system that takes any, foretold by the dry run, recorded for undo, which takes the book back.
TEST_F(CliTest, AsciiNamesOnRequest)
{
    // The file name, title, author and series all hold letters outside ASCII, accented Latin and
    // Cyrillic. The expected target below shows the ASCII letters each becomes in the folders and
    // the file name.
    const QString book = Book(QStringLiteral("\u0151sz.epub"), QStringLiteral("\u0150sz"),
                              QStringLiteral("\u0422\u043e\u043b\u0441\u0442\u043e\u0439"),
                              QStringLiteral("\u00c9vszakok"));
    const QByteArray data = ReadFile(book);
    const QStringList args{QStringLiteral("organize"),      QStringLiteral("--output"),      m_out,
                           QStringLiteral("--move"),        QStringLiteral("--ascii-names"), QStringLiteral("--levels"),
                           QStringLiteral("author,series"), QStringLiteral("--json"),        book};
    const QString target = m_out + QStringLiteral("/Tolstoj/Evszakok/Tolstoj - Osz.epub");
    for (const bool dry : {true, false}) {
        SCOPED_TRACE(dry ? "dry run" : "real");
        // The dry run runs before the real one and must already report the same ASCII target.
        const CliRun run = Cli(dry ? args + QStringList{QStringLiteral("--dry-run")} : args);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        ASSERT_EQ(run.Lines().size(), 1);
        const QJsonObject line = QJsonDocument::fromJson(run.Lines().first().toUtf8()).object();
        EXPECT_EQ(line.value(QStringLiteral("target")).toString(), target);
        // Asked for, so nothing to explain.
        EXPECT_EQ(line.value(QStringLiteral("status")).toString(), QStringLiteral("Ok"));
    }
    // Only the real run has written the target. The move keeps the book's bytes.
    EXPECT_EQ(ReadFile(target), data);
    const CliRun undo = Cli({QStringLiteral("undo")});
    EXPECT_EQ(undo.exitCode, 0) << undo.err.toStdString();
    // Undo puts the book back under its original non-ASCII name.
    EXPECT_EQ(ReadFile(book), data);
    EXPECT_FALSE(Exists(m_out + QStringLiteral("/Tolstoj")));
}

// Each case runs one pair of books, one with the author HERBERT and one without an author, through
// one set of edit options. Each option applies to both books, whatever their own metadata says.
TEST_F(CliTest, EditOptionsFileEveryBookOfTheRunUnderTheGivenValue)
{
    // Targets are relative to the output folder. In the second case, ':' and '?' become '_' in the
    // file name but stay as they are in the title folder. An empty author leaves nothing before "
    // - ", as in " - Messiah.epub".
    const struct {
        const char* what;
        QStringList options;
        QStringList targets;  // of the two books, below the output folder
    } cases[] = {
        {"--author for a batch by one author",
         {QStringLiteral("--author"), QStringLiteral("Frank Herbert")},
         {QStringLiteral("Frank Herbert/Frank Herbert - Dune.epub"),
          QStringLiteral("Frank Herbert/Frank Herbert - Messiah.epub")}},
        {"--title with characters the file name cannot hold, and a title level",
         {QStringLiteral("--title=Dune: Collected?"), QStringLiteral("--levels"), QStringLiteral("title"),
          QStringLiteral("--rename"), QStringLiteral("title-author")},
         {QStringLiteral("Dune: Collected?/Dune_ Collected_ - HERBERT.epub"),
          QStringLiteral("Dune: Collected?/Dune_ Collected_ - .epub")}},
        {"--language moves both into another language folder",
         {QStringLiteral("--language"), QStringLiteral("hu"), QStringLiteral("--levels"), QStringLiteral("language")},
         {QStringLiteral("hu/HERBERT - Dune.epub"), QStringLiteral("hu/ - Messiah.epub")}},
        {"--series set, and an empty --author",
         {QStringLiteral("--series"), QStringLiteral("Dune Chronicles"), QStringLiteral("--author="),
          QStringLiteral("--levels"), QStringLiteral("series")},
         {QStringLiteral("Dune Chronicles/ - Dune.epub"), QStringLiteral("Dune Chronicles/ - Messiah.epub")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both trees are wiped so that every case starts from the same two fresh books and an
        // output folder that does not yet exist.
        QDir(m_in).removeRecursively();
        QDir(m_out).removeRecursively();
        const QString dune = Book(QStringLiteral("dune.epub"), QStringLiteral("Dune"), QStringLiteral("HERBERT"));
        const QString messiah = Book(QStringLiteral("messiah.epub"), QStringLiteral("Messiah"),
                                     QString());  // no author
        const QByteArray duneBytes = ReadFile(dune), messiahBytes = ReadFile(messiah);
        const QStringList args = QStringList{QStringLiteral("organize"), QStringLiteral("--output"), m_out} +
            c.options + QStringList{dune, messiah};

        // The dry run must not create the output folder, and its stdout must equal the real run's
        // byte for byte.
        const CliRun dry = Cli(args + QStringList{QStringLiteral("--dry-run")});
        EXPECT_FALSE(Exists(m_out));
        const CliRun real = Cli(args);
        ASSERT_EQ(real.exitCode, 0) << real.err.toStdString();
        EXPECT_EQ(dry.out, real.out);
        const QStringList lines = real.Lines();
        ASSERT_EQ(lines.size(), 2) << real.out.toStdString();
        for (int i = 0; i < 2; ++i) {
            const QString target = m_out + QLatin1Char('/') + c.targets[i];
            // Field 2 of each tab-separated row is the display path, checked against the expected
            // target.
            EXPECT_EQ(lines[i].section(QLatin1Char('\t'), 2, 2).toStdString(), target.toStdString());
            EXPECT_EQ(ReadFile(target), i == 0 ? duneBytes : messiahBytes);
        }
        // The values set by the options go only into the target paths. The sources keep their
        // bytes.
        EXPECT_EQ(ReadFile(dune), duneBytes) << "the book files are never changed";
        EXPECT_EQ(ReadFile(messiah), messiahBytes);
    }
}

TEST_F(CliTest, ADryRunReportsEveryTargetAndChangesNothing)
{
    const QString a = Book(QStringLiteral("a.epub"), QStringLiteral("A"), QStringLiteral("C"));
    const QString b = Book(QStringLiteral("b.epub"), QStringLiteral("B"), QStringLiteral("C"));
    // The whole scratch folder is recorded, so the check covers both the sources, which a real
    // move would remove, and the output folder.
    const QStringList before = TreeOf(m_dir.path());
    const CliRun fresh = Cli({QStringLiteral("organize"), QStringLiteral("--output"), m_out,
                              QStringLiteral("--dry-run"), QStringLiteral("--move"), a, b});
    EXPECT_EQ(fresh.exitCode, 0);
    EXPECT_EQ(fresh.Lines().size(), 2);
    EXPECT_TRUE(fresh.out.contains(m_out + QStringLiteral("/C/C - B.epub")));
    EXPECT_EQ(TreeOf(m_dir.path()), before) << "not even the output folder is made";

    // A foreign file now holds C - B.epub. The dry run must report that row as a clash (3), exit
    // with 1 and leave the file as it was.
    QDir().mkpath(m_out + QStringLiteral("/C"));
    WriteFile(m_out + QStringLiteral("/C/C - B.epub"), "there first");
    const CliRun clash = Cli(
        {QStringLiteral("organize"), QStringLiteral("--output"), m_out, QStringLiteral("--dry-run"), a, b});
    EXPECT_EQ(clash.exitCode, 1);
    const QStringList lines = clash.Lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("1\t")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("3\t")));
    EXPECT_EQ(ReadFile(m_out + QStringLiteral("/C/C - B.epub")), "there first");
}

TEST_F(CliTest, AnOutputFolderThatCannotBeMadeIsAUsageError)
{
    const QString book = Book(QStringLiteral("b.epub"), QStringLiteral("T"), QStringLiteral("C"));
    // The output folder's parent is a plain file, so the output folder cannot be created. That
    // counts as a usage error (exit 2) and produces no rows.
    WriteFile(m_dir.filePath(QStringLiteral("plainfile")), "x");
    const CliRun run = Cli({QStringLiteral("organize"), QStringLiteral("--output"),
                            m_dir.filePath(QStringLiteral("plainfile/out")), book});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.out.isEmpty());
}

// Two processes file the same 25 books into the same output folder at once. For every row, exactly
// one process must file it (1) and the other must find the target taken (3). The books cannot be
// split or doubled.
TEST_F(CliTest, TwoProcessesAimingAtTheSameTargetsNeverBothWin)
{
    QStringList books;
    for (int i = 0; i < 25; ++i)
        books << Book(QStringLiteral("b%1.epub").arg(i), QStringLiteral("Title %1").arg(i),
                      QStringLiteral("Same Author"));
    const QStringList args = QStringList{QStringLiteral("organize"), QStringLiteral("--output"), m_out} + books;
    auto first = Start(args);
    auto second = Start(args);
    const CliRun one = Finish(*first);
    const CliRun two = Finish(*second);
    const QStringList linesOne = one.Lines(), linesTwo = two.Lines();
    ASSERT_EQ(linesOne.size(), books.size());
    ASSERT_EQ(linesTwo.size(), books.size());
    for (int i = 0; i < books.size(); ++i) {
        SCOPED_TRACE(i);
        // Field 0 is the outcome number of each process's row for the same book.
        const int a = linesOne[i].section(QLatin1Char('\t'), 0, 0).toInt();
        const int b = linesTwo[i].section(QLatin1Char('\t'), 0, 0).toInt();
        EXPECT_TRUE((a == 1 && b == 3) || (a == 3 && b == 1)) << a << " " << b;
        // The target is read from the first process's row whether that row won or lost, so a clash
        // row must still carry the target path.
        const QString target = linesOne[i].section(QLatin1Char('\t'), 2, 2);
        EXPECT_EQ(ReadFile(target), ReadFile(books[i]));
    }
    // One entry per book under the author folder means no half-written or temporary file was left
    // behind.
    EXPECT_EQ(TreeOf(m_out + QStringLiteral("/Same Author")).size(), books.size()) << "no temporary file left";
}

TEST_F(CliTest, AnInterruptStopsBeforeTheNextBookAndKeepsWhatWasFiled)
{
    // 400 books, so the run is still busy when the signal arrives.
    constexpr int kBooks = 400;
    for (int i = 0; i < kBooks; ++i)
        Book(QStringLiteral("many/b%1.epub").arg(i), QStringLiteral("T%1").arg(i), QStringLiteral("C"));
    m_cli.SetLanguage(Language::English);
    auto process = Start(
        {QStringLiteral("organize"), QStringLiteral("--output"), m_out, m_in + QStringLiteral("/many")});
    // The test waits until the process has printed something, that is, until it has started
    // filing, then sends SIGINT.
    ASSERT_TRUE(process->waitForReadyRead(60000));
    ::kill(static_cast<pid_t>(process->processId()), SIGINT);
    const CliRun run = Finish(*process);

    // An interrupted run exits with 1 and says on stderr that it stopped.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("stopped"))) << run.err.toStdString();
    const QStringList lines = run.Lines();
    // At least one row was printed before the signal, and fewer than all 400 were printed.
    EXPECT_GE(lines.size(), 1);
    EXPECT_LT(lines.size(), kBooks);
    // Every reported row filed and its target exists. No row reports a failure caused by the
    // interruption.
    for (const QString& line : lines) {
        EXPECT_TRUE(line.startsWith(QStringLiteral("1\t"))) << line.toStdString();
        EXPECT_TRUE(Exists(line.section(QLatin1Char('\t'), 2, 2)));
    }
    // The file count under C equals the row count. A book caught mid-copy must leave no file
    // behind.
    EXPECT_EQ(TreeOf(m_out + QStringLiteral("/C")).size(), lines.size())
        << "exactly the reported books, no partial file";
}

TEST_F(CliTest, CleanEmptyAsksFirstThenSaysWhatItRemoved)
{
    const QString root = m_dir.filePath(QStringLiteral("tree"));
    QDir().mkpath(root + QStringLiteral("/a/b"));
    QDir().mkpath(root + QStringLiteral("/keep"));
    WriteFile(root + QStringLiteral("/keep/book.epub"), "x");

    // Answering "n" on stdin declines. The run exits with 1, the question on stderr names the
    // folder, and the empty folders stay.
    const CliRun declined = Cli({QStringLiteral("clean-empty"), root}, "n\n");
    EXPECT_EQ(declined.exitCode, 1);
    EXPECT_TRUE(declined.err.contains(root)) << "the question names the folder";
    EXPECT_TRUE(Exists(root + QStringLiteral("/a/b")));

    // With nothing on stdin, the run behaves as if the answer were no.
    const CliRun noAnswer = Cli({QStringLiteral("clean-empty"), root});
    EXPECT_EQ(noAnswer.exitCode, 1);
    EXPECT_TRUE(Exists(root + QStringLiteral("/a/b")));

    // "tree" is relative. The removed paths below are absolute and start with root, so it is
    // resolved against the scratch folder.
    const CliRun confirmed = Cli({QStringLiteral("clean-empty"), QStringLiteral("tree")},
                                 "y\n");  // relative to the working folder
    EXPECT_EQ(confirmed.exitCode, 0) << confirmed.err.toStdString();
    // In the messages' language, Hungarian here, as every other line of the run.
    EXPECT_EQ(confirmed.Lines(),
              (QStringList{QStringLiteral("törölve\t") + root + QStringLiteral("/a/b"),
                           QStringLiteral("törölve\t") + root + QStringLiteral("/a")}));
    // keep holds a file, so only the empty branch went.
    EXPECT_EQ(TreeOf(root), (QStringList{"keep", "keep/book.epub"}));

    QDir().mkpath(root + QStringLiteral("/c"));
    // --yes skips the question altogether.
    const CliRun yes = Cli({QStringLiteral("clean-empty"), root, QStringLiteral("--yes")});
    EXPECT_EQ(yes.exitCode, 0);
    EXPECT_FALSE(Exists(root + QStringLiteral("/c")));

    // A folder that does not exist exits with 1, not the usage code 2.
    EXPECT_EQ(Cli({QStringLiteral("clean-empty"), root + QStringLiteral("/missing"), QStringLiteral("--yes")}).exitCode,
              1);
}

}  // namespace

// For both copy and move, a real run must print exactly the rows its dry run printed, and both
// must exit with 1. The rows cover clashes, blocked folders, over-long names, symbolic links and
// unreadable files.
TEST_F(CliTest, ADryRunPredictsTheRealRunRowByRow)
{
    const QString longName(200, QChar(0x00E9));  // 400 bytes in UTF-8: too long for one name
    // Each mode gets its own input subfolder and its own output folder, so the two passes do not
    // interfere.
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        const QString mode = move ? QStringLiteral("move") : QStringLiteral("copy");
        const QString in = mode + QStringLiteral("/");
        const QString output = m_dir.filePath(mode + QStringLiteral("-out"));
        QDir().mkpath(output + QStringLiteral("/Kiss Anna"));
        // The output folder already holds a plain file named Blocked, where an author folder would
        // have to be made, and a book filed earlier under Kiss Anna.
        WriteFile(output + QStringLiteral("/Blocked"), "a plain file where an author folder must go");
        WriteFile(output + QStringLiteral("/Kiss Anna/Kiss Anna - Filed.epub"), "filed earlier");

        const QString a = Book(in + QStringLiteral("a.epub"), QStringLiteral("Alpha"), QStringLiteral("Kiss Anna"));
        const QString twin = Book(in + QStringLiteral("twin.epub"), QStringLiteral("Alpha"),
                                  QStringLiteral("Kiss Anna"));
        const QString link = m_in + QLatin1Char('/') + in + QStringLiteral("link.epub");
        const QString linked = Book(in + QStringLiteral("real/linked.epub"), QStringLiteral("Linked"),
                                    QStringLiteral("Nagy Béla"));
        // The link target is relative, so it resolves against the link's own folder,
        // in/<mode>/real/linked.epub.
        ASSERT_EQ(::symlink("real/linked.epub", QFile::encodeName(link).constData()), 0);
        const QString dangling = m_in + QLatin1Char('/') + in + QStringLiteral("dangling.epub");
        // The dangling link points to a file that does not exist.
        ASSERT_EQ(::symlink("gone.epub", QFile::encodeName(dangling).constData()), 0);
        const QString broken = m_in + QLatin1Char('/') + in + QStringLiteral("broken.epub");
        // broken.epub has a book's extension but is not a zip archive.
        WriteFile(broken, "not a zip archive");
        // Expected outcome per row. The same source listed twice clashes when copying but fails
        // when moving, because the first row took the file away. A lower-case author still clashes
        // with the file filed under Kiss Anna. Authors that need the Blocked path fail. The
        // over-long title gets 2 while the over-long author gets 4. The linked book clashes with
        // its own link's row.
        const struct {
            QString source;
            int copyOutcome, moveOutcome;
        } rows[] = {
            {a, 1, 1},
            {a, 3, 4},     // listed twice: the first row copied it (target taken) or moved it away
            {twin, 3, 3},  // another book with the same target
            {Book(in + QStringLiteral("filed.epub"), QStringLiteral("Filed"), QStringLiteral("kiss anna")), 3, 3},
            {Book(in + QStringLiteral("blocked.epub"), QStringLiteral("B"), QStringLiteral("Blocked")), 4, 4},
            {Book(in + QStringLiteral("deep.epub"), QStringLiteral("Deep"), QStringLiteral("Blocked/Below")), 4, 4},
            {Book(in + QStringLiteral("long-title.epub"), longName, QStringLiteral("Kiss Anna")), 2, 2},
            {Book(in + QStringLiteral("long-author.epub"), QStringLiteral("T"), longName), 4, 4},
            {link, 1, 1},
            {linked, 3, 3},  // the link's book, filed by the row above
            {dangling, 4, 4},
            {broken, 4, 4},
        };
        QStringList args{QStringLiteral("organize"), QStringLiteral("--output"), output};
        if (move) args << QStringLiteral("--move");
        for (const auto& row : rows) args << row.source;

        const QStringList before = TreeOf(m_dir.path());
        // The dry run must leave every path under the scratch folder as it was, the sources of the
        // move included.
        const CliRun dry = Cli(args + QStringList{QStringLiteral("--dry-run")});
        EXPECT_EQ(TreeOf(m_dir.path()), before) << "a dry run changes nothing";
        const CliRun real = Cli(args);
        EXPECT_EQ(dry.exitCode, real.exitCode);
        EXPECT_EQ(real.exitCode, 1);
        const QStringList dryLines = dry.Lines(), realLines = real.Lines();
        // One row per argument, duplicates included.
        ASSERT_EQ(realLines.size(), qsizetype(std::size(rows))) << real.out.toStdString();
        ASSERT_EQ(dryLines.size(), realLines.size()) << dry.out.toStdString();
        for (size_t i = 0; i < std::size(rows); ++i) {
            SCOPED_TRACE(realLines[i].toStdString());
            // Whole lines are compared, so the status text and both paths must also match the
            // prediction.
            EXPECT_EQ(dryLines[i], realLines[i]);
            EXPECT_EQ(realLines[i].section(QLatin1Char('\t'), 0, 0).toInt(),
                      move ? rows[i].moveOutcome : rows[i].copyOutcome);
        }

        // A listed link is filed as the book it leads to: a regular file with the book's bytes;
        // a move removes the link and leaves the book.
        const QString linkTarget = output + QStringLiteral("/Nagy Béla/Nagy Béla - Linked.epub");
        // lstat rather than stat, so a symbolic link left at the target would fail S_ISREG.
        struct stat st;
        ASSERT_EQ(::lstat(QFile::encodeName(linkTarget).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(ReadFile(linkTarget), ReadFile(linked));
        // The link survives a copy and is gone after a move, while the book it pointed to stays
        // either way.
        EXPECT_EQ(Exists(link), !move);
        EXPECT_TRUE(Exists(linked));
        EXPECT_EQ(ReadFile(output + QStringLiteral("/Kiss Anna/Kiss Anna - Filed.epub")), "filed earlier");
    }
}
