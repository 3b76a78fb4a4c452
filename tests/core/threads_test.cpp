// The core's results do not depend on how many threads it may use.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/generate.h"
#include "veltrane/algorithms/api.h"
#include "veltrane/algorithms/aq.h"
#include "veltrane/algorithms/rule_learners.h"
#include "veltrane/model/parallel.h"
#include "veltrane/model/progress.h"

namespace veltrane {
namespace {

// Restores the process's thread setting when a test ends.
struct ThreadSetting {
    ~ThreadSetting() { SetWorkerThreads(0); }
};

TEST(ParallelFor, VisitsEveryIndexOnceAndPassesFailuresOn)
{
    ThreadSetting restore;
    for (int threads : {1, 2, 3, 8}) {
        SetWorkerThreads(threads);
        for (size_t count : {0u, 1u, 7u, 1000u}) {
            std::vector<std::atomic<int>> seen(count);
            ParallelFor(count, [&](size_t i) { seen[i].fetch_add(1); }, 3);
            for (size_t i = 0; i < count; ++i)
                EXPECT_EQ(seen[i].load(), 1) << threads << " threads, index " << i << " of " << count;
        }
        std::atomic<int> calls{0};
        EXPECT_THROW(ParallelFor(
                         100,
                         [&](size_t i) {
                             calls.fetch_add(1);
                             if (i == 10)
                                 throw std::runtime_error("part 10 failed");
                         }),
                     std::runtime_error);
        EXPECT_LE(calls.load(), 100);
    }
}

// A call may name its own thread count (cross-validation runs its folds on
// the count the user gave), whatever the process's setting.
TEST(ParallelFor, ThreadCountOfOneCall)
{
    ThreadSetting restore;
    SetWorkerThreads(1);
    for (int threads : {1, 2, 4}) {
        std::vector<std::atomic<int>> seen(50);
        std::mutex lock;
        std::set<std::thread::id> used;
        ParallelFor(
            seen.size(),
            [&](size_t i) {
                seen[i].fetch_add(1);
                std::lock_guard<std::mutex> hold(lock);
                used.insert(std::this_thread::get_id());
            },
            1, threads);
        for (size_t i = 0; i < seen.size(); ++i)
            EXPECT_EQ(seen[i].load(), 1) << threads << " threads, index " << i;
        EXPECT_LE(used.size(), static_cast<size_t>(threads));
        if (threads == 1) {
            EXPECT_EQ(used, std::set<std::thread::id>{std::this_thread::get_id()});
        }
    }
}

// Calls nest (cross-validation's folds learn on threads themselves) and
// come from several threads at once; the kept team serves them all, and
// each call returns with all of its parts done.
TEST(ParallelFor, NestedAndConcurrentCalls)
{
    ThreadSetting restore;
    SetWorkerThreads(3);
    std::vector<std::atomic<int>> seen(6 * 40);
    const auto nested = [&](size_t outer) {
        ParallelFor(40, [&, outer](size_t inner) { seen[outer * 40 + inner].fetch_add(1); }, 1);
    };
    std::thread other([&] { ParallelFor(3, [&](size_t i) { nested(i + 3); }); });
    ParallelFor(3, nested);
    other.join();
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i].load(), 1) << "index " << i;
}

// Learning and classification on a table large enough for every threaded
// path (concepts side by side, specialization split by complex, blocks of
// examples), once per thread count.
TEST(Threads, SameRulesAndFiguresForAnyThreadCount)
{
    ThreadSetting restore;
    auto data = ReadDataset(bench::GenerateTableText(9000, 14, 5, 4, 0, 77));
    ASSERT_TRUE(data);
    auto noisy = ReadDataset(bench::GenerateTableText(12000, 20, 6, 3, 8, 78));
    ASSERT_TRUE(noisy);
    std::string firstAq, firstCn2;
    std::vector<int> firstPredicted;
    for (int threads : {1, 2, 3}) {
        SetWorkerThreads(threads);
        auto aq = LearnAq(*data);
        ASSERT_TRUE(aq) << aq.refusal().text;
        auto cn2 = LearnCn2(*noisy);
        ASSERT_TRUE(cn2) << cn2.refusal().text;
        auto figures = Evaluate(*aq, *noisy);
        ASSERT_TRUE(figures);
        const std::string aqText = WriteRules(*aq), cn2Text = WriteRules(*cn2);
        if (threads == 1) {
            firstAq = aqText;
            firstCn2 = cn2Text;
            firstPredicted = figures->predicted;
            continue;
        }
        EXPECT_EQ(aqText, firstAq) << threads << " threads";
        EXPECT_EQ(cn2Text, firstCn2) << threads << " threads";
        EXPECT_EQ(figures->predicted, firstPredicted) << threads << " threads";
    }
}

// A rule list as one vector: its cells, then its figures.
std::vector<int> Flat(const RuleList& rules)
{
    std::vector<int> out;
    for (int i = 0; i < rules.size(); ++i)
        out.insert(out.end(), rules.row(i), rules.row(i) + rules.columns());
    for (const std::vector<int>* figures : {&rules.strengths, &rules.spreads, &rules.conditionCounts})
        out.insert(out.end(), figures->begin(), figures->end());
    return out;
}

