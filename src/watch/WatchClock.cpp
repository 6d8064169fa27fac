/*
 * The system WatchClock: a QElapsedTimer for steady time, Qt's epoch milliseconds for wall time,
 * and single-shot QTimers that call the given function; System() hands out one shared instance.
 */
#include "watch/WatchClock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace {

class SystemTimer final : public WatchClock::Timer {
public:
    explicit SystemTimer(std::function<void()> timeout)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, std::move(timeout));
    }
    // QTimer takes an int, so a negative wait fires at once and 3,000,000,000 ms is cut to
    // INT_MAX.
    void Start(qint64 ms) override { m_timer.start(static_cast<int>(std::clamp<qint64>(ms, 0, INT_MAX))); }
    void Stop() override { m_timer.stop(); }
    bool IsActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

class SystemClock final : public WatchClock {
public:
    SystemClock() { m_steady.start(); }
    qint64 SteadyMs() const override { return m_steady.elapsed(); }
    qint64 WallMs() const override { return QDateTime::currentMSecsSinceEpoch(); }
    std::unique_ptr<Timer> MakeTimer(std::function<void()> timeout) override
    {
        return std::make_unique<SystemTimer>(std::move(timeout));
    }

private:
    QElapsedTimer m_steady;
};

}  // namespace

WatchClock& WatchClock::System()
{
    // Built on the first call, so SteadyMs counts from then.
    static SystemClock clock;
    return clock;
}
