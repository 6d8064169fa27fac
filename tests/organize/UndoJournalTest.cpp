// Undo and its journal: the lock that keeps a pass and an undo apart, an undo that could not
// finish and is run again, a drive that is not there, and journals that cannot be read.

#include "TestSupport.h"
#include "UndoTestSupport.h"

#include "organize/journal/JournalFile.h"
#include "organize/journal/JournalWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace testsupport;
using namespace undotest;

namespace {

Rows MoveRows(const QStringList& books)
{
    Rows rows;
    rows.rows = books;
    rows.options.Move = true;
    return rows;
}

// A pass's hold on a journal, as a running pass has it.
class PassLock {
public:
    explicit PassLock(const QString& journal)
        : m_fd(::open(QFile::encodeName(journal).constData(), O_RDONLY | O_CLOEXEC))
    {
        m_locked = m_fd >= 0 && ::flock(m_fd, LOCK_EX) == 0;
    }
    ~PassLock() { Release(); }
    bool Locked() const { return m_locked; }
    void Release()
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
    bool m_locked = false;
};

TEST(UndoJournal, AJournalInUseIsRefusedUntilItsPassEndsAndWaitWaits)
{
    Library library;
    Rows rows = MoveRows({library.Book("a.epub", "A")});
    library.Pass(rows);
    const Tree moved = library.Snapshot();
    {
        PassLock pass(library.LastJournal());
        ASSERT_TRUE(pass.Locked());
        EXPECT_TRUE(JournalInUse(library.LastJournal()));
        for (const bool dryRun : {false, true}) {
            QList<UndoRow> undone;
            const UndoSummary summary = library.Undo(&undone, {}, dryRun);
            EXPECT_EQ(summary.stopped, UndoSummary::Stop::Running);
            EXPECT_EQ(summary.error, "the pass is still running");
            EXPECT_TRUE(undone.isEmpty());
        }
        EXPECT_EQ(library.Snapshot(), moved) << "nothing was touched";
    }
    {
        // A second undo of the same journal is refused as one.
        JournalWriter first;
        ASSERT_EQ(first.Open(library.LastJournal(), false), JournalWriter::Opened::Locked);
        const UndoSummary summary = library.Undo();
        EXPECT_EQ(summary.stopped, UndoSummary::Stop::Running);
        EXPECT_EQ(summary.error, "an undo of this pass is running already");
    }

    // --wait: the undo starts as soon as the pass lets go.
    auto pass = std::make_unique<PassLock>(library.LastJournal());
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        pass->Release();
    });
    PassUndo undo(library.LastJournal());
    undo.SetWait(true);
    const auto start = std::chrono::steady_clock::now();
    const UndoSummary summary = undo.Run();
    release.join();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    EXPECT_EQ(summary.stopped, UndoSummary::Stop::None);
    EXPECT_EQ(summary.takenBack, 1);
    EXPECT_FALSE(JournalInUse(library.LastJournal()));
}