// Keeps everything a hook hears, in order, and answers "stop" from the
// (stopAt + 1)-th question on (never for -1). It checks that it is only
// called from the thread that started the run.
class HeardProgress : public Progress {
public:
    explicit HeardProgress(int stopAt = -1) : stopAt_(stopAt) {}
    void Report(std::int64_t done, std::int64_t total, const std::string& phase) override
    {
        sameThread_ = sameThread_ && std::this_thread::get_id() == owner_;
        heard.push_back(std::to_string(done) + "/" + std::to_string(total) + " " + phase);
    }
    bool StopRequested() const override
    {
        sameThread_ = sameThread_ && std::this_thread::get_id() == owner_;
        heard.push_back("?");
        return stopAt_ >= 0 && asked_++ >= stopAt_;
    }
    bool calledFromOwner() const { return sameThread_; }
    mutable std::vector<std::string> heard;

private:
    int stopAt_;
    mutable int asked_ = 0;
    std::thread::id owner_ = std::this_thread::get_id();
    mutable bool sameThread_ = true;
};

// AQ learns its concepts side by side while a hook listens: the rules, and
// every report and stop question in its order, are those of a run on one
// thread; a stop answered at any question ends the run there, without rules.
TEST(Threads, AqWithAHookHearsWhatOneThreadTellsAndStops)
{
    ThreadSetting restore;
    dTable t;
    NullSink quiet;
    ASSERT_TRUE(t.LoadTable(bench::GenerateTableText(3000, 10, 5, 4, 6, 79), quiet));
    const Dataset data = Dataset::FromTable(t, Dataset::Facts::ofSource);
    const TableOptions options;
    SetWorkerThreads(1);
    HeardProgress single;
    const RuleList expected = LearnAq(data, options, quiet, &single);
    ASSERT_GT(expected.size(), 20);
    std::vector<int> questions;
    for (size_t i = 0; i < single.heard.size(); ++i)
        if (single.heard[i] == "?")
            questions.push_back(static_cast<int>(questions.size()));
    ASSERT_GT(questions.size(), 10u);
    for (int threads : {2, 3}) {
        SCOPED_TRACE(threads);
        SetWorkerThreads(threads);
        HeardProgress heard;
        const RuleList rules = LearnAq(data, options, quiet, &heard);
        EXPECT_EQ(Flat(rules), Flat(expected));
        EXPECT_EQ(heard.heard, single.heard);
        EXPECT_FALSE(heard.stopped());
        EXPECT_TRUE(heard.calledFromOwner());
        const int count = static_cast<int>(questions.size());
        for (int at : {0, 1, count / 3, count - 1}) {
            SCOPED_TRACE(at);
            HeardProgress stopper(at);
            const RuleList none = LearnAq(data, options, quiet, &stopper);
            EXPECT_EQ(none.size(), 0);
            EXPECT_TRUE(stopper.stopped());
            EXPECT_TRUE(stopper.calledFromOwner());
            // Up to the stop, the hook heard what the run on one thread told it.
            ASSERT_LE(stopper.heard.size(), single.heard.size());
            EXPECT_EQ(stopper.heard.back(), "?");
            EXPECT_TRUE(std::equal(stopper.heard.begin(), stopper.heard.end(), single.heard.begin()));
        }
    }
}

// A star step with enough to count is shared out over threads, each part
// ranking its own candidates; the star chosen is the one a single thread
// chooses. The threshold is lowered so that every step of these small
// tables is shared: both when the search runs on the calling thread and
// when it runs inside the concepts' own threads (idle ones join in).
TEST(Threads, AqSharedStarStepsChooseWhatOneThreadChooses)
{
    ThreadSetting restore;
    struct ShareEveryStep {
        double old = AqSearch::SetShareThreshold(0);
        ~ShareEveryStep() { AqSearch::SetShareThreshold(old); }
    } share;
    NullSink quiet;
    for (uint32_t tableSeed : {81u, 82u}) {
        SCOPED_TRACE(tableSeed);
        dTable t;
        ASSERT_TRUE(t.LoadTable(bench::GenerateTableText(2500, 12, 6, 3, 0, tableSeed), quiet));
        const Dataset data = Dataset::FromTable(t, Dataset::Facts::ofSource);
        for (int variant = 0; variant < 4; ++variant) {
            SCOPED_TRACE(variant);
            TableOptions o;
            o.maxStar = variant == 1 ? 3 : variant == 2 ? 40 : 15;
            o.allowNegation = variant != 3;
            o.dropDuringGeneration = variant != 2;
            // The first complexes of a concept, its search driven from this thread.
            const auto firstComplexes = [&] {
                AqSearch search(data, o);
                search.StartConcept(2);
                const int firstNegative = search.FirstNegative();
                std::vector<std::vector<int>> out;
                std::vector<int> complex;
                for (int seed = search.NextSeed(); seed >= 0 && out.size() < 25; seed = search.NextSeed()) {
                    if (!search.LearnComplex(seed, firstNegative, complex))
                        break;
                    out.push_back(complex);
                    search.CoverPositives(complex.data());
                    search.MarkCovered(seed);
                }
                return out;
            };
            SetWorkerThreads(1);
            const RuleList expected = LearnAq(data, o, quiet);
            const std::vector<std::vector<int>> complexes = firstComplexes();
            ASSERT_GT(expected.size(), 20);
            ASSERT_GT(complexes.size(), 5u);
            for (int threads : {2, 3, 4}) {
                SCOPED_TRACE(threads);
                SetWorkerThreads(threads);
                EXPECT_EQ(firstComplexes(), complexes);
                EXPECT_EQ(Flat(LearnAq(data, o, quiet)), Flat(expected));
            }
        }
    }
}

}  // namespace
}  // namespace veltrane
