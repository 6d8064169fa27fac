// The pass journal and varnok-cli undo, run as real processes over real trees.

#include "CliRunner.h"
#include "EpubBuilder.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace clitest;
using namespace testsupport;

namespace {

// Gives each test its own scratch folder with in and out paths, and a CliRunner in English rooted
// there. Journals are looked for under the runner's StateHome().
class UndoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp stops the test before its body runs when the temporary folder could
        // not be made.
        ASSERT_TRUE(m_dir.isValid());
        m_in = m_dir.filePath("in");
        m_out = m_dir.filePath("out");
        QDir().mkpath(m_in);
    }
    // Writes an EPUB with the given title and creator to m_in/relative, making any missing parent
    // folders first, and returns its path.
    QString Book(const QString& relative, const QString& title, const QString& creator)
    {
        fixtures::BookSpec spec;
        spec.title = title;
        spec.creator = creator;
        const QString path = m_in + '/' + relative;
        QDir().mkpath(QFileInfo(path).path());
        fixtures::WriteBook(path, spec);
        return path;
    }
    // Every entry below root with the bytes of each file.
    static QMap<QString, QByteArray> Snapshot(const QString& root)
    {
        // A folder is stored as the marker "<folder>", so two equal snapshots mean the same
        // entries with the same bytes, empty folders included.
        QMap<QString, QByteArray> snapshot;
        for (const QString& entry : TreeOf(root)) {
            const QString path = root + '/' + entry;
            snapshot.insert(entry, QFileInfo(path).isDir() ? QByteArray("<folder>") : ReadFile(path));
        }
        return snapshot;
    }
    // The list is sorted by name. The tests rely on this name order to make last() the newest
    // journal.
    QStringList Journals() const
    {
        return QDir(m_cli.StateHome() + "/Varnok/journal").entryList({"*.jsonl"}, QDir::Files, QDir::Name);
    }
    QString JournalPath(const QString& name) const { return m_cli.StateHome() + "/Varnok/journal/" + name; }

    QTemporaryDir m_dir;
    CliRunner m_cli{m_dir.path(), Language::English};
    QString m_in, m_out;
};

TEST_F(UndoTest, AMovePassTakenBackLeavesSourcesAndCollectionAsTheyWere)
{
    // Six books spread over shelf0 to shelf2, with authors Author 0 and Author 1. Since i % 3 == 2
    // for i = 2 and 5, shelf2 holds b2 and b5.
    for (int i = 0; i < 6; ++i)
        Book(QString("shelf%1/box/b%2.epub").arg(i % 3).arg(i), QString("Title %1").arg(i),
             QString("Author %1").arg(i % 2));
    // Names the journal has to escape.
    Book("shelf1/\"quoted\" back\\slash\ttab\x01.epub", "Odd \"one\"", "Author\t1");
    // The collection already holds a folder and a file of its own.
    QDir().mkpath(m_out + "/Author 0");
    // A file the collection held before the pass, so Author 0 must survive the undo even though
    // the pass also filed books there.
    WriteFile(m_out + "/Author 0/mine.txt", "already here");
    const QMap<QString, QByteArray> sourcesBefore = Snapshot(m_in);
    const QMap<QString, QByteArray> collectionBefore = Snapshot(m_out);

    const CliRun pass = m_cli.Run({"organize", "--move", "--levels", "author,title", "--output", m_out, m_in});
    ASSERT_EQ(pass.exitCode, 0) << pass.err.toStdString();
    // The whole pass writes exactly one journal.
    ASSERT_EQ(Journals().size(), 1);
    // One source folder is gone by the time the pass is taken back.
    ASSERT_TRUE(QDir(m_in + "/shelf2").removeRecursively());

    // Seven books were moved, the odd-named one included, and each is reported moved back. The
    // removed shelf2 must be recreated for b2 and b5 to return.
    const CliRun undo = m_cli.Run({"undo"});
    EXPECT_EQ(undo.exitCode, 0) << undo.err.toStdString();
    ASSERT_EQ(undo.Lines().size(), 7);
    for (const QString& line : undo.Lines()) EXPECT_TRUE(line.startsWith("1\tmoved back\t")) << line.toStdString();
    EXPECT_EQ(Snapshot(m_in), sourcesBefore);
    // The collection is back to just Author 0/mine.txt. Every folder made by the pass is gone.
    EXPECT_EQ(Snapshot(m_out), collectionBefore);

    // Once only.
    const CliRun again = m_cli.Run({"undo", Journals().first()});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains("undone already")) << again.err.toStdString();
    EXPECT_TRUE(again.out.isEmpty());
    // Plain undo now finds no pass left and prints exactly this one line.
    EXPECT_EQ(m_cli.Run({"undo"}).err, "varnok-cli undo: there is no pass to undo\n");
    EXPECT_EQ(Snapshot(m_in), sourcesBefore);
}