// A pass holds its journal's lock from before the journal has a name until the pass ends.
TEST(UndoJournal, APassHoldsItsJournalFromItsFirstLineToItsEnd)
{
    Library library;
    const QString a = library.Book("a.epub", "A");
    const QString b = library.Book("b.epub", "B");
    QList<bool> inUse;
    SetStepHookForTesting([&](const char* step) {
        if (QByteArray(step) == "book recorded") inUse << JournalInUse(library.LastJournal());
    });
    Rows rows = MoveRows({a, b});
    {
        OrganizePass pass(library.Out(), true);
        pass.SetJournalFolder(library.Journals());
        pass.Run(rows);
        inUse << JournalInUse(library.LastJournal());
    }
    SetStepHookForTesting({});
    EXPECT_EQ(inUse, (QList<bool>{true, true, true}));
    EXPECT_FALSE(JournalInUse(library.LastJournal())) << "released when the pass ends";
    EXPECT_EQ(QDir(library.Journals()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary left";
}

// An undo that could not take everything back is finished by the next, which leaves alone what
// the first did and says so.
TEST(UndoJournal, AnUndoThatCouldNotFinishIsFinishedByTheNext)
{
    Library library;
    if (::geteuid() == 0) {
        PermissionsApply probe;
        if (!probe.Ok()) GTEST_SKIP() << "cannot drop the rights to ignore permissions";
    }
    const QStringList books{library.Book("open/a.epub", "A"), library.Book("open/b.epub", "B"),
                            library.Book("locked/c.epub", "C2")};
    const Tree original = library.Snapshot();
    Rows rows = MoveRows(books);
    library.Pass(rows);
    ASSERT_EQ(::chmod(QFile::encodeName(library.Path("in/locked")).constData(), 0555), 0);

    QList<UndoRow> first;
    UndoSummary summary;
    {
        PermissionsApply rights;
        summary = library.Undo(&first);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(library.Path("in/locked")).constData(), 0755), 0);
    EXPECT_EQ(summary.takenBack, 2);
    EXPECT_EQ(summary.failed, 1);
    EXPECT_EQ(summary.left, 1);
    EXPECT_EQ(ReasonsByName(first).value("c.epub"), UndoReason::SystemError);
    std::optional<PassRecord> record = ReadJournal(library.LastJournal());
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->undone);
    EXPECT_TRUE(record->PartlyUndone());
    EXPECT_EQ(record->Left(), 1);
    ASSERT_TRUE(LastUndoablePass(library.Journals())) << "still to be undone";

    QList<UndoRow> second;
    summary = library.Undo(&second);
    EXPECT_TRUE(summary.AllTakenBack());
    EXPECT_EQ(ReasonsByName(second),
              (QMap<QString, UndoReason>{{"a.epub", UndoReason::TakenBackEarlier},
                                         {"b.epub", UndoReason::TakenBackEarlier},
                                         {"c.epub", UndoReason::MovedBack}}));
    EXPECT_EQ(library.Snapshot(), original);
    record = ReadJournal(library.LastJournal());
    EXPECT_TRUE(record && record->undone);
    EXPECT_FALSE(LastUndoablePass(library.Journals()));
    EXPECT_EQ(library.Undo().stopped, UndoSummary::Stop::Undone);
}

// Books moved from a drive that is not there when undo runs stay in the collection; no folder is
// made where the drive should be, and once it is back, undo takes them back.
TEST(UndoJournal, BooksOfADriveThatIsNotThereWaitForIt)
{
    Library library;
    const QString stick = library.Path("in/stick");
    QDir().mkpath(stick);
    auto mount = std::make_unique<ScratchMount>(stick, 16 * 1024 * 1024);
    if (!mount->Ok()) GTEST_SKIP() << mount->Why().toStdString();
    const QString book = library.Book("stick/shelf/a.epub", "A");
    const QByteArray bytes = ReadFile(book);
    Rows rows = MoveRows({book});
    library.Pass(rows);
    ASSERT_FALSE(Exists(book));
    ASSERT_TRUE(QDir(stick + "/shelf").removeRecursively()) << "the pass emptied it; the user tidied it away";

    {
        // Another file system where the drive was: the folder would be made on the wrong one.
        ScratchMount other(stick, 1024 * 1024);
        ASSERT_TRUE(other.Ok());
        QList<UndoRow> undone;
        const UndoSummary summary = library.Undo(&undone);
        ASSERT_EQ(undone.size(), 1);
        EXPECT_EQ(undone[0].reason, UndoReason::DriveMissing);
        EXPECT_EQ(summary.left, 1);
        EXPECT_TRUE(QDir(stick).isEmpty()) << "nothing made on the other drive";
        EXPECT_EQ(ReadFile(library.Path("out/C/C - A.epub")), bytes);
    }
    // The drive is back.
    QList<UndoRow> undone;
    EXPECT_TRUE(library.Undo(&undone).AllTakenBack());
    ASSERT_EQ(undone.size(), 1);
    EXPECT_EQ(undone[0].reason, UndoReason::MovedBack);
    EXPECT_EQ(ReadFile(book), bytes);

    // Unmounted for real: the bare mount point is on the system's disk.
    const QString root = library.Book("stick/b.epub", "B");
    Rows again = MoveRows({root});
    library.Pass(again);
    ASSERT_EQ(::umount2(QFile::encodeName(stick).constData(), MNT_DETACH), 0);
    mount.reset();
    undone.clear();
    library.Undo(&undone);
    ASSERT_EQ(undone.size(), 1);
    EXPECT_EQ(undone[0].reason, UndoReason::DriveMissing);
    EXPECT_TRUE(QDir(stick).isEmpty()) << "nothing moved into the bare mount point";
    EXPECT_TRUE(Exists(library.Path("out/C/C - B.epub")));
}

