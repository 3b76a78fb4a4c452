// Numeric data: discretizing a table of 1,000,000 examples and 20 numeric
// columns (sorting each column is the floor), and the import throughput of
// ARFF and delimited text in MB/s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "veltrane/algorithms/arff.h"
#include "veltrane/algorithms/delimited.h"
#include "veltrane/algorithms/discretize.h"
#include "veltrane/model/table.h"

using namespace veltrane;

namespace {

// A 64-bit linear congruential generator with a fixed seed, so every run builds the same tables
// and text. Each new Lcg restarts the sequence, so NumericTable and both calls of Rows draw
// identical numbers from their own instance.
struct Lcg {
    uint64_t state = 12345;
    uint32_t operator()()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // Only the top 31 bits of the state are returned, because the low bits of a generator with
        // a power-of-two modulus repeat with short periods.
        return static_cast<uint32_t>(state >> 33);
    }
};

// Numbers with one decimal between 0 and 1000 (about 10,000 distinct values
// per column); the class follows the first two columns, with 5% noise.
dTable NumericTable(int examples, int columns)
{
    // The table is filled field by field instead of through LoadTable. There are columns condition
    // attributes plus the class, which sits last at decisionIndex == columns.
    dTable t;
    t.attributeCount = columns + 1;
    t.exampleCount = examples;
    t.decisionIndex = columns;
    for (int c = 0; c < columns; ++c)
        t.attributeNames.push_back("x" + std::to_string(c));
    t.attributeNames.push_back("class");
    t.flagLetters = std::string(static_cast<size_t>(columns), 'a') + "d";
    t.valueLists.resize(static_cast<size_t>(columns) + 1);
    // Example codes are stored row by row, examples × (columns + 1) ints; a million rows of 21
    // values gives 21,000,000. The product is taken in size_t rather than int.
    t.examples.resize(static_cast<size_t>(examples) * static_cast<size_t>(columns + 1));
    // For each column, codeOf maps a raw number 0..9999 to its code; an entry of 0 means that
    // number has not been appended to the column's value list yet. Codes are therefore handed out
    // in order of first appearance, not numeric order.
    std::vector<std::vector<int>> codeOf(static_cast<size_t>(columns), std::vector<int>(10000, 0));
    int classCode[3] = {0, 0, 0};
    Lcg next;
    for (int k = 0; k < examples; ++k) {
        int* row = t.row(k);
        int tenths[2] = {0, 0};
        for (int c = 0; c < columns; ++c) {
            // v counts tenths: v = 1234 is written as "123.4".
            const int v = static_cast<int>(next() % 10000);
            if (c < 2)
                tenths[c] = v;
            int& code = codeOf[static_cast<size_t>(c)][static_cast<size_t>(v)];
            if (code == 0)
                code = t.valueLists[static_cast<size_t>(c)].append(std::to_string(v / 10) + "." + std::to_string(v % 10));
            row[c] = code;
        }
        // The two first columns' tenths sum to 0..19998, so cls is 0, 1 or 2. For example, 4000 +
        // 5000 = 9000 gives 27000 / 20000 = 1, and the maximum 19998 gives 59994 / 20000 = 2.
        int cls = (tenths[0] + tenths[1]) * 3 / 20000;
        // In about 5 of 100 rows, an extra draw replaces the class with a uniform one, which may
        // equal the original.
        if (next() % 100 < 5)
            cls = static_cast<int>(next() % 3);
        int& code = classCode[cls];
        if (code == 0)
            code = t.valueLists[static_cast<size_t>(columns)].append("c" + std::to_string(cls));
        row[columns] = code;
    }
    return t;
}

// Built on the first call and shared by every discretizing and sorting benchmark, so its
// construction falls outside their timed loops.
const dTable& Million()
{
    static const dTable t = NumericTable(1000000, 20);
    return t;
}