TEST_F(UndoTest, AMoveAcrossFileSystemsIsTakenBackToo)
{
    QString other = m_dir.filePath("other");
    // Tries a separate 16 MiB file system at "other", so the move crosses devices.
    ScratchMount mount(other, 16 * 1024 * 1024);
    // Without the rights to mount, a memory file system that is usually there serves as well.
    QTemporaryDir shared("/dev/shm/varnok-test-XXXXXX");
    // The /dev/shm fallback is used only when it really is on another device than m_in. Otherwise
    // the test is skipped.
    if (!mount.Ok()) {
        if (!shared.isValid() || QStorageInfo(shared.path()).device() == QStorageInfo(m_in).device())
            GTEST_SKIP() << mount.Why().toStdString() << "; no second file system in /dev/shm either";
        other = shared.path();
    }
    const QString a = Book("a.epub", "Alpha", "C");
    const QString b = Book("sub/b.epub", "Beta", "D");
    const QMap<QString, QByteArray> before = Snapshot(m_in);
    const QString collection = other + "/collection";

    const CliRun pass = m_cli.Run({"organize", "--move", "--output", collection, a, b});
    ASSERT_EQ(pass.exitCode, 0) << pass.err.toStdString();
    EXPECT_FALSE(Exists(a));
    const QString journal = QString::fromUtf8(ReadFile(JournalPath(Journals().first())));
    // The journal has one "type":"book" line for each of the two books moved across devices.
    EXPECT_EQ(journal.count("\"type\":\"book\""), 2) << journal.toStdString();

    const CliRun undo = m_cli.Run({"undo"});
    EXPECT_EQ(undo.exitCode, 0) << undo.err.toStdString();
    EXPECT_EQ(Snapshot(m_in), before);
    EXPECT_FALSE(Exists(collection)) << "the pass made the output folder, so the undo removes it";
}

