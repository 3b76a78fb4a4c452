#include "veltrane/model/parallel.h"

#include <condition_variable>
#include <deque>

namespace veltrane::detail {

namespace {

// The threads ParallelFor shares out work to. They are started as calls
// need them (never more than kMaxThreads), then wait for the next call; the
// team lives as long as the process.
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
        Job job{run, context, helpers, 0};
        {
            std::lock_guard<std::mutex> hold(lock_);
            open_.push_back(&job);
            while (threads_ - busy_ < helpers && threads_ < kMaxThreads) {
                std::thread(&Team::Serve, this).detach();
                ++threads_;
            }
        }
        wake_.notify_all();
        run(context);
        std::unique_lock<std::mutex> hold(lock_);
        // No one else joins from now on; wait for those who did.
        if (job.invited > 0) {
            for (auto it = open_.begin(); it != open_.end(); ++it)
                if (*it == &job) {
                    open_.erase(it);
                    break;
                }
            job.invited = 0;
        }
        done_.wait(hold, [&job] { return job.active == 0; });
    }

private:
    static constexpr std::size_t kMaxThreads = 256;

    struct Job {
        void (*run)(void*);
        void* context;
        std::size_t invited;  // helpers that may still join
        std::size_t active;   // helpers running it now
    };

    void Serve()
    {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            wake_.wait(hold, [this] { return !open_.empty(); });
            Job* job = open_.front();
            if (--job->invited == 0)
                open_.pop_front();
            ++job->active;
            ++busy_;
            hold.unlock();
            job->run(job->context);
            hold.lock();
            --busy_;
            if (--job->active == 0)
                done_.notify_all();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;  // a job is open
    std::condition_variable done_;  // a job's last helper left
    std::deque<Job*> open_;         // jobs that still take helpers, oldest first
    std::size_t threads_ = 0;
    std::size_t busy_ = 0;
};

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
