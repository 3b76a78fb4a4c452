// CN2 on the shapes that stress its beam search: many columns (10,000 rows
// of 1,000 columns), many values per column (10,000 rows of 19 columns with
// up to 1,000 values), two rows of 1,000 columns (a search that runs one
// pass per column), and many rows. Arguments: rows, columns, largest value
// count per column, threads. Each figure is the whole learning run once.
#include <benchmark/benchmark.h>

#include <map>
#include <tuple>

#include "veltrane/algorithms/cn2.h"
#include "veltrane/model/parallel.h"
#include "generate.h"

namespace {

using namespace veltrane;

const dTable& Table(int examples, int attributes, int maxValues)
{
    static std::map<std::tuple<int, int, int>, dTable> tables;
    const auto key = std::make_tuple(examples, attributes, maxValues);
    auto it = tables.find(key);
    if (it == tables.end()) {
        NullSink sink;
        dTable t;
        t.LoadTable(bench::GenerateTableText(examples, attributes, maxValues, 3, 5), sink);
        it = tables.emplace(key, std::move(t)).first;
    }
    return it->second;
}

void BM_LearnCn2Shape(benchmark::State& state)
{
    const dTable& t =
        Table(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    SetWorkerThreads(static_cast<int>(state.range(3)));
    const Dataset data = Dataset::FromTable(t, Dataset::Facts::ofSource);
    NullSink sink;
    int rules = 0;
    for (auto _ : state) {
        RuleList r = LearnCn2(data, TableOptions{}, sink);
        rules = r.size();
        benchmark::DoNotOptimize(r);
    }
    SetWorkerThreads(0);
    state.counters["rules"] = rules;
}
BENCHMARK(BM_LearnCn2Shape)
    ->Args({10000, 1000, 6, 1})
    ->Args({10000, 1000, 6, 2})
    ->Args({10000, 19, 1000, 1})
    ->Args({2, 1000, 6, 1})
    ->Args({1000000, 15, 6, 2})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
