/*
 * Checks the one-line pass summary that PassTally builds, in English and Hungarian, for real and
 * dry runs, together with the message shown when a pass is stopped. The helpers build each tally
 * only through Add, one outcome at a time, so every count a summary shows has come through that
 * one path. Clashes adds already-there outcomes with their clash kind, so the per-kind breakdown
 * after the semicolon appears.
 */
#include "organize/pass/PassTally.h"

#include <gtest/gtest.h>

namespace {

// Adds each outcome n times in a fixed order. A None count lets a test feed rows that raise
// handled without touching any of the four named counts.
PassTally Tally(int done, int exists, int failed, int unreadable, int none = 0)
{
    PassTally tally;
    const struct {
        Outcome outcome;
        int n;
    } adds[] = {{Outcome::Done, done},
                {Outcome::TargetExists, exists},
                {Outcome::TransferFailed, failed},
                {Outcome::Unreadable, unreadable},
                {Outcome::None, none}};
    for (const auto& add : adds)
        for (int i = 0; i < add.n; ++i) tally.Add(add.outcome);
    return tally;
}

// A tally of books already there: same books, different files, earlier rows' books.
PassTally Clashes(int done, int same, int different, int earlier)
{
    // Starts from the done count alone, so every clash added below is a TargetExists outcome that
    // also carries its kind.
    PassTally tally = Tally(done, 0, 0, 0);
    for (int i = 0; i < same; ++i) tally.Add(Outcome::TargetExists, Clash::SameBook);
    for (int i = 0; i < different; ++i) tally.Add(Outcome::TargetExists, Clash::DifferentFile);
    for (int i = 0; i < earlier; ++i) tally.Add(Outcome::TargetExists, Clash::EarlierRow);
    return tally;
}

// The closing line of a pass in the window's status bar and on varnok-cli's terminal.
TEST(PassTallyTest, SummaryCountsEachOutcome)
{
    // The second argument of Summary picks English when true and Hungarian when false. Digits are
    // grouped with a comma in English and a no-break space in Hungarian, as the 1,200 and 2,000
    // cases show.
    const struct {
        PassTally tally;
        bool dryRun;
        const char* english;
        const char* hungarian;
    } cases[] = {
        {Tally(47, 0, 0, 1), false, "47 filed, 0 already there, 0 failed, 1 unreadable",
         "47 elhelyezve, 0 már megvolt, 0 sikertelen, 1 olvashatatlan"},
        {Tally(47, 0, 0, 1), true, "47 would be filed, 0 already there, 0 failed, 1 unreadable",
         "47 elhelyezhető, 0 már megvolt, 0 sikertelen, 1 olvashatatlan"},
        // Books already there are counted by kind as well.
        {Clashes(47, 12, 4, 1), false,
         "47 filed, 17 already there, 0 failed, 0 unreadable; already there: 12 the same book, 4 a different file, 1 "
         "an earlier row's",
         "47 elhelyezve, 17 már megvolt, 0 sikertelen, 0 olvashatatlan; már megvolt: 12 ugyanaz a könyv, 4 másik fájl, "
         "1 egy korábbi soré"},
        // Only the kinds that occurred are named.
        {Clashes(0, 0, 2000, 0), true,
         "0 would be filed, 2,000 already there, 0 failed, 0 unreadable; already there: 2,000 a different file",
         "0 elhelyezhető, 2\u00a0000 már megvolt, 0 sikertelen, 0 olvashatatlan; már megvolt: 2\u00a0000 másik fájl"},
        // Rows that are no books at all are handled but counted under no outcome.
        {Tally(0, 0, 2, 0, 3), false, "0 filed, 0 already there, 2 failed, 0 unreadable",
         "0 elhelyezve, 0 már megvolt, 2 sikertelen, 0 olvashatatlan"},
        {Tally(1200, 0, 0, 0), false, "1,200 filed, 0 already there, 0 failed, 0 unreadable",
         "1\u00a0200 elhelyezve, 0 már megvolt, 0 sikertelen, 0 olvashatatlan"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.tally.Summary(c.dryRun, true), QString::fromUtf8(c.english));
        EXPECT_EQ(c.tally.Summary(c.dryRun, false), QString::fromUtf8(c.hungarian));
    }
    // handled counts every Add, None included: 1 + 2 + 3 + 4 + 5 = 15, although only 10 of these
    // rows appear in the summary.
    EXPECT_EQ(Tally(1, 2, 3, 4, 5).handled, 15);
}

TEST(PassTallyTest, StopSaysWhereItStopped)
{
    // StoppedAtText takes the row reached, the total and the English flag, and groups digits the
    // same way Summary does. Small numbers such as 1 of 5 get no separator.
    EXPECT_EQ(StoppedAtText(19869, 100000, true), "Stopped at 19,869 of 100,000");
    EXPECT_EQ(StoppedAtText(19869, 100000, false), QString::fromUtf8("Leállítva: 19\u00a0869 / 100\u00a0000"));
    EXPECT_EQ(StoppedAtText(1, 5, false), QString::fromUtf8("Leállítva: 1 / 5"));
}

}  // namespace
