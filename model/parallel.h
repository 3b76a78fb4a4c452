// Splitting independent work over the processor's cores.
//
// The core uses threads only where the work splits into parts whose results
// do not depend on one another (concepts in AQ, candidate columns in CN2,
// blocks of examples in classification); each part writes its own slot and
// the caller combines the slots in a fixed order, so that a result is the
// same for any number of threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace veltrane {

namespace detail {
inline std::atomic<int>& WorkerThreadSetting()
{
    static std::atomic<int> setting{0};
    return setting;
}

/// Calls run(context) on the calling thread and on up to `helpers` threads
/// of the process's kept team that are free to join in; returns once every
/// thread that joined has returned from it. A helper that has not joined by
/// the time the calling thread returns is not waited for, so a busy or slow
/// team never holds the caller up, and a call made from inside the team's
/// work (nested) cannot wait on itself. A nested call starts no thread: the
/// team's idle threads join it, and so does a thread whose own call waits
/// for its helpers. run must not throw.
void RunOnTeam(void (*run)(void*), void* context, std::size_t helpers);

template <class Work>
void InvokeWork(void* work)
{
    (*static_cast<Work*>(work))();
}
}  // namespace detail

/// Sets how many threads the core's operations may use at once for this
/// process; 0 (the start value) means one per hardware thread.
inline void SetWorkerThreads(int threads)
{
    detail::WorkerThreadSetting().store(std::max(0, threads), std::memory_order_relaxed);
}

/// The number of threads the core's operations may use, at least 1.
inline int WorkerThreads()
{
    // The hardware's count is asked once: the library may read it from a
    // file each time, and learners ask at every step.
    static const int hardware = static_cast<int>(std::thread::hardware_concurrency());
    int n = detail::WorkerThreadSetting().load(std::memory_order_relaxed);
    if (n <= 0)
        n = hardware;
    return std::max(1, n);
}

/// Calls body(i) for every i in [0, count), on up to `threads` threads (the
/// calling thread among them; 0 or less means WorkerThreads()); parts are
/// handed out in order, in blocks of `grain` indices. body must only write
/// state that belongs to index i. An exception thrown by body is rethrown
/// here after all threads have stopped; the parts not yet handed out are
/// then skipped.
template <class Body>
void ParallelFor(std::size_t count, Body&& body, std::size_t grain, int threads)
{
    grain = std::max<std::size_t>(1, grain);
    const std::size_t blocks = (count + grain - 1) / grain;
    const std::size_t wanted = static_cast<std::size_t>(threads > 0 ? threads : WorkerThreads());
    const std::size_t used = std::min(wanted, blocks);
    if (used <= 1) {
        for (std::size_t i = 0; i < count; ++i)
            body(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto work = [&] {
        try {
            for (;;) {
                const std::size_t block = next.fetch_add(1, std::memory_order_relaxed);
                if (block >= blocks)
                    return;
                const std::size_t end = std::min(count, (block + 1) * grain);
                for (std::size_t i = block * grain; i < end; ++i)
                    body(i);
            }
        } catch (...) {
            std::lock_guard<std::mutex> hold(failureLock);
            if (!failure)
                failure = std::current_exception();
            next.store(blocks, std::memory_order_relaxed);
        }
    };
    // The threads come from a kept team rather than being started per call:
    // learners call this thousands of times, and a started thread must be
    // joined even when it finds no work left.
    detail::RunOnTeam(&detail::InvokeWork<decltype(work)>, &work, used - 1);
    if (failure)
        std::rethrow_exception(failure);
}

/// ParallelFor on up to WorkerThreads() threads.
template <class Body>
void ParallelFor(std::size_t count, Body&& body, std::size_t grain = 1)
{
    ParallelFor(count, std::forward<Body>(body), grain, 0);
}

}  // namespace veltrane
