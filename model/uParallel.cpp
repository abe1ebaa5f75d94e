/*
 * Runs a batch of indexed work items on a pool of threads that pull the next index from a shared
 * atomic counter, while the calling thread waits on a condition variable and calls the progress
 * callback between waits. The counter, a count of running threads and the first captured exception
 * are shared under one mutex. A failure pushes the counter to Count so workers stop taking items.
 * The caller returns only after every started thread is joined, then rethrows the stored failure.
 */
#include "uParallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

int DefaultThreads() {
    // hardware_concurrency may report 0 when it cannot tell; taking the max with 1 keeps the
    // result at one thread or more.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void RunParallel(std::size_t Count, int Threads, const std::function<void(std::size_t)>& Work,
                 const std::function<void()>& Tick, int IntervalMs) {
    if (Count == 0) return;
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable done;
    std::exception_ptr failure;
    // Keeps the first failure and stops handing out items.
    auto fail = [&](std::exception_ptr Error) {
        std::lock_guard lock(mutex);
        if (!failure) failure = std::move(Error);
        // Storing Count makes every later fetch_add return Count or more, so each worker leaves
        // its loop after the item it is on.
        next.store(Count);
    };
    // No more threads than items: Count 3 with Threads 8 starts 3 workers; Threads of 0 or below
    // uses DefaultThreads.
    const int n = static_cast<int>(
        std::min<std::size_t>(Count, static_cast<std::size_t>(Threads > 0 ? Threads : DefaultThreads())));
    int running = 0;
    std::vector<std::thread> workers;
    try {
        workers.reserve(static_cast<std::size_t>(n));
        for (int w = 0; w < n; ++w) {
            {
                std::lock_guard lock(mutex);
                // Raised before the thread exists so a worker that finishes at once cannot bring
                // running to zero early; if emplace_back throws, the count is restored below.
                ++running;
            }
            try {
                workers.emplace_back([&] {
                    try {
                        // fetch_add hands each index to exactly one worker; any index at or past
                        // Count ends the loop.
                        for (std::size_t k; (k = next.fetch_add(1)) < Count;) Work(k);
                    } catch (...) {
                        fail(std::current_exception());
                    }
                    std::lock_guard lock(mutex);
                    // The last worker to leave wakes the caller; decrementing under the mutex
                    // keeps the caller's check and wait from missing it.
                    if (--running == 0) done.notify_all();
                });
            } catch (...) {
                std::lock_guard lock(mutex);
                --running;
                throw;
            }
        }
    } catch (...) {
        // A thread that cannot be started: the ones running finish nothing more and are joined below.
        fail(std::current_exception());
    }
    {
        std::unique_lock lock(mutex);
        while (running > 0) {
            // A timed wait, so Tick runs about every IntervalMs (never less than 1 ms) even while
            // no worker finishes.
            done.wait_for(lock, std::chrono::milliseconds(std::max(1, IntervalMs)));
            if (running > 0 && Tick && !failure) {
                // Unlocked around Tick so workers can decrement running meanwhile; an exception
                // from Tick is recorded like a worker failure and stops further ticks.
                lock.unlock();
                try {
                    Tick();
                } catch (...) {
                    fail(std::current_exception());
                }
                lock.lock();
            }
        }
    }
    // Reached once running is zero, including after a start failure, so each started worker has
    // left its loop.
    for (auto& w : workers) w.join();
    if (failure) std::rethrow_exception(failure);
}
