/*
 * Maps each undo reason to the name its undo lines carry, the outcome it counts as, and whether it
 * is settled, all from one table. OutcomeOf, Settled and ReasonName scan the table for a reason's
 * row; ReasonNamed goes the other way, from a name read out of a journal back to its reason.
 */
#include "organize/journal/JournalFormat.h"

#include <iterator>

namespace {

struct ReasonEntry {
    UndoReason reason;
    const char* name;
    UndoOutcome outcome;
    // True when undo run again leaves the book alone; false for the four reasons it retries.
    bool settled;
};

constexpr ReasonEntry kReasons[] = {
    {UndoReason::MovedBack, "moved-back", UndoOutcome::TakenBack, true},
    {UndoReason::CopyDeleted, "copy-deleted", UndoOutcome::TakenBack, true},
    {UndoReason::CopyGone, "copy-gone", UndoOutcome::TakenBack, true},
    {UndoReason::AlreadyBack, "already-back", UndoOutcome::TakenBack, true},
    {UndoReason::LinkBack, "link-back", UndoOutcome::TakenBack, true},
    {UndoReason::TakenBackEarlier, "taken-back-earlier", UndoOutcome::TakenBack, true},
    {UndoReason::SourceTaken, "source-taken", UndoOutcome::Kept, true},
    {UndoReason::CopyChanged, "copy-changed", UndoOutcome::Kept, true},
    {UndoReason::BookChanged, "book-changed", UndoOutcome::Kept, true},
    {UndoReason::SameFile, "same-file", UndoOutcome::Kept, true},
    {UndoReason::LinkTargetChanged, "link-target-changed", UndoOutcome::Kept, true},
    // A source can come back (a drive plugged in again, a file restored): these are retried.
    {UndoReason::SourceGone, "source-gone", UndoOutcome::Kept, false},
    {UndoReason::DriveMissing, "drive-missing", UndoOutcome::Kept, false},
    {UndoReason::NotInCollection, "not-in-collection", UndoOutcome::Failed, false},
    {UndoReason::SystemError, "system-error", UndoOutcome::Failed, false},
};

const ReasonEntry& Entry(UndoReason reason)
{
    for (const ReasonEntry& entry : kReasons)
        if (entry.reason == reason) return entry;
    // Reached only for a value outside the table's reasons, which then reads as SystemError:
    // failed and not settled.
    return kReasons[std::size(kReasons) - 1];
}

}  // namespace

UndoOutcome OutcomeOf(UndoReason reason)
{
    return Entry(reason).outcome;
}

bool Settled(UndoReason reason)
{
    return Entry(reason).settled;
}

const char* ReasonName(UndoReason reason)
{
    return Entry(reason).name;
}

std::optional<UndoReason> ReasonNamed(QStringView name)
{
    // Names match exactly, case and all; an unknown name gives nullopt.
    for (const ReasonEntry& entry : kReasons)
        if (name == QLatin1String(entry.name)) return entry.reason;
    return std::nullopt;
}
