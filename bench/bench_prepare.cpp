// Table preparation at scale: Randomize and Split grow linearly with the
// table, binarizing and replacing unknowns with its size, and the CSV import
// reads a 50 MB file at disk-like speed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "veltrane/algorithms/csv.h"
#include "veltrane/algorithms/prepare.h"
#include "generate.h"

using namespace veltrane;

namespace {

// Tables are cached by example count for the whole process. std::map keeps references to its
// entries valid when later sizes are added, so the returned reference stays usable.
const dTable& Table(int examples)
{
    static std::map<int, dTable> tables;
    auto it = tables.find(examples);
    if (it == tables.end()) {
        NullSink sink;
        dTable t;
        t.LoadTable(bench::GenerateTableText(examples, 20), sink);
        it = tables.emplace(examples, std::move(t)).first;
    }
    return it->second;
}

void BM_RandomOrder(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(RandomOrder(n));
    state.SetComplexityN(n);
}
// With RangeMultiplier(10), the sizes are 1,000, 10,000, 100,000 and 1,000,000. SetComplexityN
// lets Complexity() fit the growth across them.
BENCHMARK(BM_RandomOrder)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_RandomizeTable(benchmark::State& state)
{
    const dTable& t = Table(static_cast<int>(state.range(0)));
    NullSink sink;
    for (auto _ : state) {
        // A fresh result each iteration keeps the allocation of the randomized copy inside the
        // timing.
        dTable result;
        RandomizeTable(t, sink, result);
        benchmark::DoNotOptimize(result.examples.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RandomizeTable)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_SplitTenfold(benchmark::State& state)
{
    const dTable& t = Table(static_cast<int>(state.range(0)));
    NullSink sink;
    for (auto _ : state) {
        std::vector<SplitPart> parts;
        SplitTable(t, "golf.d", 10, 90, sink, parts);
        benchmark::DoNotOptimize(parts.data());
    }
    state.SetComplexityN(state.range(0));
}
// The range stops at 100,000 rows.
BENCHMARK(BM_SplitTenfold)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_Binarize(benchmark::State& state)
{
    const dTable& t = Table(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(BinarizedText(t));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Binarize)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)->Complexity();

// The million-row case streamed in pieces, as the CLI writes it.
void BM_BinarizeStreamed(benchmark::State& state)
{
    const dTable& t = Table(1000000);
    for (auto _ : state) {
        std::string piece;
        size_t bytes = 0;
        // The callback only counts the bytes of each piece, so the output is never held whole.
        TextOut out(piece, [&](std::string_view p) { bytes += p.size(); });
        WriteBinarizedText(out, t);
        out.Finish();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_BinarizeStreamed)->Unit(benchmark::kMillisecond);

void BM_ReplaceUnknowns(benchmark::State& state)
{
    // The cached table is copied so that writing unknowns leaves the shared one unchanged. Every
    // seventh row gets a 0 in column k % attributeCount; for example, row 7 with 21 attributes
    // gets it in column 7.
    dTable t = Table(static_cast<int>(state.range(0)));
    for (int k = 0; k < t.exampleCount; k += 7)
        t.row(k)[k % t.attributeCount] = 0;
    // Set by hand, because the 0 codes were written straight into the rows.
    t.hasUnknowns = true;
    NullSink sink;
    for (auto _ : state) {
        dTable result;
        ReplaceUnknowns(t, sink, result);
        benchmark::DoNotOptimize(result.examples.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReplaceUnknowns)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

// About 50 MB of comma-separated rows with spaces and empty fields.
const std::string& CsvData()
{
    // Built on the first call; an empty string means not yet generated.
    static std::string data;
    if (data.empty()) {
        data = "first name,city,age,score,class\r\n";
        uint32_t state = 7;
        while (data.size() < 50u * 1000u * 1000u) {
            // A 32-bit generator that wraps modulo 2^32.
            state = state * 1103515245u + 12345u;
            data += "person " + std::to_string(state % 5000) + ",town " + std::to_string((state >> 8) % 300) + ",";
            // The age field stays empty when state % 11 == 0, roughly one row in eleven, which
            // gives the parser empty fields.
            if (state % 11)
                data += std::to_string(18 + (state >> 4) % 60);
            data += "," + std::to_string((state >> 12) % 1000) + (state % 3 ? ",yes\r\n" : ",no\r\n");
        }
    }
    return data;
}

void BM_CsvTableText(benchmark::State& state)
{
    const std::string& data = CsvData();
    for (auto _ : state)
        benchmark::DoNotOptimize(CsvTableText(data));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_CsvTableText)->Unit(benchmark::kMillisecond);

void BM_ImportCsvFile50MB(benchmark::State& state)
{
    const std::string& data = CsvData();
    // The file is written once before timing, so the loop measures reading and parsing only. It is
    // removed after the counters are set.
    const std::string path = (std::filesystem::temp_directory_path() / "veltrane-bench-import.csv").string();
    std::ofstream(path, std::ios::binary) << data;
    NullSink sink;
    for (auto _ : state) {
        std::string text;
        ImportCsvFile(path, sink, text);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
    std::remove(path.c_str());
}
BENCHMARK(BM_ImportCsvFile50MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
