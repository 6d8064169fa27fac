/*
 * Measures how quickly the file list answers input while its columns fill, and then while it sits
 * idle. A second thread posts a wheel turn or a click every 50 ms. Each event carries its probe
 * number in its time stamp. Probes, installed as a filter on the viewport, uses that stamp to
 * record when the list handled the event and when the list was next painted. A precise 10 ms timer
 * records how late each of its turns comes. A watch timer switches from Filling to Idle and ends
 * the event loop after idleSeconds. Percentiles for each phase are then printed on one line.
 */
#include "FillLatency.h"

#include "app/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Turns alternate between wheel and click, so each kind arrives every 100 ms.
constexpr int kPostEveryMs = 50;
constexpr int kTimerMs = 10;
// A fill that is still running at this point is cut off: the phase moves to Idle, and the function
// returns 3.
constexpr double kMostFillSeconds = 900;
// Posted events carry their number above this in their time stamp, which tells them from any
// other.
constexpr quint64 kMark = quint64(1) << 40;

// Filling and Idle index late[] as 0 and 1, so Stopped must come after them.
enum Phase : int { Filling, Idle, Stopped };

struct Probe {
    Phase phase = Filling;
    // -1 means the event never got that far. Unhandled probes are left out of every statistic, and
    // unpainted ones are left out of the painted figures.
    qint64 posted = -1, handled = -1, painted = -1;  // ns on the shared clock
};

// Notes when a posted event reaches the list, and when the list is painted after it.
class Probes : public QObject {
public:
    explicit Probes(const QElapsedTimer& clock) : m_clock(clock) {}

    // A new probe posted now; its number.
    quint64 Posted(Phase phase)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The index is the probe number. The posting thread appends here while the window thread
        // reads, which is why the mutex is needed.
        m_probes.push_back(Probe{phase, m_clock.nsecsElapsed()});
        return m_probes.size() - 1;
    }
    std::vector<Probe> Taken()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Returns a copy made under the lock.
        return m_probes;
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Wheel || type == QEvent::MouseButtonPress) {
            const quint64 stamp = static_cast<QInputEvent*>(event)->timestamp();
            // Stamps below kMark belong to real input and are ignored.
            if (stamp >= kMark) {
                std::lock_guard<std::mutex> lock(m_mutex);
                const std::size_t id = stamp - kMark;
                // A stamp numbering no probe is ignored, so it cannot index past the end.
                if (id < m_probes.size()) {
                    m_probes[id].handled = m_clock.nsecsElapsed();
                    m_unpainted.push_back(id);
                }
            }
        } else if (type == QEvent::Paint) {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Every probe handled since the last paint gets this paint's time. A paint with
            // nothing pending changes nothing.
            for (const std::size_t id : m_unpainted) m_probes[id].painted = m_clock.nsecsElapsed();
            m_unpainted.clear();
        }
        // Never consumes the event, so the list still scrolls or selects.
        return false;
    }

private:
    const QElapsedTimer& m_clock;
    std::mutex m_mutex;
    std::vector<Probe> m_probes;
    std::vector<std::size_t> m_unpainted;
};

// Takes the vector by value because it sorts it.
void PrintStats(const char* name, std::vector<double> ms)
{
    if (ms.empty()) {
        std::printf("%s_p50_ms=n/a %s_p99_ms=n/a %s_max_ms=n/a ", name, name, name);
        return;
    }
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) {
        // Nearest rank. With 7 values, q=0.5 gives ceil(3.5)=4, which is index 3, and q=0.99 gives
        // ceil(6.93)=7, which is index 6, the last value.
        const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(ms.size())));
        return ms[std::min(ms.size() - 1, rank > 0 ? rank - 1 : 0)];
    };
    std::printf("%s_p50_ms=%.1f %s_p99_ms=%.1f %s_max_ms=%.1f ", name, at(0.5), name, at(0.99), name, ms.back());
}

}  // namespace