TEST_F(UndoTest, ACopyThatNoLongerMatchesItsSourceStaysWithItsReason)
{
    const QString kept = Book("a.epub", "Alpha", "C");
    const QString changedSource = Book("b.epub", "Beta", "C");
    const QString goneSource = Book("c.epub", "Gamma", "D");
    const QString plain1 = Book("d.epub", "Delta", "E");
    const QString plain2 = Book("e.epub", "Epsilon", "E");
    // Five books are copied, not moved. The three changes that follow each stand for one reason a
    // copy is kept.
    const CliRun pass = m_cli.Run({"organize", "--output", m_out, kept, changedSource, goneSource, plain1, plain2});
    ASSERT_EQ(pass.exitCode, 0) << pass.err.toStdString();

    const QString changedCopy = m_out + "/C/C - Alpha.epub";
    // The filed copy of Alpha gets extra bytes, so it no longer matches its source.
    WriteFile(changedCopy, ReadFile(changedCopy) + "annotated");
    // The source of Beta is overwritten, and its untouched copy no longer matches it. The row for
    // Beta reports copy-changed too.
    WriteFile(changedSource, "another file at the source path");
    QFile::remove(goneSource);

    const CliRun dry = m_cli.Run({"undo", "--dry-run", "--json"});
    // The tree is taken after the dry run, so a difference afterwards can only come from the real
    // undo.
    const QStringList before = TreeOf(m_out);
    const CliRun undo = m_cli.Run({"undo", "--json"});
    EXPECT_EQ(undo.exitCode, 1) << "three copies stay";
    // The dry run foretells the undo, in words of what would happen.
    auto decisions = [](const CliRun& run) {
        QStringList rows;
        for (const QString& line : run.Lines()) {
            QJsonObject row = QJsonDocument::fromJson(line.toUtf8()).object();
            row.remove("status");
            rows << QString::fromUtf8(QJsonDocument(row).toJson(QJsonDocument::Compact));
        }
        return rows;
    };
    EXPECT_EQ(decisions(dry), decisions(undo));
    EXPECT_TRUE(dry.out.contains("\"status\":\"the copy would be deleted\"")) << dry.out.toStdString();
    EXPECT_TRUE(undo.out.contains("\"status\":\"copy deleted\"")) << undo.out.toStdString();
    EXPECT_NE(TreeOf(m_out), before);

    QMap<QString, QString> reasons;
    QMap<QString, int> outcomes;
    for (const QString& line : undo.Lines()) {
        const QJsonObject row = QJsonDocument::fromJson(line.toUtf8()).object();
        reasons.insert(row["source"].toString(), row["reason"].toString());
        outcomes.insert(row["source"].toString(), row["outcome"].toInt());
    }
    const QMap<QString, QString> expected = {
        {kept, "copy-changed"},   {changedSource, "copy-changed"}, {goneSource, "source-gone"},
        {plain1, "copy-deleted"}, {plain2, "copy-deleted"},
    };
    EXPECT_EQ(reasons, expected);
    // The three kept copies report outcome 3. The two plain copies are deleted.
    for (const QString& source : {kept, changedSource, goneSource}) EXPECT_EQ(outcomes[source], 3);
    // The kept copies and their folders stay; the folder emptied by the undo goes.
    EXPECT_EQ(TreeOf(m_out), (QStringList{"C", "C/C - Alpha.epub", "C/C - Beta.epub", "D", "D/D - Gamma.epub"}));
    EXPECT_TRUE(ReadFile(changedCopy).endsWith("annotated"));
    // Undoing a copy never touches the source.
    EXPECT_TRUE(Exists(plain1));
}

TEST_F(UndoTest, AJournalCutOffInItsLastLineIsReadUpToItsLastWholeLine)
{
    QStringList books;
    for (int i = 0; i < 3; ++i) books << Book(QString("b%1.epub").arg(i), QString("T%1").arg(i), "C");
    const QByteArray third = ReadFile(books[2]);
    ASSERT_EQ(m_cli.Run(QStringList{"organize", "--move", "--output", m_out} + books).exitCode, 0);
    ASSERT_EQ(Journals().size(), 1);
    const QString journal = JournalPath(Journals().first());
    QByteArray content = ReadFile(journal);
    // The search starts at size - 2, which skips the final line break, so lastLine is the first
    // byte of the third book's line. Truncating halfway into that line leaves a line with no line
    // break at its end.
    const qsizetype lastLine = content.lastIndexOf('\n', content.size() - 2) + 1;
    content.truncate(lastLine + (content.size() - lastLine) / 2);  // a crash midway through the third book's line
    WriteFile(journal, content);

    const CliRun undo = m_cli.Run({"undo"});
    // The two whole lines are undone, and the run exits with 1 because the cut-off line leaves the
    // third book unknown to the journal.
    EXPECT_EQ(undo.exitCode, 1) << "the third book is not known to the journal";
    EXPECT_EQ(undo.Lines().size(), 2);
    EXPECT_TRUE(undo.err.contains("cut off")) << undo.err.toStdString();
    EXPECT_TRUE(Exists(books[0]));
    EXPECT_TRUE(Exists(books[1]));
    // The third book stays in the collection with its bytes.
    EXPECT_EQ(ReadFile(m_out + "/C/C - T2.epub"), third) << "what the journal does not know stays";

    const CliRun list = m_cli.Run({"undo", "--list", "--json"});
    ASSERT_EQ(list.Lines().size(), 1);
    const QJsonObject record = QJsonDocument::fromJson(list.Lines().first().toUtf8()).object();
    // Listed, the journal counts only the two books it can read, and the pass is marked undone.
    EXPECT_EQ(record["books"].toInt(), 2);
    EXPECT_TRUE(record["undone"].toBool());
}

