// The progress-and-stop hook that long core operations take: they report the
// work done out of a total with a short phase text, and check at a coarse
// grain whether the caller asked them to stop. The core stays free of any
// user-interface library; front ends implement Progress (the desktop program
// forwards it to its status bar from a worker thread, the CLI ignores it).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace veltrane {

/// A caller's view of a long operation. Both functions may be called from
/// the thread that runs the operation, never concurrently for one operation
/// unless the implementation says it is thread-safe.
class Progress {
public:
    virtual ~Progress() = default;

    /// done out of total units of work; phase is a short text such as
    /// "concept 3 of 7" or "example 40,000 of 100,000". Called at a coarse
    /// grain (a few hundred times per run at most), so it may be cheap or not.
    virtual void Report(std::int64_t done, std::int64_t total, const std::string& phase) = 0;

    /// True once the caller wants the operation to stop. An operation that
    /// sees it returns as stopped and yields no result.
    virtual bool StopRequested() const = 0;
};

/// A Progress that records a stop request in an atomic flag and forgets the
/// figures; the base for front ends that only need cancelling.
class StopFlag : public Progress {
public:
    void Report(std::int64_t, std::int64_t, const std::string&) override {}
    bool StopRequested() const override { return stop_.load(std::memory_order_relaxed); }
    void RequestStop() { stop_.store(true, std::memory_order_relaxed); }

private:
    std::atomic<bool> stop_{false};
};

/// Helpers for operations: a null hook means "nobody listens, never stop".
inline bool ShouldStop(const Progress* progress) { return progress && progress->StopRequested(); }
inline void ReportProgress(Progress* progress, std::int64_t done, std::int64_t total, const std::string& phase) {
    if (progress) progress->Report(done, total, phase);
}

}  // namespace veltrane