int RunFillLatency(TForm1& form, double idleSeconds)
{
    QTreeWidget* view = form.RzListView1;
    QWidget* viewport = view->viewport();
    // Returns 1 for an empty list, which has no row to measure or click.
    if (view->topLevelItemCount() == 0) return 1;
    QElapsedTimer clock;
    clock.start();
    Probes probes(clock);
    viewport->installEventFilter(&probes);

    // Where the clicks go: the second and the fourth row in view, taking turns; a wheel turn
    // scrolls by three rows, so a click never meets the row it selected before (a click on a
    // selected row would start editing it).
    const int rowHeight = std::max(1, view->visualItemRect(view->topLevelItem(0)).height());
    // Centres of the second and fourth visible rows: 1.5 and 3.5 row heights down.
    const QPointF clickAt[2] = {QPointF(30, rowHeight * 1.5), QPointF(30, rowHeight * 3.5)};
    const QPointF globalAt[2] = {viewport->mapToGlobal(clickAt[0]), viewport->mapToGlobal(clickAt[1])};
    const QPointF wheelAt(viewport->width() / 2.0, viewport->height() / 2.0);
    const QPointF wheelGlobal = viewport->mapToGlobal(wheelAt);
    const QPointingDevice* mouse = QPointingDevice::primaryPointingDevice();

    std::atomic<int> phase{Filling};
    // The user's hand: events come at their own pace, whatever the window's thread is doing.
    std::thread hand([&] {
        auto next = std::chrono::steady_clock::now();
        for (int turn = 0;; ++turn) {
            next += std::chrono::milliseconds(kPostEveryMs);
            std::this_thread::sleep_until(next);
            const auto now = static_cast<Phase>(phase.load());
            if (now == Stopped) return;
            // The stamp encodes the probe number that Probes decodes.
            const quint64 stamp = kMark + probes.Posted(now);
            if (turn % 2 == 0) {
                auto* wheel = new QWheelEvent(wheelAt, wheelGlobal, QPoint(), QPoint(0, -120), Qt::NoButton,
                                              Qt::NoModifier, Qt::NoScrollPhase, false, Qt::MouseEventNotSynthesized,
                                              mouse);
                wheel->setTimestamp(stamp);
                QCoreApplication::postEvent(viewport, wheel);
            } else {
                // Turns 1, 3, 5, 7 give slots 0, 1, 0, 1.
                const int slot = (turn / 2) % 2;
                auto* press = new QMouseEvent(QEvent::MouseButtonPress, clickAt[slot], globalAt[slot], Qt::LeftButton,
                                              Qt::LeftButton, Qt::NoModifier, mouse);
                press->setTimestamp(stamp);
                QCoreApplication::postEvent(viewport, press);
                // The release carries no stamp, so it is not timed.
                QCoreApplication::postEvent(viewport,
                                            new QMouseEvent(QEvent::MouseButtonRelease, clickAt[slot], globalAt[slot],
                                                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier, mouse));
            }
        }
    });

    // The window thread's own pace: a 10 ms timer, and how late each of its turns comes.
    std::vector<double> late[2];
    qint64 lastTurn = -1;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(kTimerMs);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const int at = phase.load();
        // Lateness is the gap minus 10 ms, floored at 0. For example, a 37 ms gap counts as 27.
        // The gap is filed under the phase current at the later tick.
        if (lastTurn >= 0 && at != Stopped) late[at].push_back(std::max(0.0, (now - lastTurn) / 1e6 - kTimerMs));
        lastTurn = now;
    });
    beat.start();

    QEventLoop loop;
    double fillSeconds = -1;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // After the first switch, the watch does nothing more.
        if (phase.load() != Filling) return;
        const double seconds = clock.nsecsElapsed() / 1e9;
        if (form.MetaColumnsFilling() && seconds < kMostFillSeconds) return;
        fillSeconds = seconds;
        phase = Idle;
        // The quit is tied to loop, so it fires only while that loop runs.
        QTimer::singleShot(static_cast<int>(idleSeconds * 1000), &loop, &QEventLoop::quit);
    });
    watch.start();
    loop.exec();
    phase = Stopped;
    // The hand sees Stopped at its next wake-up, at most 50 ms later.
    hand.join();
    beat.stop();
    // What is still on its way is not counted.
    viewport->removeEventFilter(&probes);
    // Events still queued are delivered only after the filter is gone, so they stay untimed.
    QApplication::processEvents();
    if (fillSeconds < 0 || fillSeconds >= kMostFillSeconds) return 3;

    std::printf("fill_seconds=%.3f rows=%d ", fillSeconds, view->topLevelItemCount());
    const std::vector<Probe> taken = probes.Taken();
    for (const Phase at : {Filling, Idle}) {
        std::vector<double> handled, painted;
        for (const Probe& probe : taken) {
            if (probe.phase != at || probe.handled < 0) continue;
            // Nanoseconds to milliseconds, measured from posting.
            handled.push_back((probe.handled - probe.posted) / 1e6);
            if (probe.painted >= 0) painted.push_back((probe.painted - probe.posted) / 1e6);
        }
        const char* prefix = at == Filling ? "fill" : "idle";
        std::printf("%s_events=%zu ", prefix, handled.size());
        PrintStats(at == Filling ? "fill_input" : "idle_input", handled);
        PrintStats(at == Filling ? "fill_painted" : "idle_painted", painted);
        PrintStats(at == Filling ? "fill_timer_late" : "idle_timer_late", late[at]);
    }
    std::printf("\n");
    std::fflush(stdout);
    return 0;
}
