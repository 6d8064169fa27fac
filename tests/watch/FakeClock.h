#pragma once
// A clock that moves only when a test moves it: timers fire in Advance, in the order they are due,
// each at its own moment, so that a timer started by another timer's function fires in the same
// Advance when it is due within it.

#include "watch/WatchClock.h"

#include <algorithm>
#include <memory>
#include <vector>

class FakeClock final : public WatchClock {
public:
    explicit FakeClock(qint64 wallStartMs = 1'700'000'000'000) : m_wallStart(wallStartMs) {}

    qint64 SteadyMs() const override { return m_now; }
    qint64 WallMs() const override { return m_wallStart + m_now; }
    std::unique_ptr<Timer> MakeTimer(std::function<void()> timeout) override
    {
        auto timer = std::make_unique<FakeTimer>(*this, std::move(timeout));
        m_timers.push_back(timer.get());
        return timer;
    }

    // Moves the time on by ms, firing every timer that falls due on the way.
    void Advance(qint64 ms)
    {
        const qint64 end = m_now + ms;
        for (;;) {
            FakeTimer* next = nullptr;
            for (FakeTimer* timer : m_timers)
                if (timer->active && timer->due <= end && (!next || timer->due < next->due)) next = timer;
            if (!next) break;
            m_now = std::max(m_now, next->due);
            next->active = false;
            next->timeout();
        }
        m_now = end;
    }

    // Whether any timer is running, and when the first one is due (relative to now).
    bool AnyTimer() const
    {
        return std::any_of(m_timers.begin(), m_timers.end(), [](const FakeTimer* t) { return t->active; });
    }

private:
    struct FakeTimer final : Timer {
        FakeTimer(FakeClock& clock, std::function<void()> function) : clock(clock), timeout(std::move(function)) {}
        ~FakeTimer() override { std::erase(clock.m_timers, this); }
        void Start(qint64 ms) override
        {
            due = clock.m_now + std::max<qint64>(ms, 0);
            active = true;
        }
        void Stop() override { active = false; }
        bool IsActive() const override { return active; }

        FakeClock& clock;
        std::function<void()> timeout;
        qint64 due = 0;
        bool active = false;
    };

    qint64 m_wallStart;
    qint64 m_now = 0;
    std::vector<FakeTimer*> m_timers;
};