TEST_F(UndoTest, JournalsAreListedNewestFirstAndOnlyPassesThatFileBooksWriteOne)
{
    const QString a = Book("a.epub", "Alpha", "C");
    const QString b = Book("b.epub", "Beta", "C");
    // The dry run exits with 0 but writes no journal.
    ASSERT_EQ(m_cli.Run({"organize", "--dry-run", "--output", m_out, a}).exitCode, 0);
    EXPECT_TRUE(Journals().isEmpty()) << "a dry run writes no journal";
    ASSERT_EQ(m_cli.Run({"organize", "--output", m_out, a}).exitCode, 0);
    // Copying a again clashes (exit 1) and files nothing, so it also writes no journal.
    ASSERT_EQ(m_cli.Run({"organize", "--output", m_out, a}).exitCode, 1);
    EXPECT_EQ(Journals().size(), 1) << "a pass that files nothing writes no journal";
    // The first copy left a in place, so this move carries two books.
    ASSERT_EQ(m_cli.Run({"organize", "--move", "--output", m_dir.filePath("other"), a, b}).exitCode, 0);

    const CliRun list = m_cli.Run({"undo", "--list"});
    EXPECT_EQ(list.exitCode, 0);
    const QStringList lines = list.Lines();
    ASSERT_EQ(lines.size(), 2);
    // Six tab-separated fields per pass. Field 0 must not sort lower for the newer pass. Fields 1
    // to 4 are the mode, the book count, the output folder with a trailing slash, and the state.
    // Field 5 is the journal's path.
    const QStringList newest = lines[0].split('\t'), oldest = lines[1].split('\t');
    ASSERT_EQ(newest.size(), 6);
    ASSERT_EQ(oldest.size(), 6);
    EXPECT_EQ(newest.mid(1, 4), (QStringList{"move", "2", m_dir.filePath("other") + "/", "can be undone"}));
    EXPECT_EQ(oldest.mid(1, 4), (QStringList{"copy", "1", m_out + "/", "can be undone"}));
    EXPECT_EQ(newest[5], JournalPath(Journals().last()));
    EXPECT_GE(newest[0], oldest[0]);
}

// A journal that never ends (a link to a device) or one far past any real pass is read only as far
// as the reader's limits, named, and passed over: the real pass is still listed and undone.
TEST_F(UndoTest, AnEndlessOrHugeJournalIsNamedAndPassedOver)
{
    const QString book = Book("a.epub", "Alpha", "C");
    const QByteArray bytes = ReadFile(book);
    const CliRun pass = m_cli.Run({"organize", "--move", "--output", m_out, book});
    ASSERT_EQ(pass.exitCode, 0) << pass.err.toStdString();
    const QString folder = m_cli.StateHome() + "/Varnok/journal/";
    // Names that sort after the pass's own: the newest.
    const QString endless = folder + "29990101-000000-000-1.jsonl";
    const QString huge = folder + "29990101-000000-000-2.jsonl";
    // A link to /dev/zero never ends when read.
    ASSERT_TRUE(QFile::link("/dev/zero", endless));
    {
        // Sparse: four gigabytes of nothing, without a line break.
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The 4 GiB file is sparse, full of zero bytes, with no line break anywhere.
        ASSERT_TRUE(file.resize(qint64(4) << 30));
    }

    const CliRun list = m_cli.Run({"undo", "--list", "--json"});
    EXPECT_EQ(list.exitCode, 0) << list.err.toStdString();
    // Three rows: the real pass plus the two unreadable journals, each with an error saying why.
    ASSERT_EQ(list.Lines().size(), 3) << list.out.toStdString();
    QStringList errors;
    for (const QString& line : list.Lines()) {
        const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
        if (object.value("state").toString() == "unreadable")
            errors << object.value("error").toString();
        else
            EXPECT_EQ(object.value("state").toString(), "can-be-undone") << line.toStdString();
    }
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors.contains(huge + ": line 1: longer than any journal line")) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors.contains(endless + ": not a regular file")) << errors.join('\n').toStdString();

    // The real pass is still undone. Both bad journals are named on stderr as passed over.
    const CliRun undo = m_cli.Run({"undo"});
    EXPECT_EQ(undo.exitCode, 0) << undo.err.toStdString();
    EXPECT_TRUE(undo.out.startsWith("1\tmoved back\t")) << undo.out.toStdString();
    EXPECT_EQ(ReadFile(book), bytes);
    EXPECT_TRUE(undo.err.contains("varnok-cli undo: passed over, since it cannot be read: " + huge + ": line 1: "))
        << undo.err.toStdString();
    EXPECT_TRUE(undo.err.contains(endless)) << undo.err.toStdString();
}

