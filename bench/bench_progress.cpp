// The cost of listening: each long operation without a progress hook
// (argument 0) and with one that takes every report and never stops
// (argument 1). The two figures of a pair should stay within 1 percent.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "veltrane/algorithms/aq.h"
#include "veltrane/algorithms/classify.h"
#include "veltrane/algorithms/cn2.h"
#include "veltrane/algorithms/consistency.h"
#include "veltrane/algorithms/csv.h"
#include "veltrane/algorithms/prepare.h"
#include "veltrane/algorithms/report.h"
#include "veltrane/algorithms/simplify.h"
#include "generate.h"
#include "veltrane/model/progress.h"
#include "veltrane/model/table.h"

using namespace veltrane;

namespace {

// Takes every report (building the phase text, as a front end would) and
// never asks to stop.
class Listener : public Progress {
public:
    // Keeps the latest done count and sums phase lengths, so each report works on its arguments.
    // The total is ignored.
    void Report(std::int64_t done, std::int64_t, const std::string& phase) override
    {
        last_ = done;
        length_ += phase.size();
    }
    bool StopRequested() const override { return false; }

private:
    std::int64_t last_ = 0;
    size_t length_ = 0;
};

// Only two texts are cached. Every count up to 10,000 shares small, and every larger count shares
// large, so each slot holds whichever count first asked for it; this file asks for 10,000 and
// 100,000.
const std::string& Text(int examples)
{
    static std::string small, large;
    std::string& text = examples <= 10000 ? small : large;
    if (text.empty())
        text = bench::GenerateTableText(examples, 15);
    return text;
}

const dTable& Table(int examples)
{
    static dTable small, large;
    dTable& t = examples <= 10000 ? small : large;
    // An empty table marks a slot not yet loaded; it follows the same two slots as Text.
    if (t.empty()) {
        NullSink sink;
        t.LoadTable(Text(examples), sink);
    }
    return t;
}

// The hook of a run: none for argument 0.
Progress* Hook(benchmark::State& state)
{
    // One listener, shared by every benchmark in this file, is handed out for argument 1.
    static Listener listener;
    return state.range(0) ? &listener : nullptr;
}

const RuleSet& AqRules()
{
    // Rules are learned once on the 10,000-row table, written as coded rule text and reloaded into
    // a RuleSet. The accuracy test then runs them against the 100,000-row table.
    static const RuleSet rules = [] {
        NullSink sink;
        const dTable& t = Table(10000);
        RuleList list = LearnAq(Dataset::FromTable(t, Dataset::Facts::ofSource), TableOptions{}, sink);
        RuleSet r;
        r.Load(WriteCodedRules(std::string(), list, list.size(), t), sink);
        return r;
    }();
    return rules;
}

void BM_LearnAq(benchmark::State& state)
{
    NullSink sink;
    const Dataset data = Dataset::FromTable(Table(10000), Dataset::Facts::ofSource);
    for (auto _ : state)
        benchmark::DoNotOptimize(LearnAq(data, TableOptions{}, sink, Hook(state)));
}
BENCHMARK(BM_LearnAq)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LearnCn2(benchmark::State& state)
{
    NullSink sink;
    const Dataset data = Dataset::FromTable(Table(10000), Dataset::Facts::ofSource);
    for (auto _ : state)
        benchmark::DoNotOptimize(LearnCn2(data, TableOptions{}, sink, Hook(state)));
}
BENCHMARK(BM_LearnCn2)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TestUnordered(benchmark::State& state)
{
    NullSink sink;
    CheckerOptions options;
    // Unordered checking with every report section turned on, so the hook sees each phase of the
    // test.
    options.treatAsUnordered = true;
    options.reportAttributes = options.reportConcepts = options.reportExamples = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            RunRuleAccuracyTest(Table(100000), "t.d", AqRules(), "t.r", options, sink, {}, Hook(state)).report);
}
BENCHMARK(BM_TestUnordered)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DropConditions(benchmark::State& state)
{
    NullSink sink;
    for (auto _ : state)
        benchmark::DoNotOptimize(ApplyDroppingConditions(Table(10000), AqRules(), sink, Hook(state)).removed);
}
BENCHMARK(BM_DropConditions)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Consistency(benchmark::State& state)
{
    // Copied once, before timing, from the cached 100,000-row table.
    dTable t = Table(100000);
    for (auto _ : state)
        benchmark::DoNotOptimize(CheckConsistency(t, Hook(state)).pairs.size());
}
BENCHMARK(BM_Consistency)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Binarize(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(BinarizedText(Table(100000), Hook(state)));
}
BENCHMARK(BM_Binarize)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state)
{
    NullSink sink;
    for (auto _ : state) {
        // A new table each iteration, so every load starts empty.
        dTable t;
        benchmark::DoNotOptimize(t.LoadTable(Text(100000), sink, Hook(state)));
    }
}
BENCHMARK(BM_Load)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Write(benchmark::State& state)
{
    std::string out;
    for (auto _ : state) {
        Table(100000).TableText(out, Hook(state));
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Write)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Split(benchmark::State& state)
{
    NullSink sink;
    std::vector<SplitPart> parts;
    for (auto _ : state) {
        SplitTable(Table(100000), "t", 10, 90, sink, parts, Hook(state));
        benchmark::DoNotOptimize(parts.data());
    }
}
BENCHMARK(BM_Split)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
