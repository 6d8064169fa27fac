// Files as a careful user's disk holds them: names from old archives that are not UTF-8, and
// FIFOs that go by a book's name. Run through the real varnok-cli.

#include "OrganizeCliFixture.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace clitest;

namespace {

// Raw bytes of a path; the test's own folders are ASCII.
QByteArray Bytes(const QString& path)
{
    return path.toUtf8();
}

bool RawExists(const QByteArray& path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

QByteArray RawRead(const QByteArray& path)
{
    QByteArray data;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return data;
    char buffer[65536];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) data.append(buffer, got);
    ::close(fd);
    return data;
}

// A process that has not ended in time is killed, and the test fails rather than hangs.
CliRun FinishWithin(QProcess& process, int milliseconds)
{
    process.closeWriteChannel();
    CliRun run;
    if (!process.waitForFinished(milliseconds)) {
        process.kill();
        process.waitForFinished(5000);
        ADD_FAILURE() << "the command did not end within " << milliseconds << " ms";
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

TEST_F(CliTest, NamesThatAreNotUtf8AreFiledAndTakenBackByTheirBytes)
{
    // QTemporaryDir cannot remove names that are not UTF-8; rm can.
    struct RemoveAll {
        QString folder;
        ~RemoveAll() { QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), QStringLiteral("--"), folder}); }
    } removeAll{m_dir.path()};
    m_cli.SetLanguage(Language::English);
    const QByteArray in = Bytes(m_in);
    // A Latin-1 book, a book in a Latin-1 subfolder, and one more after them.
    const QByteArray latinBook = in + "/caf\xe9.epub";
    ASSERT_EQ(::rename(Bytes(Book("a.epub", "Alpha", "Writer")).constData(), latinBook.constData()), 0);
    Book("sub/b.epub", "Beta", "Writer");
    const QByteArray latinFolder = in + "/sub\xe9";
    ASSERT_EQ(::rename((in + "/sub").constData(), latinFolder.constData()), 0);
    Book("zz/c.epub", "Gamma", "Writer");
    const QByteArray alpha = RawRead(latinBook);
    const QByteArray beta = RawRead(latinFolder + "/b.epub");
    ASSERT_FALSE(alpha.isEmpty());
    // An output folder whose name is not UTF-8 either.
    const QByteArray output = Bytes(m_dir.path()) + "/lib\xff";

    const CliRun dry = m_cli.RunBytes({"organize", "--dry-run", "--move", "--output", output, in});
    EXPECT_EQ(dry.exitCode, 0) << dry.err.toStdString();
    EXPECT_EQ(dry.Lines().size(), 3);
    // Text output shows the bytes that are not UTF-8 escaped, as ls -b does.
    EXPECT_TRUE(dry.out.contains(QStringLiteral("/caf\\xe9.epub\n"))) << dry.out.toStdString();
    EXPECT_TRUE(dry.out.contains(QStringLiteral("/sub\\xe9/b.epub\n"))) << dry.out.toStdString();
    EXPECT_TRUE(dry.out.contains(QStringLiteral("/lib\\xff/Writer/Writer - Beta.epub\t"))) << dry.out.toStdString();
    EXPECT_FALSE(RawExists(output)) << "a dry run makes nothing";

    const CliRun pass = m_cli.RunBytes({"organize", "--move", "--json", "--output", output, in});
    EXPECT_EQ(pass.exitCode, 0) << pass.err.toStdString();
    const QStringList lines = pass.Lines();
    ASSERT_EQ(lines.size(), 3) << pass.out.toStdString();
    QStringList files;
    for (const QString& line : lines) {
        const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
        EXPECT_EQ(object.value("outcome").toInt(), 1) << line.toStdString();
        files << object.value("file").toString();
        // The target keeps the output folder's own byte.
        EXPECT_TRUE(object.value("target").toString().contains(QStringLiteral("/lib") + QChar(0xDCFF) +
                                                               QStringLiteral("/Writer/")))
            << line.toStdString();
    }
    // JSON names a byte that is not UTF-8 as the lone surrogate U+DC00 + byte.
    EXPECT_TRUE(files.contains(m_in + QStringLiteral("/caf") + QChar(0xDCE9) + QStringLiteral(".epub")))
        << files.join(' ').toStdString();
    EXPECT_TRUE(pass.out.contains(QStringLiteral("caf\\udce9.epub"))) << pass.out.toStdString();
    EXPECT_EQ(RawRead(output + "/Writer/Writer - Alpha.epub"), alpha);
    EXPECT_EQ(RawRead(output + "/Writer/Writer - Beta.epub"), beta);
    EXPECT_TRUE(RawExists(output + "/Writer/Writer - Gamma.epub")) << "the search went on after the odd folder";
    EXPECT_FALSE(RawExists(Bytes(m_dir.path()) + "/lib\xef\xbf\xbd")) << "no folder of another name";
    EXPECT_FALSE(RawExists(latinBook));

    // The journal is UTF-8 and names the books so that undo finds them.
    const QStringList journals = QDir(m_cli.StateHome() + "/Varnok/journal").entryList({"*.jsonl"}, QDir::Files);
    ASSERT_EQ(journals.size(), 1);
    const QByteArray journal = RawRead(Bytes(m_cli.StateHome() + "/Varnok/journal/" + journals.first()));
    EXPECT_EQ(QString::fromUtf8(journal).toUtf8(), journal) << "valid UTF-8";
    EXPECT_TRUE(journal.contains("caf\\udce9.epub")) << journal.toStdString();

    const CliRun undo = m_cli.Run({"undo"});
    EXPECT_EQ(undo.exitCode, 0) << undo.err.toStdString() << undo.out.toStdString();
    EXPECT_EQ(RawRead(latinBook), alpha);
    EXPECT_EQ(RawRead(latinFolder + "/b.epub"), beta);
    EXPECT_FALSE(RawExists(output + "/Writer/Writer - Alpha.epub"));
}

TEST_F(CliTest, AFifoIsNoBookAndHoldsNothingUp)
{
    m_cli.SetLanguage(Language::English);
    Book("shelf/a.epub", "Alpha", "Writer");
    const QString foundFifo = m_in + "/shelf/p.epub";
    const QString namedFifo = m_in + "/q.epub";
    ASSERT_EQ(::mkfifo(Bytes(foundFifo).constData(), 0644), 0);
    ASSERT_EQ(::mkfifo(Bytes(namedFifo).constData(), 0644), 0);

    {
        SCOPED_TRACE("organize");
        auto process = Start({"organize", "--output", m_out, m_in + "/shelf", namedFifo});
        const CliRun run = FinishWithin(*process, 30000);
        EXPECT_EQ(run.exitCode, 1);
        QStringList lines = run.Lines();
        lines.sort();
        ASSERT_EQ(lines.size(), 3) << run.out.toStdString();
        EXPECT_TRUE(lines[0].startsWith("1\tOk\t")) << lines[0].toStdString();
        for (const QString& line : lines.mid(1)) EXPECT_TRUE(line.startsWith("4\t")) << line.toStdString();
        EXPECT_TRUE(run.err.contains(foundFifo + ": the source is not a regular file")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(namedFifo + ": the source is not a regular file")) << run.err.toStdString();
    }
    {
        SCOPED_TRACE("info");
        auto process = Start({"info", namedFifo, m_in + "/shelf"});
        const CliRun run = FinishWithin(*process, 30000);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.out.contains("Title: Alpha")) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains(namedFifo + ": the source is not a regular file")) << run.err.toStdString();
    }
}

}  // namespace
