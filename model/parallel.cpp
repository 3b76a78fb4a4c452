#include "veltrane/model/parallel.h"

#include <chrono>
#include <condition_variable>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace veltrane::detail {

namespace {

// A short pause inside a wait that spins.
inline void Relax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// The threads ParallelFor shares out work to. They are started as calls
// made outside the team's work need them (never more than kMaxThreads),
// then wait for the next call; the team lives as long as the process.
//
// A call made from inside the team's work (a nested loop, such as a
// concept's search splitting one step) starts no thread: it is open to the
// team's threads that are idle, and to a thread whose own call waits for
// its helpers (the nested loop is part of the work it waits for). An idle
// thread spins a little before it sleeps, so that a short loop opened just
// after is shared without the cost of waking a sleeping thread.
class Team {
public:
    static Team& Instance()
    {
        // Never destroyed: its threads may still wait on it while the
        // process ends.
        static Team* team = new Team;
        return *team;
    }

    void Run(void (*run)(void*), void* context, std::size_t helpers)
    {
        Job job;
        job.run = run;
        job.context = context;
        job.invited = helpers;
        job.outer = current_;
        const bool nested = current_ != nullptr;
        bool wakeIdle = false, wakeWaiting = false;
        {
            std::lock_guard<std::mutex> hold(lock_);
            open_.push_back(&job);
            openCount_.store(open_.size(), std::memory_order_release);
            if (!nested) {
                while (threads_ - busy_ < helpers && threads_ < kMaxThreads) {
                    std::thread(&Team::Serve, this).detach();
                    ++threads_;
                }
            }
            wakeIdle = sleeping_ > 0;
            wakeWaiting = nested && waiting_ > 0;
        }
        if (wakeIdle)
            wake_.notify_all();
        if (wakeWaiting)
            done_.notify_all();
        current_ = &job;
        run(context);
        current_ = job.outer;
        std::unique_lock<std::mutex> hold(lock_);
        // No one else joins from now on; wait for those who did, meanwhile
        // taking part in the loops they open.
        if (job.invited > 0) {
            Close(&job);
            job.invited = 0;
        }
        bool spun = false;
        while (job.active.load(std::memory_order_relaxed) > 0) {
            if (Job* inner = OpenWithin(&job)) {
                Join(inner, hold);
                spun = false;
                continue;
            }
            if (!spun) {
                spun = true;
                hold.unlock();
                Spin([&job] { return job.active.load(std::memory_order_acquire) == 0; });
                hold.lock();
                continue;
            }
            ++waiting_;
            done_.wait(hold);
            --waiting_;
            spun = false;
        }
    }

private:
    static constexpr std::size_t kMaxThreads = 256;

    struct Job {
        void (*run)(void*) = nullptr;
        void* context = nullptr;
        std::size_t invited = 0;              // helpers that may still join
        std::atomic<std::size_t> active{0};   // helpers running it now
        Job* outer = nullptr;                 // the job whose work made this call, if any
    };

    // Spins for a few microseconds, until a job is open or done() holds.
    template <class Done>
    void Spin(Done&& done)
    {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point end = Clock::now() + std::chrono::microseconds(20);
        for (int round = 1;; ++round) {
            if (openCount_.load(std::memory_order_acquire) > 0 || done())
                return;
            Relax();
            if ((round & 15) == 0 && Clock::now() >= end)
                return;
        }
    }

    // The oldest open job made from inside job's work (at any depth).
    Job* OpenWithin(const Job* job) const
    {
        for (Job* open : open_)
            for (const Job* j = open->outer; j; j = j->outer)
                if (j == job)
                    return open;
        return nullptr;
    }

    void Close(Job* job)
    {
        for (auto it = open_.begin(); it != open_.end(); ++it)
            if (*it == job) {
                open_.erase(it);
                break;
            }
        openCount_.store(open_.size(), std::memory_order_release);
    }

    // Runs job as one of its helpers; hold is locked before and after.
    void Join(Job* job, std::unique_lock<std::mutex>& hold)
    {
        if (--job->invited == 0)
            Close(job);
        job->active.fetch_add(1, std::memory_order_relaxed);
        ++busy_;
        hold.unlock();
        Job* const outer = current_;
        current_ = job;
        job->run(job->context);
        current_ = outer;
        hold.lock();
        --busy_;
        if (job->active.fetch_sub(1, std::memory_order_release) == 1)
            done_.notify_all();
    }

    void Serve()
    {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            if (open_.empty()) {
                hold.unlock();
                Spin([] { return false; });
                hold.lock();
                if (open_.empty()) {
                    ++sleeping_;
                    wake_.wait(hold, [this] { return !open_.empty(); });
                    --sleeping_;
                }
            }
            Join(open_.front(), hold);
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;  // a job is open
    std::condition_variable done_;  // a job's last helper left, or a nested job is open
    std::vector<Job*> open_;        // jobs that still take helpers, oldest first
    std::atomic<std::size_t> openCount_{0};  // open_.size(), read by spinning threads
    std::size_t threads_ = 0;
    std::size_t busy_ = 0;
    std::size_t sleeping_ = 0;  // team threads asleep on wake_
    std::size_t waiting_ = 0;   // calls asleep on done_
    static thread_local Job* current_;  // the job this thread is running, if any
};

thread_local Team::Job* Team::current_ = nullptr;

}  // namespace

void RunOnTeam(void (*run)(void*), void* context, std::size_t helpers)
{
    if (helpers == 0) {
        run(context);
        return;
    }
    Team::Instance().Run(run, context, helpers);
}

}  // namespace veltrane::detail
