// Reading listed books in the background: rows in view first, then row order; a row whose path
// changed is read again; emptying the list drops what was read for it.

#include "organize/pass/BookReadQueue.h"

#include "EpubBuilder.h"
#include "FormatBooks.h"
#include "TestSupport.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace testsupport;

namespace {

// Waits (at most a minute) until nothing is left to read, and takes every result.
std::vector<BookReadQueue::Result> TakeAll(BookReadQueue& queue)
{
    std::vector<BookReadQueue::Result> all;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < deadline) {
        // Idle is read before the take, so a result finished just as the queue went idle is still
        // taken in this round; the loop ends only after a take that follows an idle reading.
        const bool idle = queue.Idle();
        for (BookReadQueue::Result& result : queue.Take(1000)) all.push_back(std::move(result));
        if (idle) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return all;
}

class BookReadQueueTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // Writes book number n as "n.epub" with "Title n" and "Author n", and series "Odd" only when n
    // is odd: Book(3) gets series "Odd", Book(4) none.
    QString Book(int number)
    {
        fixtures::BookSpec spec;
        spec.title = QStringLiteral("Title %1").arg(number);
        spec.creator = QStringLiteral("Author %1").arg(number);
        spec.series = number % 2 ? QStringLiteral("Odd") : QString();
        const QString path = m_dir.filePath(QStringLiteral("%1.epub").arg(number));
        fixtures::WriteBook(path, spec);
        return path;
    }
    QTemporaryDir m_dir;
};

// What the list shows is what the pass files under: every format read by its own reader, a book
// without a title under its file name, a locked one with the reader's reason.
TEST_F(BookReadQueueTest, BooksOfEveryFormatAreReadAsThePassReadsThem)
{
    const fixtures::AnyBook book{QStringLiteral("Emma"), QStringLiteral("Jane Austen"), QStringLiteral("en"),
                                 QStringLiteral("Novels")};
    // The expected series is empty for .mobi and .azw3 although "Novels" was written, so those
    // readers are expected to give no series.
    const struct {
        const char* name;
        BookMeta meta;  // as the list shows it
    } cases[] = {
        {"a.epub", {"Emma", "Jane Austen", "en", "Novels"}},
        {"b.pdf", {"Emma", "Jane Austen", "en", "Novels"}},
        {"c.mobi", {"Emma", "Jane Austen", "en", ""}},
        {"d.azw3", {"Emma", "Jane Austen", "en", ""}},
        {"e.fb2", {"Emma", "Jane Austen", "en", "Novels"}},
        {"f.fb2.zip", {"Emma", "Jane Austen", "en", "Novels"}},
        {"g.cbz", {"Emma", "Jane Austen", "en", "Novels"}},
        {"h.cbr", {"Emma", "Jane Austen", "en", "Novels"}},
        {"Untitled Scan.pdf", {"Untitled Scan", "Jane Austen", "", ""}},
        {"Untitled Comic.cbz", {"Untitled Comic", "", "", ""}},
    };
    std::vector<std::pair<int, QString>> rows;
    for (const auto& c : cases) {
        const QString path = m_dir.filePath(QLatin1String(c.name));
        fixtures::AnyBook written = book;
        // A case whose expected title differs from "Emma" is written with only the expected
        // creator, no title, language or series: "Untitled Scan.pdf" gets creator "Jane Austen",
        // and the list is expected to show the file name "Untitled Scan" as the title.
        if (c.meta.Title != book.title) written = {QString(), c.meta.Creator, QString(), QString()};
        fixtures::WriteAnyBook(path, written);
        rows.emplace_back(static_cast<int>(rows.size()), path);
    }
    fixtures::WriteLockedPdf(m_dir.filePath(QStringLiteral("locked.pdf")));
    // The locked PDF gets the highest row number, so after sorting by row it is results.back().
    rows.emplace_back(static_cast<int>(rows.size()), m_dir.filePath(QStringLiteral("locked.pdf")));

    BookReadQueue queue(2);
    queue.Add(rows);
    std::vector<BookReadQueue::Result> results = TakeAll(queue);
    ASSERT_EQ(results.size(), rows.size());
    // Two readers may finish in any order, so results are sorted by row before being matched to
    // the cases.
    std::sort(results.begin(), results.end(), [](const auto& a, const auto& b) { return a.row < b.row; });
    for (const auto& c : cases) {
        // The pointer difference gives the case's index, which equals its row number.
        const BookReadQueue::Result& result = results[static_cast<std::size_t>(&c - cases)];
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(result.meta.Title, c.meta.Title);
        EXPECT_EQ(result.meta.Creator, c.meta.Creator);
        EXPECT_EQ(result.meta.Language, c.meta.Language);
        EXPECT_EQ(result.meta.Series, c.meta.Series);
    }
    EXPECT_FALSE(results.back().ok);
    EXPECT_EQ(results.back().error, QStringLiteral("the PDF needs a password"));
}

