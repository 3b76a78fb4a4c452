// Loading, writing and checking a large decision table: 100,000 examples of
// 20 condition attributes and a decision.
#include <benchmark/benchmark.h>

#include <string>

#include "veltrane/algorithms/api.h"
#include "veltrane/algorithms/consistency.h"
#include "generate.h"
#include "veltrane/model/table.h"

using namespace veltrane;

namespace {

const std::string& LargeText()
{
    static const std::string text = bench::GenerateTableText(100000, 20);
    return text;
}

dTable Loaded(const std::string& text)
{
    dTable t;
    NullSink quiet;
    t.LoadTable(text, quiet);
    return t;
}

// The text with every nth condition value replaced by the unknown marker.
std::string WithUnknowns(const std::string& text, int everyNth)
{
    std::string out = text;
    size_t line = out.find("]\r\n") + 3;
    int k = 0;
    for (size_t p = line; p + 1 < out.size(); ++p)
        if (out[p] == 'v' && (p == 0 || out[p - 1] == ' ' || out[p - 1] == '\n') && ++k % everyNth == 0) {
            size_t end = out.find(' ', p);
            out.replace(p, end - p, "?");
        }
    return out;
}

// Rows x 20 columns: 100,000 rows are about 6 MB of text, 1,000,000 about 60 MB.
void BM_LoadTable(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    const std::string generated = rows == 100000 ? std::string() : bench::GenerateTableText(rows, 20);
    const std::string& text = rows == 100000 ? LargeText() : generated;
    size_t codeBytes = 0;
    for (auto _ : state) {
        dTable t;
        NullSink quiet;
        benchmark::DoNotOptimize(t.LoadTable(text, quiet));
        codeBytes = t.examples.size() * sizeof(int);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["model_MB"] = static_cast<double>(codeBytes) / 1e6;
}
BENCHMARK(BM_LoadTable)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

const std::string& MillionText()
{
    static const std::string text = bench::GenerateTableText(1000000, 20);
    return text;
}

// The million-row table written in pieces of a megabyte, as the CLI writes it.
void BM_TableTextMillionStreamed(benchmark::State& state)
{
    const dTable t = Loaded(MillionText());
    size_t bytes = 0;
    for (auto _ : state) {
        std::string piece;
        bytes = 0;
        TextOut out(piece, [&](std::string_view p) { bytes += p.size(); });
        t.TableText(out);
        out.Finish();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_TableTextMillionStreamed)->Unit(benchmark::kMillisecond);

// The same text read into a dataset through the API: the codes by column,
// then the dataset's facts (the conflict check included).
void BM_ReadDataset(benchmark::State& state)
{
    const std::string& text = state.range(0) == 100000 ? LargeText() : MillionText();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadDataset(text).ok());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadDataset)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The load alone, codes by column.
void BM_LoadColumns(benchmark::State& state)
{
    const std::string& text = state.range(0) == 100000 ? LargeText() : MillionText();
    for (auto _ : state) {
        dTable t;
        std::vector<std::vector<int>> columns;
        NullSink quiet;
        benchmark::DoNotOptimize(t.LoadColumns(text, columns, quiet));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LoadColumns)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Whether a dataset of a million rows holds a conflict, its columns read in place.
void BM_DatasetConflictsMillion(benchmark::State& state)
{
    const Dataset data = Dataset::FromTable(Loaded(MillionText()), Dataset::Facts::clean);
    for (auto _ : state)
        benchmark::DoNotOptimize(HasConflicts(data));
}
BENCHMARK(BM_DatasetConflictsMillion)->Unit(benchmark::kMillisecond);

void BM_ConsistencyMillion(benchmark::State& state)
{
    dTable t = Loaded(MillionText());
    for (auto _ : state)
        benchmark::DoNotOptimize(CheckConsistency(t).pairs.size());
}
BENCHMARK(BM_ConsistencyMillion)->Unit(benchmark::kMillisecond);

void BM_TableText(benchmark::State& state)
{
    const dTable t = Loaded(LargeText());
    std::string out;
    for (auto _ : state) {
        t.TableText(out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_TableText)->Unit(benchmark::kMillisecond);

void BM_ConsistencyNoUnknowns(benchmark::State& state)
{
    dTable t = Loaded(LargeText());
    for (auto _ : state)
        benchmark::DoNotOptimize(CheckConsistency(t).pairs.size());
}
BENCHMARK(BM_ConsistencyNoUnknowns)->Unit(benchmark::kMillisecond);

// Only 16 distinct rows, each decided without noise: groups of thousands of
// equal rows and no conflict.
void BM_ConsistencyDuplicates(benchmark::State& state)
{
    dTable t = Loaded(bench::GenerateTableText(100000, 4, 2, 3, 0));
    for (auto _ : state)
        benchmark::DoNotOptimize(CheckConsistency(t).pairs.size());
    state.counters["pairs"] = static_cast<double>(CheckConsistency(t).pairs.size());
}
BENCHMARK(BM_ConsistencyDuplicates)->Unit(benchmark::kMillisecond);

// Unknown values force comparisons with every later row that shares a value.
void BM_ConsistencyUnknowns(benchmark::State& state)
{
    const std::string text = WithUnknowns(bench::GenerateTableText(static_cast<int>(state.range(0)), 20), 10);
    dTable t = Loaded(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(CheckConsistency(t).pairs.size());
}
BENCHMARK(BM_ConsistencyUnknowns)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
