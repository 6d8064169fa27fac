#pragma once
// Reads the metadata of listed books on background threads, so that a list can show what each
// book will be filed as without waiting for it: in row order, with the rows the user is looking
// at first. The caller takes the finished reads in batches on its own thread. Reading changes
// nothing on disk; the readers run at a low scheduling priority so that the caller's thread
// (a window) keeps the processor when it needs it.

#include "organize/model/TargetPath.h"

#include <QString>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class BookReadQueue {
public:
    struct Result {
        int row = -1;
        QString path;  // as it was read; the row may hold another path by now
        bool ok = false;
        BookMeta meta;  // when ok
        QString error;  // why the book could not be read, when not ok
    };

    // workers: threads reading (at least one).
    explicit BookReadQueue(int workers);
    ~BookReadQueue();  // waits for the reads under way
    BookReadQueue(const BookReadQueue&) = delete;
    BookReadQueue& operator=(const BookReadQueue&) = delete;

    // Queues each row's book (row, path) for reading. A row queued again (its path changed) is
    // read again.
    void Add(const std::vector<std::pair<int, QString>>& rows);
    // Forgets every row: nothing queued is read, and reads under way are dropped when they end.
    void Clear();
    // Rows first..last (inclusive) are read before any other that is still waiting.
    void PreferRows(int first, int last);
    // While paused no new read starts.
    void SetPaused(bool paused);

    // Up to max finished reads, in the order they finished.
    std::vector<Result> Take(std::size_t max);
    // Nothing waits to be read, is being read, or waits to be taken.
    bool Idle() const;

private:
    enum class State : std::uint8_t { None, Waiting, Reading, Read };
    struct Row {
        QString path;
        State state = State::None;
    };
    void Work();
    // The next waiting row: a preferred one, else the first in row order. -1: none. Under the lock.
    int NextRow();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Row> m_rows;
    std::vector<Result> m_done;
    std::size_t m_waiting = 0;  // rows in State::Waiting
    int m_reading = 0;          // reads under way
    int m_cursor = 0;           // no row below it waits, preferred rows aside
    int m_preferredFirst = 0, m_preferredLast = -1;
    std::uint64_t m_generation = 0;  // grows with Clear()
    bool m_paused = false;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};
