#pragma once
// Work over a list on several threads, with the results handed on in the list's order.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// Runs work(state, i) for every i in [0, count) on up to `threads` threads, each thread with its
// own state from makeState(), and calls deliver(result) on the calling thread in the order of i,
// each as soon as it and all before it are done. At most `window` results wait to be delivered,
// so memory stays bounded however long the list is. With one thread, or one item, everything runs
// on the calling thread. work must not throw; when deliver throws, the threads stop after the item
// they are on and the exception goes on.
template <typename MakeState, typename Work, typename Deliver>
void ForEachInOrder(std::size_t count, unsigned threads, std::size_t window, MakeState makeState, Work work,
                    Deliver deliver)
{
    using State = decltype(makeState());
    using Result = decltype(work(std::declval<State&>(), std::size_t{}));
    const auto runHere = [&] {
        State state = makeState();
        for (std::size_t index = 0; index < count; ++index) deliver(work(state, index));
    };
    if (threads <= 1 || count <= 1 || window == 0) return runHere();

    // Threads are woken only when what they wait for has come: the caller when the result it
    // delivers next is there, a worker when room for one more result has been made. Waking the
    // caller for every result cost more than a small book takes to read.
    std::mutex mutex;
    std::condition_variable resultReady;                 // the caller waits here
    std::condition_variable roomFree;                    // workers wait here
    std::vector<std::optional<Result>> waiting(window);  // the result of index i waits in slot i % window
    std::size_t next = 0;                                // the next index a thread takes
    std::size_t delivered = 0;                           // indices below this have been delivered
    bool callerWaits = false;
    std::size_t workersWaiting = 0;
    bool stop = false;

    const auto worker = [&] {
        State state = makeState();
        for (;;) {
            std::size_t index;
            {
                std::unique_lock lock(mutex);
                // The slot of index is free once index - window has been delivered.
                ++workersWaiting;
                roomFree.wait(lock, [&] { return stop || next >= count || next < delivered + window; });
                --workersWaiting;
                if (stop || next >= count) return;
                index = next++;
            }
            Result result = work(state, index);
            bool wake;
            {
                const std::lock_guard lock(mutex);
                waiting[index % window] = std::move(result);
                wake = callerWaits && index == delivered;
            }
            if (wake) resultReady.notify_one();
        }
    };

    std::vector<std::thread> pool;
    struct Join {
        std::mutex& mutex;
        std::condition_variable& roomFree;
        bool& stop;
        std::vector<std::thread>& pool;
        ~Join()
        {
            {
                const std::lock_guard lock(mutex);
                stop = true;
            }
            roomFree.notify_all();
            for (std::thread& thread : pool) thread.join();
        }
    } join{mutex, roomFree, stop, pool};
    try {
        for (unsigned i = 0; i < threads && i < count; ++i) pool.emplace_back(worker);
    } catch (const std::system_error&) {
        // No more threads to be had: those that started are enough, and with none the work runs here.
        if (pool.empty()) return runHere();
    }

    for (std::size_t index = 0; index < count; ++index) {
        std::optional<Result> result;
        bool wake;
        {
            std::unique_lock lock(mutex);
            callerWaits = true;
            resultReady.wait(lock, [&] { return waiting[index % window].has_value(); });
            callerWaits = false;
            result.swap(waiting[index % window]);
            delivered = index + 1;
            wake = workersWaiting > 0;
        }
        if (wake) roomFree.notify_all();
        deliver(std::move(*result));
    }
}
