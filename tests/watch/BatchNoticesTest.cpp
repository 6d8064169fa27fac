// What the desktop is told of a batch: nothing when nothing happened, a single book by its title
// and where it went, several by their count and first titles, and each failure by its file and
// reason, the first few on their own.

#include "run/Console.h"
#include "watch/BatchNotices.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// SetEnglishMessages is global, so TearDown switches it off again to keep it from leaking into
// other tests.
class BatchNoticesTest : public ::testing::Test {
protected:
    void SetUp() override { SetEnglishMessages(true); }
    void TearDown() override { SetEnglishMessages(false); }

    static FiledBook Filed(const QString& title, const QString& name)
    {
        // The book moves from /in/<name> to <home>/Books/Ann/Ann - <name>. Its destination
        // therefore lies below Books(), and the notices are expected to show the home prefix as ~.
        return FiledBook{title, QStringLiteral("/in/") + name, Books() + QStringLiteral("/Ann/Ann - ") + name};
    }
    static QString Books() { return QDir::homePath() + QStringLiteral("/Books"); }
};

TEST_F(BatchNoticesTest, ABatchThatFiledNothingAndMetNoNewFailureIsNoNews)
{
    // With no filed books and no failures, there is no notice at all.
    EXPECT_TRUE(BatchNotices({}, {}, Books()).isEmpty());
}

TEST_F(BatchNoticesTest, OneBookIsNamedByItsTitleAndWhereItWent)
{
    const QList<Notice> notices = BatchNotices({Filed("Dune", "dune.epub")}, {}, Books());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].summary, QStringLiteral("“Dune” filed"));
    EXPECT_EQ(notices[0].body, "~/Books/Ann/Ann - dune.epub");

    // A book without a title goes by its file's name; a title is told on one line.
    EXPECT_EQ(BatchNotices({Filed("", "untitled.epub")}, {}, Books())[0].summary,
              QStringLiteral("“untitled.epub” filed"));
    // A newline in the title is told as a single space.
    EXPECT_EQ(BatchNotices({Filed("Two\nLines", "two.epub")}, {}, Books())[0].summary,
              QStringLiteral("“Two Lines” filed"));
}

TEST_F(BatchNoticesTest, SeveralBooksAreCountedAndTheFirstTitlesNamed)
{
    const QList<Notice> two = BatchNotices({Filed("A", "a.epub"), Filed("B", "b.epub")}, {}, Books());
    ASSERT_EQ(two.size(), 1);
    EXPECT_EQ(two[0].summary, "2 books filed into ~/Books");
    EXPECT_EQ(two[0].body, "A\nB");

    QList<FiledBook> five;
    for (const char* title : {"A", "B", "C", "D", "E"}) five << Filed(title, QString(title) + ".epub");
    const QList<Notice> notices = BatchNotices(five, {}, Books());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].summary, "5 books filed into ~/Books");
    // Five books: the body names the first three and counts the other 5 − 3 = 2.
    EXPECT_EQ(notices[0].body, "A\nB\nC\nand 2 more");
}

TEST_F(BatchNoticesTest, EachFailureNamesItsFileAndReasonAndTheRestAreCountedInOne)
{
    const QList<Notice> one = BatchNotices({Filed("Good", "good.epub")},
                                           {FailedBook{"/in/sub/bad.epub", "not a ZIP archive"}}, Books());
    ASSERT_EQ(one.size(), 2);
    EXPECT_EQ(one[0].summary, QStringLiteral("“Good” filed"));
    // The failure notice comes after the filed-book notice and names only the last path component,
    // so /in/sub/bad.epub shows as bad.epub.
    EXPECT_EQ(one[1], (Notice{"bad.epub could not be filed", "not a ZIP archive"}));

    QList<FailedBook> failed;
    // kFailuresNamed + 2 failures give kFailuresNamed notices of their own, plus one that counts
    // the remaining 2 and lists their file names.
    for (int i = 1; i <= kFailuresNamed + 2; ++i)
        failed << FailedBook{QString("/in/bad%1.epub").arg(i), QString("reason %1").arg(i)};
    const QList<Notice> notices = BatchNotices({}, failed, Books());
    ASSERT_EQ(notices.size(), kFailuresNamed + 1);
    for (int i = 0; i < kFailuresNamed; ++i)
        EXPECT_EQ(notices[i],
                  (Notice{QString("bad%1.epub could not be filed").arg(i + 1), QString("reason %1").arg(i + 1)}));
    EXPECT_EQ(notices.last().summary, "2 more books could not be filed");
    EXPECT_EQ(notices.last().body, QString("bad%1.epub\nbad%2.epub").arg(kFailuresNamed + 1).arg(kFailuresNamed + 2));

    failed.removeLast();
    // Dropping one failure leaves 1 beyond the named ones, and the summary is worded in the
    // singular.
    EXPECT_EQ(BatchNotices({}, failed, Books()).last().summary, "1 more book could not be filed");
}

TEST_F(BatchNoticesTest, TheNoticesSpeakTheMessagesLanguage)
{
    // The language is switched within the test; TearDown still resets it afterwards.
    SetEnglishMessages(false);
    const QList<Notice> notices = BatchNotices({Filed("A", "a.epub"), Filed("B", "b.epub")},
                                               {FailedBook{"/in/bad.epub", "hiba"}}, Books());
    ASSERT_EQ(notices.size(), 2);
    EXPECT_EQ(notices[0].summary, QStringLiteral("2 könyv elhelyezve: ~/Books"));
    EXPECT_EQ(notices[1].summary, QStringLiteral("Nem sikerült elhelyezni: bad.epub"));
}

}  // namespace
