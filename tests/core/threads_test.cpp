// The core's results do not depend on how many threads it may use.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/generate.h"
#include "veltrane/algorithms/api.h"
#include "veltrane/model/parallel.h"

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

}  // namespace
}  // namespace veltrane
