// Ten-fold stratified cross-validation of AQ and of CN2 on a table of 100,000
// examples, on one thread and on two: the folds run in parallel, so two
// threads should take close to half the time of one. The table is the file
// named by VELTRANE_BENCH_TABLE (for example one written by the shared
// make_bench_table.py), else a generated one of 15 attributes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "veltrane/algorithms/evaluation.h"
#include "generate.h"

namespace {

using namespace veltrane;

const dTable& Table()
{
    static const dTable table = [] {
        std::string text;
        if (const char* path = std::getenv("VELTRANE_BENCH_TABLE")) {
            std::ifstream in(path, std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            text = s.str();
        } else {
            text = bench::GenerateTableText(100000, 15, 6, 3, 5);
        }
        NullSink sink;
        dTable t;
        t.LoadTable(text, sink);
        return t;
    }();
    return table;
}

void BM_CrossValidate(benchmark::State& state)
{
    const dTable& t = Table();
    CrossValidationOptions options;
    options.learners = {state.range(0) == 0 ? Learner::Aq : Learner::Cn2};
    options.threads = static_cast<int>(state.range(1));
    options.folds = 10;
    NullSink sink;
    double error = 0.0;
    for (auto _ : state) {
        CrossValidation e;
        if (CrossValidate(t, "bench.d", options, sink, e) != EvaluationStatus::Done) {
            state.SkipWithError("the cross-validation was refused");
            return;
        }
        error = e.learners[0].errorRate.mean;
    }
    state.SetLabel(state.range(0) == 0 ? "AQ" : "CN2");
    state.counters["error"] = error;
    state.counters["examples"] = t.exampleCount;
}
// Arguments: learner (0 AQ, 1 CN2), threads.
BENCHMARK(BM_CrossValidate)->Args({0, 1})->Args({0, 2})->Args({1, 1})->Args({1, 2})
    ->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
