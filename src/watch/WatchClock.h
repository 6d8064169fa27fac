#pragma once
// The time as the watch sees it: a steady clock for waiting, the wall clock for comparing with
// file times, and single-shot timers. The watch takes it as a parameter, so that its timing rules
// (the quiet time, batches, a drive that comes back) can be run without waiting out real time.

#include <QtGlobal>

#include <functional>
#include <memory>

class WatchClock {
public:
    // A timer that calls its function once, when the time given to Start has passed.
    class Timer {
    public:
        virtual ~Timer() = default;
        // Starts anew: a timer already running forgets its earlier time.
        virtual void Start(qint64 ms) = 0;
        virtual void Stop() = 0;
        virtual bool IsActive() const = 0;
    };

    virtual ~WatchClock() = default;
    // Milliseconds on a clock that never goes back, from an arbitrary start.
    virtual qint64 SteadyMs() const = 0;
    // Milliseconds since the epoch, as file times are given.
    virtual qint64 WallMs() const = 0;
    // A timer that calls timeout from the event loop of the thread that made it.
    virtual std::unique_ptr<Timer> MakeTimer(std::function<void()> timeout) = 0;

    // The system's clocks and Qt's timers.
    static WatchClock& System();
};