TEST_F(UndoTest, AJournalThatCannotBeMadeStopsThePassBeforeItsFirstBook)
{
    const QString book = Book("a.epub", "Alpha", "C");
    const QByteArray bytes = ReadFile(book);
    WriteFile(m_dir.filePath("state-file"), "not a folder");
    // XDG_STATE_HOME names a plain file, so the journal's folder cannot be created under it.
    m_cli.SetEnvironment("XDG_STATE_HOME", m_dir.filePath("state-file"));
    const CliRun pass = m_cli.Run({"organize", "--move", "--output", m_out, book});
    EXPECT_EQ(pass.exitCode, 1);
    // Nothing is printed on stdout, the book keeps its bytes, and no author folder is made.
    EXPECT_EQ(pass.out, "") << "the book was not reached";
    EXPECT_EQ(ReadFile(book), bytes);
    EXPECT_FALSE(Exists(m_out + "/C")) << "no folder is made that the journal does not know of";
    EXPECT_TRUE(pass.err.startsWith("varnok-cli organize: the journal cannot be written, so the pass stopped; "
                                    "the books filed before can be undone: "))
        << pass.err.toStdString();
    // Exactly one line on stderr.
    EXPECT_EQ(pass.err.count('\n'), 1);
}

// The journal's disk fills up midway through a move: the pass stops at the first book it cannot
// record, with the reason and a failure exit, and undo takes back every book it did move.
TEST_F(UndoTest, AFullJournalDiskStopsThePassAndUndoTakesBackEveryBookItMoved)
{
    // One page of a memory file system holds the journal's first dozen lines or so.
    ScratchMount state(m_cli.StateHome(), 4096);
    // Without a mount of its own, the test cannot make the journal's disk fill up.
    if (!state.Ok()) GTEST_SKIP() << state.Why().toStdString();
    constexpr int kBooks = 40;
    for (int i = 0; i < kBooks; ++i)
        Book(QString("b%1.epub").arg(i, 2, 10, QChar('0')), QString("Title %1").arg(i), "C");
    const QMap<QString, QByteArray> before = Snapshot(m_in);

    // The pass must stop when a journal line cannot be written, give the system's "no space" text,
    // and exit with 1.
    const CliRun pass = m_cli.Run({"organize", "--move", "--output", m_out, m_in});
    EXPECT_EQ(pass.exitCode, 1);
    EXPECT_TRUE(pass.err.contains("the journal cannot be written, so the pass stopped")) << pass.err.toStdString();
    EXPECT_TRUE(pass.err.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << pass.err.toStdString();
    const int filed = int(pass.Lines().size());
    EXPECT_GT(filed, 0);
    // Between one and 39 books are moved. If the pass had gone on without recording, all 40 would
    // be reported.
    EXPECT_LT(filed, kBooks) << "the pass went on without its journal";
    for (const QString& line : pass.Lines()) EXPECT_TRUE(line.startsWith("1\t")) << line.toStdString();
    // m_in holds only book files, so its entry count after the pass is exactly the number of books
    // not reported.
    EXPECT_EQ(int(Snapshot(m_in).size()), kBooks - filed) << "every book not reported is where it was";

    // Once there is room again, undo has room for its own lines.
    ASSERT_TRUE(state.Resize(1024 * 1024));
    // Every reported book is moved back, and the C folder the pass made is gone.
    const CliRun undo = m_cli.Run({"undo"});
    EXPECT_EQ(undo.exitCode, 0) << undo.err.toStdString();
    EXPECT_EQ(int(undo.Lines().size()), filed) << undo.out.toStdString();
    EXPECT_EQ(Snapshot(m_in), before);
    EXPECT_FALSE(Exists(m_out + "/C"));
}

}  // namespace
