#include "organize/pass/PassTally.h"

#include "base/Messages.h"

QString PassTally::Summary(bool dryRun, bool english) const
{
    return Message(dryRun ? Msg::PreviewSummary : Msg::PassSummary, english)
        .arg(GroupedNumber(Count(Outcome::Done), english), GroupedNumber(Count(Outcome::TargetExists), english),
             GroupedNumber(Count(Outcome::TransferFailed), english),
             GroupedNumber(Count(Outcome::Unreadable), english));
}

QString StoppedAtText(qsizetype handled, qsizetype total, bool english)
{
    return Message(Msg::StoppedAt, english).arg(GroupedNumber(handled, english), GroupedNumber(total, english));
}