TEST_F(BookReadQueueTest, RowsInViewComeFirstThenRowOrder)
{
    // One reader and a paused queue: nothing starts before PreferRows, so the order of the results
    // is the queue's order alone.
    BookReadQueue queue(1);
    queue.SetPaused(true);
    std::vector<std::pair<int, QString>> rows;
    for (int row = 0; row < 8; ++row) rows.emplace_back(row, Book(row));
    queue.Add(rows);
    queue.PreferRows(5, 6);
    queue.SetPaused(false);

    const std::vector<BookReadQueue::Result> results = TakeAll(queue);
    std::vector<int> order;
    for (const auto& result : results) order.push_back(result.row);
    // Rows 5 and 6 come first, then the rest in ascending order with 5 and 6 skipped.
    EXPECT_EQ(order, (std::vector<int>{5, 6, 0, 1, 2, 3, 4, 7}));
    for (const auto& result : results) {
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(result.path, rows[static_cast<size_t>(result.row)].second);
        EXPECT_EQ(result.meta.Title, QStringLiteral("Title %1").arg(result.row));
        EXPECT_EQ(result.meta.Creator, QStringLiteral("Author %1").arg(result.row));
        EXPECT_EQ(result.meta.Language, QStringLiteral("en"));
        EXPECT_EQ(result.meta.Series, result.row % 2 ? QStringLiteral("Odd") : QString());
    }
}

TEST_F(BookReadQueueTest, AnUnreadableBookSaysWhyAndARowQueuedAgainIsReadAgain)
{
    const QString broken = m_dir.filePath(QStringLiteral("broken.epub"));
    WriteFile(broken, "not a zip archive");
    BookReadQueue queue(2);
    // Neither a file that is not a zip archive nor a missing file may be read; each result must
    // still carry a reason.
    queue.Add({{0, broken}, {1, m_dir.filePath(QStringLiteral("missing.epub"))}});
    std::vector<BookReadQueue::Result> results = TakeAll(queue);
    ASSERT_EQ(results.size(), 2u);
    for (const auto& result : results) {
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.error.isEmpty());
    }

    const QString fixed = Book(7);
    // Row 0 is queued again under a new path and gives one fresh result, although row 0 already
    // had a failed one.
    queue.Add({{0, fixed}});
    results = TakeAll(queue);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].row, 0);
    EXPECT_EQ(results[0].path, fixed);
    EXPECT_TRUE(results[0].ok);
    EXPECT_EQ(results[0].meta.Title, QStringLiteral("Title 7"));
}

TEST_F(BookReadQueueTest, EmptyingTheListDropsEverythingStillToCome)
{
    BookReadQueue queue(1);
    // Paused so that none of the five books is read before Clear; Idle must turn true at once, and
    // unpausing must bring no results.
    queue.SetPaused(true);
    std::vector<std::pair<int, QString>> rows;
    for (int row = 0; row < 5; ++row) rows.emplace_back(row, Book(row));
    queue.Add(rows);
    EXPECT_FALSE(queue.Idle());
    queue.Clear();
    EXPECT_TRUE(queue.Idle());
    queue.SetPaused(false);
    EXPECT_TRUE(TakeAll(queue).empty());

    // After Clear the queue still takes rows, and row number 0 may name what was row 3 before.
    queue.Add({{0, rows[3].second}});
    const std::vector<BookReadQueue::Result> results = TakeAll(queue);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].meta.Title, QStringLiteral("Title 3"));
}

}  // namespace
