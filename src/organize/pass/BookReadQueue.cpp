#include "organize/pass/BookReadQueue.h"

#include "organize/pass/ReadAhead.h"
#include "base/Messages.h"

#include <algorithm>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

BookReadQueue::BookReadQueue(int workers)
{
    for (int i = 0; i < std::max(workers, 1); ++i) m_workers.emplace_back([this] { Work(); });
}

BookReadQueue::~BookReadQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& worker : m_workers) worker.join();
}

void BookReadQueue::Add(const std::vector<std::pair<int, QString>>& rows)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& [row, path] : rows) {
            if (row < 0) continue;
            if (static_cast<std::size_t>(row) >= m_rows.size()) m_rows.resize(static_cast<std::size_t>(row) + 1);
            Row& entry = m_rows[static_cast<std::size_t>(row)];
            entry.path = path;
            if (entry.state != State::Waiting) ++m_waiting;
            // A row being read is read again: what is read now is of the old path, and its result
            // says so.
            entry.state = State::Waiting;
            m_cursor = std::min(m_cursor, row);
        }
    }
    m_wake.notify_all();
}

void BookReadQueue::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_generation;
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_done.clear();
    m_waiting = 0;
    m_cursor = 0;
    m_preferredFirst = 0;
    m_preferredLast = -1;
}

void BookReadQueue::PreferRows(int first, int last)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_preferredFirst = std::max(first, 0);
    m_preferredLast = last;
}

void BookReadQueue::SetPaused(bool paused)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_paused = paused;
    }
    if (!paused) m_wake.notify_all();
}

std::vector<BookReadQueue::Result> BookReadQueue::Take(std::size_t max)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Result> taken;
    if (m_done.size() <= max) {
        taken.swap(m_done);
    } else {
        taken.assign(std::make_move_iterator(m_done.begin()),
                     std::make_move_iterator(m_done.begin() + static_cast<std::ptrdiff_t>(max)));
        m_done.erase(m_done.begin(), m_done.begin() + static_cast<std::ptrdiff_t>(max));
    }
    return taken;
}

bool BookReadQueue::Idle() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waiting == 0 && m_reading == 0 && m_done.empty();
}

int BookReadQueue::NextRow()
{
    if (m_waiting == 0) return -1;
    const int rows = static_cast<int>(m_rows.size());
    // The rows in view are few (a screenful), so looking through them each time costs little.
    for (int row = m_preferredFirst; row <= m_preferredLast && row < rows; ++row)
        if (m_rows[static_cast<std::size_t>(row)].state == State::Waiting) return row;
    while (m_cursor < rows && m_rows[static_cast<std::size_t>(m_cursor)].state != State::Waiting) ++m_cursor;
    return m_cursor < rows ? m_cursor : -1;
}

void BookReadQueue::Work()
{
    // The window's thread comes first: a read may wait, a scroll may not. A thread's nice value is
    // its own on Linux, so this leaves the rest of the process as it is.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);

    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        int row = -1;
        m_wake.wait(lock, [&] {
            if (m_stopping) return true;
            if (m_paused) return false;
            row = NextRow();
            return row >= 0;
        });
        if (m_stopping) return;
        Row& entry = m_rows[static_cast<std::size_t>(row)];
        entry.state = State::Reading;
        --m_waiting;
        ++m_reading;
        const QString path = entry.path;
        const std::uint64_t generation = m_generation;
        lock.unlock();

        ReadAhead::Book book = ReadAhead::ReadNow(path);

        lock.lock();
        --m_reading;
        if (generation != m_generation) continue;  // the rows were cleared meanwhile
        Row& done = m_rows[static_cast<std::size_t>(row)];
        // Queued again while it was read: it stays waiting and is read again.
        if (done.state == State::Reading) {
            done.state = State::Read;
            done.path.clear();  // the list keeps the path; the queue needs it no more
        }
        // A file that could not even be opened says so in the system's words.
        QString why = book.error.isEmpty() && !book.fault.IsEmpty() ? FaultText(book.fault, true)
                                                                    : std::move(book.error);
        m_done.push_back(Result{row, path, book.ok, std::move(book.meta), std::move(why)});
    }
}
