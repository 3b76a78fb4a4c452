// The progress-and-stop hook that long core operations take: they report the
// work done out of a total with a short phase text, and check at a coarse
// grain whether the caller asked them to stop. The core stays free of any
// user-interface library; front ends implement Progress (the desktop program
// forwards it to its status bar from a worker thread, the CLI ignores it).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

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

    /// True once an operation given this hook saw the stop request and
    /// returned without a result. Operations whose result cannot say
    /// "stopped" by itself (a bool, a text, a rule list) are told apart from
    /// a refusal or an empty result by this flag.
    bool stopped() const { return stopped_; }
    /// Called by the operation that stops.
    void MarkStopped() { stopped_ = true; }

private:
    bool stopped_ = false;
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

/// n with a comma between groups of three digits: 40000 gives "40,000".
inline std::string GroupedNumber(std::int64_t n)
{
    std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out = n < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

/// "unit done of total", e.g. "example 40,000 of 100,000".
inline std::string CountPhase(const char* unit, std::int64_t done, std::int64_t total)
{
    return std::string(unit) + " " + GroupedNumber(done) + " of " + GroupedNumber(total);
}

/// Paces one operation's use of a hook: Step is called as often as the work
/// likes and costs one comparison until the work has moved on by about a
/// two-hundredth of the total; only then does it report and look for a stop
/// request. Without a hook every call is that one comparison and nothing
/// ever stops.
class ProgressMeter {
public:
    /// unit names what is counted in the default phase text.
    ProgressMeter(Progress* progress, std::int64_t total, const char* unit = "example")
        : progress_(progress), total_(total < 0 ? 0 : total), unit_(unit)
    {
        stride_ = total_ / 200 > 0 ? total_ / 200 : 1;
        next_ = progress_ ? 0 : kNever;
    }

    bool active() const { return progress_ != nullptr; }
    std::int64_t total() const { return total_; }

    /// done units are finished. False once the operation must stop; the hook
    /// is then marked stopped.
    bool Step(std::int64_t done) { return done < next_ || Pass(done); }

    /// Reports done under a phase text of its own, which later Steps keep
    /// ("concept 3 of 7"), and looks for a stop request.
    bool Phase(std::int64_t done, std::string phase)
    {
        if (!progress_)
            return true;
        phase_ = std::move(phase);
        return Pass(done);
    }

    /// Looks for a stop request without reporting, for long stretches of
    /// work between two steps.
    bool Check()
    {
        if (!progress_)
            return true;
        if (!stopped_ && progress_->StopRequested()) {
            stopped_ = true;
            next_ = INT64_MIN;  // every later Step answers false
            progress_->MarkStopped();
        }
        return !stopped_;
    }

    /// Reports the whole total as done.
    void Finish()
    {
        if (progress_ && !stopped_)
            progress_->Report(total_, total_, PhaseText(total_));
    }

    bool stopped() const { return stopped_; }

private:
    static constexpr std::int64_t kNever = INT64_MAX;

    bool Pass(std::int64_t done)
    {
        if (!progress_)
            return true;
        if (stopped_)
            return false;
        progress_->Report(done, total_, PhaseText(done));
        next_ = done + stride_;
        return Check();
    }
    std::string PhaseText(std::int64_t done) const
    {
        return phase_.empty() ? CountPhase(unit_, done, total_) : phase_;
    }

    Progress* progress_;
    std::int64_t total_;
    const char* unit_;
    std::int64_t stride_ = 1;
    std::int64_t next_ = 0;
    std::string phase_;
    bool stopped_ = false;
};

}  // namespace veltrane
