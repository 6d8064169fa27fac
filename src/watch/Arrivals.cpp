#include "watch/Arrivals.h"

#include "organize/fs/NativePath.h"

#include <algorithm>
#include <limits>
#include <sys/stat.h>
#include <utility>
#include <vector>

// While books keep coming, those that are ready go every two quiet times, so that filing keeps up
// with a long copy instead of waiting for its end.
Arrivals::Arrivals(int quietMs, WatchClock& clock)
    : m_quietMs(std::max(quietMs, 1)),
      m_maxWaitMs(2 * m_quietMs),
      m_clock(clock),
      m_timer(clock.MakeTimer([this] { Check(); }))
{}

bool Arrivals::Look(const QString& path, FileStamp& stamp)
{
    struct stat st;
    if (::stat(Native(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return false;
    stamp = FileStamp::Of(st);
    return true;
}

void Arrivals::Add(const QString& path, qint64 changedAt)
{
    FileStamp stamp;
    // An empty file is not a book yet: browsers make one under the final name before the download
    // begins. When it gets its content it is closed or moved in again.
    if (!Look(path, stamp)) {
        m_waiting.remove(path);
        return;
    }
    auto it = m_waiting.find(path);
    if (it == m_waiting.end()) {
        it = m_waiting.insert(path, Waiting{m_nextOrder++, m_clock.SteadyMs(), changedAt, stamp, false});
    } else {
        it->changedAt = std::max(it->changedAt, changedAt);
        it->stamp = stamp;
        it->held = false;
    }
    if (!m_timer->IsActive()) Schedule();
}

void Arrivals::Changed(const QString& path)
{
    Add(path, m_clock.SteadyMs());
}

void Arrivals::Found(const QString& path, qint64 ctimeMs)
{
    const qint64 age = std::clamp<qint64>(m_clock.WallMs() - ctimeMs, 0, m_quietMs);
    Add(path, m_clock.SteadyMs() - age);
}

void Arrivals::Remove(const QString& path)
{
    m_waiting.remove(path);
}

void Arrivals::Hold(const QStringList& paths)
{
    for (const QString& path : paths) {
        FileStamp stamp;
        if (!Look(path, stamp)) continue;
        const qint64 now = m_clock.SteadyMs();
        m_waiting.insert(path, Waiting{m_nextOrder++, now, now, stamp, true});
    }
}

void Arrivals::Release()
{
    bool any = false;
    for (Waiting& waiting : m_waiting) {
        any = any || waiting.held;
        waiting.held = false;
    }
    if (any) Schedule();
}

void Arrivals::Schedule()
{
    // Due when the newest change is the quiet time old, or when the first book has waited long.
    qint64 newest = std::numeric_limits<qint64>::min();
    qint64 oldest = std::numeric_limits<qint64>::max();
    for (const Waiting& waiting : std::as_const(m_waiting)) {
        if (waiting.held) continue;
        newest = std::max(newest, waiting.changedAt);
        oldest = std::min(oldest, waiting.firstAt);
    }
    if (oldest == std::numeric_limits<qint64>::max()) {
        m_timer->Stop();  // nothing waits: no timer
        return;
    }
    const qint64 due = std::min(newest + m_quietMs, oldest + m_maxWaitMs);
    m_timer->Start(std::clamp<qint64>(due - m_clock.SteadyMs(), 0, m_maxWaitMs));
}

void Arrivals::Check()
{
    const qint64 now = m_clock.SteadyMs();
    qint64 newest = std::numeric_limits<qint64>::min();
    qint64 oldest = std::numeric_limits<qint64>::max();
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        FileStamp stamp;
        if (!Look(it.key(), stamp)) {
            it = m_waiting.erase(it);  // gone, or emptied again
            continue;
        }
        if (!it->held) {
            if (stamp != it->stamp) {
                it->stamp = stamp;
                it->changedAt = now;
            }
            newest = std::max(newest, it->changedAt);
            oldest = std::min(oldest, it->firstAt);
        }
        ++it;
    }
    if (oldest == std::numeric_limits<qint64>::max()) return;  // only held books, or none: no timer
    const bool quiet = now - newest >= m_quietMs;
    if (!quiet && now - oldest < m_maxWaitMs) {
        Schedule();
        return;
    }
    // Every book that has been still for the quiet time goes, the held ones with them.
    std::vector<std::pair<quint64, QString>> ready;
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (it->held || now - it->changedAt >= m_quietMs) {
            ready.emplace_back(it->order, it.key());
            it = m_waiting.erase(it);
        } else {
            ++it;
        }
    }
    std::sort(ready.begin(), ready.end());
    QStringList books;
    books.reserve(static_cast<qsizetype>(ready.size()));
    for (auto& [order, path] : ready) books << std::move(path);
    Schedule();
    if (!books.isEmpty()) emit BatchReady(books);
}