// A journal that cannot be read is named and passed over: the older pass is the last one to undo.
// Undo of that journal itself refuses and leaves it as it was.
TEST(UndoJournal, AJournalThatCannotBeReadIsNamedAndPassedOver)
{
    // Small enough for a line of the test to pass it.
    const JournalReadLimits limits = CurrentJournalReadLimits();
    SetJournalReadLimitsForTesting({4096, limits.fileBytes, limits.readBytes});
    struct Restore {
        JournalReadLimits limits;
        ~Restore() { SetJournalReadLimitsForTesting(limits); }
    } restore{limits};
    struct Damage {
        const char* name;
        std::function<QByteArray(QByteArray)> change;
        const char* says;
    };
    const QList<Damage> damages{
        {"a damaged line", [](QByteArray j) { return j.replace("\"type\":\"book\"", "\"type\":\"book\"x"); },
         ": not a JSON object"},
        {"an empty file", [](QByteArray) { return QByteArray(); }, "the journal is empty"},
        {"an unknown line type", [](QByteArray j) { return j + "{\"type\":\"later\"}\n"; },
         "unknown line type 'later'"},
        {"an undo line for no book",
         [](QByteArray j) { return j + "{\"book\":9,\"reason\":\"moved-back\",\"type\":\"undo\"}\n"; },
         "no such book in the journal"},
        {"a line past the reader's limit",
         [](QByteArray j) { return j + "{\"type\":\"folder\",\"path\":\"/" + QByteArray(5000, 'x') + "\"}\n"; },
         ": longer than any journal line"},
        {"a last line without its end past the reader's limit", [](QByteArray j) { return j + QByteArray(5000, 'x'); },
         ": longer than any journal line"},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        Library library;
        Rows older = MoveRows({library.Book("old.epub", "Old")});
        library.Pass(older);
        const QString olderJournal = library.LastJournal();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Rows newer = MoveRows({library.Book("new.epub", "New")});
        library.Pass(newer);
        ASSERT_NE(library.LastJournal(), olderJournal);
        const QByteArray content = ReadFile(library.LastJournal());
        WriteFile(library.LastJournal(), damage.change(content));
        const Tree before = library.Snapshot();

        QStringList passedOver;
        const std::optional<PassRecord> last = LastUndoablePass(library.Journals(), &passedOver);
        ASSERT_TRUE(last);
        EXPECT_EQ(last->path, olderJournal);
        ASSERT_EQ(passedOver.size(), 1);
        EXPECT_TRUE(passedOver[0].startsWith(library.LastJournal() + ": ")) << passedOver[0].toStdString();
        EXPECT_TRUE(passedOver[0].contains(damage.says)) << passedOver[0].toStdString();
        // The listing names it with the same reason, beside the pass it can still show.
        const QList<JournalListing> listed = ListJournals(library.Journals());
        ASSERT_EQ(listed.size(), 2);
        EXPECT_FALSE(listed[0].record);
        EXPECT_EQ(listed[0].error, passedOver[0]);
        EXPECT_TRUE(listed[1].record);
        const UndoSummary summary = library.Undo();
        EXPECT_EQ(summary.stopped, UndoSummary::Stop::Unreadable);
        EXPECT_TRUE(summary.error.contains(damage.says)) << summary.error.toStdString();
        EXPECT_EQ(library.Snapshot(), before);
        EXPECT_EQ(ReadFile(library.LastJournal()), damage.change(content)) << "left as it was";
        EXPECT_TRUE(library.Undo(nullptr, olderJournal).AllTakenBack());
    }
}

