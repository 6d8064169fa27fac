#pragma once
// The counts of a pass by outcome, and the line that sums them up for the user: the window's
// status bar and varnok-cli's closing line say the same.

#include "organize/pass/OrganizePass.h"

#include <QString>
#include <QtGlobal>

struct PassTally {
    qsizetype counts[OutcomeCode(Outcome::Unreadable) + 1] = {};
    qsizetype handled = 0;                                         // rows the pass reached, Outcome::None included
    qsizetype clashes[static_cast<int>(Clash::Unknown) + 1] = {};  // outcome 3 by what stands there

    void Add(Outcome outcome, Clash clash = Clash::None)
    {
        ++handled;
        ++counts[OutcomeCode(outcome)];
        if (outcome == Outcome::TargetExists) ++clashes[static_cast<int>(clash)];
    }
    qsizetype Count(Clash clash) const { return clashes[static_cast<int>(clash)]; }
    qsizetype Count(Outcome outcome) const { return counts[OutcomeCode(outcome)]; }

    // "47 elhelyezve, 17 már megvolt, 0 sikertelen, 1 olvashatatlan" / "47 filed, 17 already
    // there, 0 failed, 1 unreadable"; a dry run says what would be filed. Numbers are grouped
    // as the language writes them. When books were already there, the kinds that occurred follow:
    // "; already there: 12 the same book, 4 a different file, 1 an earlier row's".
    QString Summary(bool dryRun, bool english) const;
};

// Where a stopped pass stopped: "Leállítva: 19 869 / 100 000" / "Stopped at 19,869 of 100,000".
QString StoppedAtText(qsizetype handled, qsizetype total, bool english);
