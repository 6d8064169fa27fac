// The timing rules of the books that wait in a watched folder, run on a clock the tests move: the
// quiet time, batches while books keep coming, books found by a search, held books. The files are
// real, since a waiting book is judged by what stat says of it.

#include "FakeClock.h"

#include "watch/Arrivals.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr int kQuietMs = 1000;

class ArrivalsTest : public ::testing::Test {
protected:
    ArrivalsTest()
    {
        QObject::connect(&arrivals, &Arrivals::BatchReady, [this](const QStringList& books) { batches.append(books); });
    }

    QString Book(const QString& name, const QByteArray& content = "PK\3\4 a book")
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        file.write(content);
        return path;
    }
    QStringList Names(const QStringList& paths) const
    {
        QStringList names;
        for (const QString& path : paths) names << path.section(QLatin1Char('/'), -1);
        return names;
    }

    QTemporaryDir dir;
    FakeClock clock;
    Arrivals arrivals{kQuietMs, clock};
    QList<QStringList> batches;
};

TEST_F(ArrivalsTest, ABookGoesWhenItHasBeenStillForTheQuietTimeAndNotBefore)
{
    const QString book = Book("a.epub");
    arrivals.Changed(book);
    clock.Advance(kQuietMs - 1);
    EXPECT_TRUE(batches.isEmpty());
    EXPECT_TRUE(arrivals.Contains(book));

    clock.Advance(1);
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches[0], QStringList{book});
    EXPECT_FALSE(arrivals.Contains(book));
    // Nothing waits, so nothing keeps a timer running.
    EXPECT_FALSE(clock.AnyTimer());
}

TEST_F(ArrivalsTest, WhileBooksKeepComingTheStillOnesGoEveryTwoQuietTimesInArrivalOrder)
{
    // A long copy: a book every half quiet time. Waiting for a quiet moment would wait for the end.
    for (const char* name : {"a.epub", "b.epub", "c.epub", "d.epub"}) {
        arrivals.Changed(Book(QString::fromLatin1(name)));
        clock.Advance(kQuietMs / 2);
    }
    // Two quiet times after the first arrival, the books still for a quiet time go; d is not yet.
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(Names(batches[0]), (QStringList{"a.epub", "b.epub", "c.epub"}));

    clock.Advance(kQuietMs / 2 - 1);
    EXPECT_EQ(batches.size(), 1);
    clock.Advance(1);
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(Names(batches[1]), QStringList{"d.epub"});
}

TEST_F(ArrivalsTest, ABookThatGrowsWhileItWaitsWaitsItsQuietTimeAgain)
{
    // No event comes for the change (a writer that keeps the file open, say): the look at the
    // due time finds it.
    const QString book = Book("a.epub");
    arrivals.Changed(book);
    clock.Advance(kQuietMs - 100);
    Book("a.epub", "more bytes");
    clock.Advance(100);
    EXPECT_TRUE(batches.isEmpty());

    clock.Advance(kQuietMs - 1);
    EXPECT_TRUE(batches.isEmpty());
    clock.Advance(1);
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches[0], QStringList{book});
}

TEST_F(ArrivalsTest, ABookFoundBySearchCountsTheTimeItHasAlreadyBeenStill)
{
    const struct {
        qint64 stillForMs;  // how long before the search its file last changed
        qint64 waitsMs;     // how long it still waits
    } cases[] = {
        {10 * kQuietMs, 0}, {kQuietMs, 0},     {300, kQuietMs - 300},
        {0, kQuietMs},      {-5000, kQuietMs},  // a change time in the future (a clock set back) waits the whole time
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stillForMs);
        batches.clear();
        const QString book = Book(QStringLiteral("found%1.epub").arg(c.stillForMs));
        arrivals.Found(book, clock.WallMs() - c.stillForMs);
        if (c.waitsMs > 0) {
            clock.Advance(c.waitsMs - 1);
            EXPECT_TRUE(batches.isEmpty());
        }
        clock.Advance(1);
        ASSERT_EQ(batches.size(), 1);
        EXPECT_EQ(batches[0], QStringList{book});
    }
}

TEST_F(ArrivalsTest, EmptyAndVanishedFilesAreNotTaken)
{
    // A browser makes an empty file under the final name before the download begins.
    const QString empty = Book("empty.epub", QByteArray());
    arrivals.Changed(empty);
    EXPECT_FALSE(arrivals.Contains(empty));

    const QString gone = Book("gone.epub");
    arrivals.Changed(gone);
    ASSERT_TRUE(QFile::remove(gone));
    clock.Advance(3 * kQuietMs);
    EXPECT_TRUE(batches.isEmpty());
    EXPECT_EQ(arrivals.Size(), 0u);
    EXPECT_FALSE(clock.AnyTimer());
}

TEST_F(ArrivalsTest, HeldBooksWaitWithoutATimerAndGoWithTheNextBatchOrWhenReleased)
{
    const QString held = Book("held.epub");
    arrivals.Hold({held});
    EXPECT_FALSE(clock.AnyTimer());
    clock.Advance(100 * kQuietMs);
    EXPECT_TRUE(batches.isEmpty());
    EXPECT_TRUE(arrivals.Contains(held));

    // A new arrival takes the held book with it, in the order they came.
    const QString next = Book("next.epub");
    arrivals.Changed(next);
    clock.Advance(kQuietMs);
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches[0], (QStringList{held, next}));

    // Released (the output folder is back), a held book waits one quiet time.
    const QString again = Book("again.epub");
    arrivals.Hold({again});
    arrivals.Release();
    clock.Advance(kQuietMs - 1);
    EXPECT_EQ(batches.size(), 1);
    clock.Advance(1);
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(batches[1], QStringList{again});
}

}  // namespace
