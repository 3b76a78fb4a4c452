// Rule induction on generated tables: AQ and CN2 with bit-set counting,
// beside the straightforward reference that tests every example with Covers.
// Tables: 15 nominal attributes of 2 to 6 values, 3 classes, 5 percent noise.
#include <benchmark/benchmark.h>

#include <map>

#include "veltrane/algorithms/aq.h"
#include "veltrane/algorithms/cn2.h"
#include "veltrane/algorithms/rule_learners.h"
#include "generate.h"
#include "reference/learn_reference.h"

namespace {

using namespace veltrane;

const dTable& Table(int examples, int attributes = 15)
{
    static std::map<std::pair<int, int>, dTable> tables;
    auto key = std::make_pair(examples, attributes);
    auto it = tables.find(key);
    if (it == tables.end()) {
        NullSink sink;
        dTable t;
        t.LoadTable(bench::GenerateTableText(examples, attributes, 6, 3, 5), sink);
        it = tables.emplace(key, std::move(t)).first;
    }
    return it->second;
}

// AQ on a generated table; with `hooked`, a progress hook listens, as the
// desktop program runs it (the concepts are still learned side by side).
void LearnAqOn(benchmark::State& state, bool hooked)
{
    const Dataset data =
        Dataset::FromTable(Table(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))), Dataset::Facts::ofSource);
    NullSink sink;
    int rules = 0;
    for (auto _ : state) {
        StopFlag hook;
        RuleList r = LearnAq(data, TableOptions{}, sink, hooked ? &hook : nullptr);
        rules = r.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["rules"] = rules;
}

void BM_LearnAq(benchmark::State& state) { LearnAqOn(state, false); }
BENCHMARK(BM_LearnAq)->Args({1000, 15})->Args({10000, 15})->Args({10000, 20})->Args({100000, 15})
    ->Unit(benchmark::kMillisecond);

void BM_LearnAqHooked(benchmark::State& state) { LearnAqOn(state, true); }
BENCHMARK(BM_LearnAqHooked)->Args({10000, 15})->Args({100000, 15})->Unit(benchmark::kMillisecond);

// Many columns: the first specialisation of every seed weighs a star of
// one complex per differing column against each of those columns.
// (10,000 examples x 1,000 columns should learn in under 10 s.)
void BM_LearnAqWide(benchmark::State& state) { LearnAqOn(state, false); }
BENCHMARK(BM_LearnAqWide)->Args({2000, 200})->Args({10000, 200})->Args({10000, 1000})->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_LearnCn2(benchmark::State& state)
{
    const Dataset data =
        Dataset::FromTable(Table(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))), Dataset::Facts::ofSource);
    NullSink sink;
    int rules = 0;
    for (auto _ : state) {
        RuleList r = LearnCn2(data, TableOptions{}, sink);
        rules = r.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["rules"] = rules;
}
BENCHMARK(BM_LearnCn2)->Args({1000, 15})->Args({10000, 15})->Args({10000, 20})->Args({100000, 15})
    ->Unit(benchmark::kMillisecond);

// The learners beside AQ and CN2 (the RIPPER-style learner should take a
// tenth of a second per 10,000 examples of this kind, or less).
void BM_LearnOther(benchmark::State& state)
{
    const Dataset data = Dataset::FromTable(Table(static_cast<int>(state.range(1))), Dataset::Facts::ofSource);
    const Learner learner = static_cast<Learner>(state.range(0));
    int rules = 0;
    for (auto _ : state) {
        std::optional<RuleList> r = LearnRules(learner, data, TableOptions{});
        rules = r ? r->size() : 0;
        benchmark::DoNotOptimize(r);
    }
    state.counters["rules"] = rules;
}
BENCHMARK(BM_LearnOther)
    ->Args({static_cast<int>(Learner::Ripper), 10000})
    ->Args({static_cast<int>(Learner::Ripper), 100000})
    ->Args({static_cast<int>(Learner::Cn2Standard), 10000})
    ->Args({static_cast<int>(Learner::Cn2StandardUnordered), 1000})
    ->Unit(benchmark::kMillisecond);

// The straightforward form: every count made example by example.
void BM_ReferenceAq(benchmark::State& state)
{
    const dTable& t = Table(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(reference::LearnAq(t, TableOptions{}));
}
BENCHMARK(BM_ReferenceAq)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ReferenceCn2(benchmark::State& state)
{
    const dTable& t = Table(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(reference::LearnCn2(t, TableOptions{}));
}
BENCHMARK(BM_ReferenceCn2)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
