/*
 * Turns a PassTally into the line the user reads at the end of a pass: the four outcome counts,
 * then a breakdown of the books already there by clash kind. StoppedAtText gives the line for a
 * pass stopped midway.
 */
#include "organize/pass/PassTally.h"

#include "base/Messages.h"

#include <QStringList>

QString PassTally::Summary(bool dryRun, bool english) const
{
    QString summary = Message(dryRun ? Msg::PreviewSummary : Msg::PassSummary, english)
                          .arg(GroupedNumber(Count(Outcome::Done), english),
                               GroupedNumber(Count(Outcome::TargetExists), english),
                               GroupedNumber(Count(Outcome::TransferFailed), english),
                               GroupedNumber(Count(Outcome::Unreadable), english));
    // The kinds that occurred, in a fixed order.
    QStringList kinds;
    const struct {
        Clash clash;
        Msg msg;
    } named[] = {{Clash::SameBook, Msg::ClashSameBookCount},
                 {Clash::DifferentFile, Msg::ClashDifferentFileCount},
                 {Clash::EarlierRow, Msg::ClashEarlierRowCount}};
    // Clash::Unknown has no entry, so such rows count as already there but are never named. A kind
    // with a zero count is skipped: 12 same-book, 0 different-file and 1 earlier-row give two
    // parts.
    for (const auto& kind : named)
        if (Count(kind.clash) > 0) kinds << Message(kind.msg, english).arg(GroupedNumber(Count(kind.clash), english));
    if (!kinds.isEmpty()) summary += Message(Msg::ClashCounts, english).arg(kinds.join(QStringLiteral(", ")));
    return summary;
}

QString StoppedAtText(qsizetype handled, qsizetype total, bool english)
{
    return Message(Msg::StoppedAt, english).arg(GroupedNumber(handled, english), GroupedNumber(total, english));
}