// A last line cut off by a crash is reported and truncated away; the undo's own lines follow the
// last whole line.
TEST(UndoJournal, ACutOffLastLineIsDroppedAndReported)
{
    Library library;
    const QStringList books{library.Book("a.epub", "A"), library.Book("b.epub", "B")};
    Rows rows = MoveRows(books);
    library.Pass(rows);
    // The crash came as the pass wrote a third book's line.
    QFile journal(library.LastJournal());
    ASSERT_TRUE(journal.open(QIODevice::Append));
    journal.write("{\"type\":\"book\",\"move\":true,\"source\":\"/in/c.ep");
    journal.close();

    const UndoSummary summary = library.Undo();
    EXPECT_TRUE(summary.cutOff);
    EXPECT_EQ(summary.takenBack, 2);
    const QByteArray content = ReadFile(library.LastJournal());
    EXPECT_FALSE(content.contains("c.ep"));
    EXPECT_TRUE(content.endsWith("\"type\":\"undone\"}\n"));
    const std::optional<PassRecord> record = ReadJournal(library.LastJournal());
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->cutOff);
    EXPECT_TRUE(record->undone);
}

// A cut-off last line that names a book which is in the collection all the same (the line did not
// reach the disk whole, the book did): the record is kept, the book named, and it stays where it
// is, since what the line held of its size and time is lost.
TEST(UndoJournal, ACutOffLineThatNamesABookInTheCollectionIsKept)
{
    Library library;
    const QStringList books{library.Book("a.epub", "A"), library.Book("b.epub", "B")};
    Rows rows = MoveRows(books);
    library.Pass(rows);
    const QString source = library.Path("in/c \"quoted\".epub");
    const QString target = library.Path("out/C/C - C.epub");
    WriteFile(target, "the book that reached the collection");
    QFile journal(library.LastJournal());
    ASSERT_TRUE(journal.open(QIODevice::Append));
    journal.write("{\"type\":\"book\",\"move\":true,\"source\":" +
                  QJsonDocument(QJsonArray{source}).toJson(QJsonDocument::Compact).mid(1).chopped(1) + ",\"target\":" +
                  QJsonDocument(QJsonArray{target}).toJson(QJsonDocument::Compact).mid(1).chopped(1) + ",\"si");
    journal.close();

    QList<UndoRow> undone;
    const UndoSummary summary = library.Undo(&undone);
    EXPECT_TRUE(summary.cutOff);
    EXPECT_EQ(summary.cutBook, target);
    EXPECT_EQ(summary.takenBack, 2);
    ASSERT_EQ(undone.size(), 3);
    EXPECT_EQ(undone[2].book.source, source);
    EXPECT_EQ(undone[2].outcome, UndoOutcome::Kept);
    EXPECT_EQ(ReadFile(target), "the book that reached the collection");
    const std::optional<PassRecord> record = ReadJournal(library.LastJournal());
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->cutOff);
    ASSERT_EQ(record->books.size(), 3);
    EXPECT_EQ(record->books[2].target, target);
}

// Paths in the journal are absolute, whatever folder the pass was given and ran in.
TEST(UndoJournal, RelativePathsAreRecordedAbsolute)
{
    Library library;
    const QString book = library.Book("a.epub", "A");
    const QString home = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(library.Path("in")));
    Rows rows = MoveRows({QStringLiteral("a.epub")});
    library.Pass(rows, QStringLiteral("../out"));
    ASSERT_TRUE(QDir::setCurrent(home));
    const std::optional<PassRecord> record = ReadJournal(library.LastJournal());
    ASSERT_TRUE(record);
    ASSERT_EQ(record->books.size(), 1);
    EXPECT_EQ(QDir::cleanPath(record->books[0].source), book);
    EXPECT_TRUE(record->books[0].target.startsWith('/'));
    EXPECT_TRUE(record->outputDir.startsWith('/'));
    for (const QString& folder : record->folders) EXPECT_TRUE(folder.startsWith('/')) << folder.toStdString();
    EXPECT_TRUE(library.Undo().AllTakenBack());
    EXPECT_TRUE(Exists(book));
}

}  // namespace
