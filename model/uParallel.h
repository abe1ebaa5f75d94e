#pragma once
// Work spread over the processor cores while the calling thread reports progress.

#include <cstddef>
#include <functional>

// Runs Work(k) for every k in [0, Count) on up to Threads worker threads (0: one per core) and calls Tick
// on the calling thread every IntervalMs until all are done. The first failure (an exception thrown by a
// Work call or by Tick, or a thread that cannot be started) stops handing out items; every thread that
// started is joined, then that failure is rethrown here.
void RunParallel(std::size_t Count, int Threads, const std::function<void(std::size_t)>& Work,
                 const std::function<void()>& Tick = {}, int IntervalMs = 40);

// The number of worker threads that 0 stands for.
int DefaultThreads();