// A fresh CutSet for each iteration makes every FindCuts call start empty.
void Discretize(benchmark::State& state, DiscretizeMethod method)
{
    const dTable& t = Million();
    DiscretizeOptions options;
    options.method = method;
    NullSink quiet;
    for (auto _ : state) {
        CutSet cuts;
        benchmark::DoNotOptimize(FindCuts(t, options, quiet, cuts));
    }
}
void BM_FindCutsMdl(benchmark::State& state) { Discretize(state, DiscretizeMethod::Mdl); }
void BM_FindCutsFrequency(benchmark::State& state) { Discretize(state, DiscretizeMethod::EqualFrequency); }
void BM_FindCutsWidth(benchmark::State& state) { Discretize(state, DiscretizeMethod::EqualWidth); }
BENCHMARK(BM_FindCutsMdl)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FindCutsFrequency)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FindCutsWidth)->Unit(benchmark::kMillisecond)->Iterations(2);

// The cuts applied and the discretized table written as text.
void BM_ApplyCuts(benchmark::State& state)
{
    const dTable& t = Million();
    NullSink quiet;
    CutSet cuts;
    // The cuts are found once before the loop, with default options, so only ApplyCuts is timed.
    FindCuts(t, DiscretizeOptions(), quiet, cuts);
    for (auto _ : state) {
        std::string text;
        benchmark::DoNotOptimize(ApplyCuts(t, cuts, quiet, text));
    }
}
BENCHMARK(BM_ApplyCuts)->Unit(benchmark::kMillisecond)->Iterations(2);

// The floor: sorting the 20 columns' numbers once.
void BM_SortColumnsFloor(benchmark::State& state)
{
    const dTable& t = Million();
    for (auto _ : state) {
        for (int c = 0; c < 20; ++c) {
            const ValueList& list = t.valueLists[static_cast<size_t>(c)];
            // Code c is the value at list position c - 1, so number is indexed by code and slot 0
            // stays 0.0.
            std::vector<double> number(static_cast<size_t>(list.size()) + 1);
            for (int i = 0; i < list.size(); ++i)
                number[static_cast<size_t>(i) + 1] = std::stod(list[i]);
            std::vector<std::pair<double, int>> v;
            v.reserve(static_cast<size_t>(t.exampleCount));
            for (int k = 0; k < t.exampleCount; ++k)
                v.emplace_back(number[static_cast<size_t>(t.code(k, c))], t.code(k, 20));
            std::sort(v.begin(), v.end());
            benchmark::DoNotOptimize(v.data());
        }
    }
}
BENCHMARK(BM_SortColumnsFloor)->Unit(benchmark::kMillisecond)->Iterations(2);

// About 20 MB of rows: 20 numbers, a quoted text with a comma, a class.
std::string Rows(bool arff)
{
    // Rows are added until the text reaches 20,000,000 bytes, so the last row can run past that.
    std::string out;
    if (arff) {
        out = "% generated\n@relation bench\n";
        for (int c = 0; c < 20; ++c)
            out += "@attribute x" + std::to_string(c) + " numeric\n";
        out += "@attribute name string\n@attribute class {yes,no}\n@data\n";
    } else {
        for (int c = 0; c < 20; ++c)
            out += "x" + std::to_string(c) + ",";
        out += "name,class\n";
    }
    Lcg next;
    while (out.size() < 20u * 1000 * 1000) {
        for (int c = 0; c < 20; ++c) {
            const uint32_t v = next() % 100000;
            // v = 12345 is written as "123.45".
            out += std::to_string(v / 100) + "." + std::to_string(v % 100) + ",";
        }
        // The comma inside the quotes makes each parser handle a quoted field: single quotes for
        // ARFF, double quotes for delimited text.
        out += arff ? "'Smith, John'," : "\"Smith, John\",";
        out += next() % 2 ? "yes\n" : "no\n";
    }
    return out;
}

void BM_ImportArff(benchmark::State& state)
{
    const std::string data = Rows(true);
    NullSink quiet;
    for (auto _ : state) {
        std::string text;
        benchmark::DoNotOptimize(ImportArff(data, "bench.arff", ArffOptions(), quiet, text));
    }
    // Bytes processed is iterations times the input size, so the report shows input MB/s.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_ImportArff)->Unit(benchmark::kMillisecond);

void BM_ImportDelimited(benchmark::State& state)
{
    const std::string data = Rows(false);
    NullSink quiet;
    for (auto _ : state) {
        std::string text;
        benchmark::DoNotOptimize(ImportDelimited(data, "bench.csv", DelimitedOptions(), quiet, text));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_ImportDelimited)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
