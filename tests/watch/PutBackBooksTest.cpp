// The books undo put back, as a watch learns them from the journals: held while they are as undo
// left them, new arrivals once they change, and journals read once each, again only when they
// change. The passes and undos are the real ones, on a scratch library.

#include "TestSupport.h"
#include "UndoTestSupport.h"

#include "organize/journal/JournalFile.h"
#include "watch/PutBackBooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <sys/stat.h>
#include <thread>

#include <gtest/gtest.h>

using namespace testsupport;
using namespace undotest;

namespace {

Rows PassRows(const QStringList& books, bool move)
{
    Rows rows;
    rows.rows = books;
    rows.options.Move = move;
    return rows;
}

struct stat StatOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st;
}

// File times come from a clock that ticks every few milliseconds: a change made within the same
// tick as the undo would keep its times.
void NextClockTick()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

class PutBackBooksTest : public ::testing::Test {
protected:
    bool Held(const QString& path)
    {
        index.Refresh();
        struct stat st;
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 && index.Holds(path, st);
    }

    Library library;
    PutBackBooks index{library.Journals()};
};

TEST_F(PutBackBooksTest, BooksAMovingPassFiledAndUndoTookBackAreHeldWhereUndoPutThem)
{
    const QStringList books{library.Book("a.epub", "A"), library.Book("b.epub", "B"), library.Book("c.epub", "C")};
    const QString stays = library.Book("stays.epub", "Stays");
    Rows rows = PassRows(books, true);
    library.Pass(rows);
    for (const QString& book : books) ASSERT_FALSE(QFileInfo::exists(book));
    // Nothing is held while the books are in the collection, nor any book no pass filed.
    for (const QString& book : books) EXPECT_FALSE(Held(book)) << book.toStdString();

    ASSERT_TRUE(library.Undo().AllTakenBack());
    for (const QString& book : books) EXPECT_TRUE(Held(book)) << book.toStdString();
    EXPECT_FALSE(Held(stays));
}

TEST_F(PutBackBooksTest, ABookPutBackIsANewArrivalOnceItChangesOrIsMovedInAnew)
{
    const QString written = library.Book("written.epub", "Written");
    const QString renamed = library.Book("renamed.epub", "Renamed");
    const QString replaced = library.Book("replaced.epub", "Replaced");
    const QString untouched = library.Book("untouched.epub", "Untouched");
    Rows rows = PassRows({written, renamed, replaced, untouched}, true);
    library.Pass(rows);
    ASSERT_TRUE(library.Undo().AllTakenBack());
    for (const QString& book : {written, renamed, replaced, untouched}) ASSERT_TRUE(Held(book));

    NextClockTick();
    // Written to: its size and times differ.
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("x");
    file.close();
    // Moved out and in again under the same name: the same bytes and times, but a new change time.
    ASSERT_TRUE(QFile::rename(renamed, library.Path("elsewhere.epub")));
    ASSERT_TRUE(QFile::rename(library.Path("elsewhere.epub"), renamed));
    // Another file under the book's name.
    const QByteArray bytes = ReadFile(replaced);
    ASSERT_TRUE(QFile::remove(replaced));
    WriteFile(replaced, bytes);

    EXPECT_FALSE(Held(written));
    EXPECT_FALSE(Held(renamed));
    EXPECT_FALSE(Held(replaced));
    EXPECT_TRUE(Held(untouched));
}

TEST_F(PutBackBooksTest, ACopyUndoneIsHeldAtItsSourceToo)
{
    // A copying pass leaves the book where it was; undo deletes the copy, and a watch started
    // afterwards must not copy it again.
    const QString book = library.Book("copied.epub", "Copied");
    Rows rows = PassRows({book}, false);
    library.Pass(rows);
    EXPECT_FALSE(Held(book));
    ASSERT_TRUE(library.Undo().AllTakenBack());
    EXPECT_TRUE(Held(book));
}

TEST_F(PutBackBooksTest, OnlyTheJournalThatChangedIsReadAgain)
{
    const QString first = library.Book("first.epub", "First");
    const QString second = library.Book("second.epub", "Second");
    Rows firstRows = PassRows({first}, true);
    library.Pass(firstRows);
    const QString firstJournal = library.LastJournal();
    Rows secondRows = PassRows({second}, true);
    library.Pass(secondRows);
    ASSERT_EQ(QDir(library.Journals()).entryList({QStringLiteral("*.jsonl")}, QDir::Files).size(), 2);

    index.Refresh();
    EXPECT_EQ(index.JournalsRead(), 2);
    index.Refresh();
    EXPECT_EQ(index.JournalsRead(), 2) << "nothing changed, nothing is read";

    ASSERT_TRUE(library.Undo(nullptr, firstJournal).AllTakenBack());
    EXPECT_TRUE(Held(first));
    EXPECT_EQ(index.JournalsRead(), 3) << "the undone journal alone is read again";
    EXPECT_FALSE(QFileInfo::exists(second));

    // A journal removed takes its books with it.
    ASSERT_TRUE(QFile::remove(firstJournal));
    EXPECT_FALSE(Held(first));
}

TEST_F(PutBackBooksTest, AJournalFolderMadeAfterTheFirstLookIsWatchedOnceItIsThere)
{
    ASSERT_FALSE(QFileInfo::exists(library.Journals()));
    index.Refresh();
    const QString book = library.Book("late.epub", "Late");
    Rows rows = PassRows({book}, true);
    library.Pass(rows);
    ASSERT_TRUE(library.Undo().AllTakenBack());
    EXPECT_TRUE(Held(book));
}

TEST_F(PutBackBooksTest, AnOlderUndoLineIsJudgedByTheSizeAndTimeThePassFound)
{
    const QString book = library.Book("older.epub", "Older");
    Rows rows = PassRows({book}, true);
    library.Pass(rows);
    ASSERT_TRUE(library.Undo().AllTakenBack());
    // The undo line as undo wrote it before it recorded what it left.
    const QString journal = library.LastJournal();
    QByteArray content = ReadFile(journal);
    const qsizetype left = content.indexOf(",\"left\":{");
    ASSERT_GE(left, 0) << content.toStdString();
    content.remove(left, content.indexOf('}', left) + 1 - left);
    WriteFile(journal, content);
    const std::optional<PassRecord> record = ReadJournal(journal);
    ASSERT_TRUE(record && record->books.size() == 1);
    ASSERT_FALSE(record->books.first().leftAtSource.has_value());

    EXPECT_TRUE(Held(book));
    NextClockTick();
    QFile file(book);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("x");
    file.close();
    EXPECT_FALSE(Held(book));
}

TEST_F(PutBackBooksTest, UndoRecordsTheFileItLeftAtTheSource)
{
    const QString book = library.Book("recorded.epub", "Recorded");
    Rows rows = PassRows({book}, true);
    library.Pass(rows);
    ASSERT_TRUE(library.Undo().AllTakenBack());
    const std::optional<PassRecord> record = ReadJournal(library.LastJournal());
    ASSERT_TRUE(record && record->books.size() == 1);
    const JournalBook& read = record->books.first();
    ASSERT_TRUE(read.leftAtSource.has_value());
    EXPECT_TRUE(*read.leftAtSource == FileIdentity::Of(StatOf(book)));
}

}  // namespace
