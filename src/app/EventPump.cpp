#include "app/EventPump.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

struct PumpState {
    QElapsedTimer sinceLetIn;
    int intervalMs = EventPump::kDefaultIntervalMs;
};

PumpState& State()
{
    static PumpState state;
    return state;
}

}  // namespace

bool EventPump::Due()
{
    const PumpState& state = State();
    return !state.sinceLetIn.isValid() || state.sinceLetIn.elapsed() >= state.intervalMs;
}

void EventPump::LetIn()
{
    // Restarted first: a handler run from here that lets events in itself starts a new interval.
    State().sinceLetIn.start();
    QCoreApplication::processEvents();
    State().sinceLetIn.start();
}

bool EventPump::LetInWhenDue()
{
    if (!Due()) return false;
    LetIn();
    return true;
}

void EventPump::SetIntervalForTesting(int ms)
{
    State().intervalMs = ms < 0 ? kDefaultIntervalMs : ms;
}
