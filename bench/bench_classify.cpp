// The Rule Accuracy Test on a large table: fitting, classification and the
// full statistics report (all sections), ordered, unordered and by class
// distributions; and the typed API's Evaluate and Classify on a dataset.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "veltrane/algorithms/api.h"
#include "veltrane/algorithms/classify.h"
#include "veltrane/algorithms/distribution_vote.h"
#include "generate.h"
#include "veltrane/model/ruleset.h"
#include "veltrane/model/table.h"

using namespace veltrane;

namespace {

constexpr int kExamples = 100000;
constexpr int kAttributes = 12;
constexpr int kRules = 300;

const dTable& Table()
{
    static const dTable table = [] {
        dTable t;
        NullSink sink;
        t.LoadTable(bench::GenerateTableText(kExamples, kAttributes), sink);
        return t;
    }();
    return table;
}

// Rules of two to four conditions (a few negated) on the table's own values,
// with made-up statistics; the ordered set ends with a default rule.
RuleSet MakeRules(bool withDefaultRule)
{
    const dTable& t = Table();
    uint64_t state = 987654321;
    auto next = [&](uint32_t n) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int>(static_cast<uint32_t>(state >> 33) % n);
    };
    std::string text;
    for (int i = 0; i < kRules; ++i) {
        int conditions = 2 + next(3);
        for (int j = 0; j < conditions; ++j) {
            int a = next(kAttributes);
            const ValueList& values = t.valueLists[static_cast<size_t>(a)];
            if (j > 0)
                text += "^ ";
            text += "( " + t.attributeNames[static_cast<size_t>(a)] + ", ";
            if (next(8) == 0)
                text += "~";
            text += values[next(static_cast<uint32_t>(values.size()))] + " ) ";
        }
        const ValueList& classes = t.valueLists[static_cast<size_t>(t.decisionIndex)];
        int strength = next(500);
        text += "-> ( class, " + classes[next(static_cast<uint32_t>(classes.size()))] + " ) " +
                std::to_string(strength) + " " + std::to_string(strength + next(300)) + " \r\n";
    }
    if (withDefaultRule)
        text += "( TRUE ) -> ( class, c0 ) 33000 100000 \r\n";
    RuleSet rules;
    NullSink sink;
    rules.Load(text, sink);
    rules.loadComplete = 1;
    return rules;
}

void Run(benchmark::State& state, bool unordered)
{
    const dTable& table = Table();
    RuleSet rules = MakeRules(!unordered);
    CheckerOptions options = InitialCheckerOptions(rules, VoteFormula::SpecificityStrengthPerSpread);
    options.reportAttributes = options.reportConcepts = options.reportExamples = true;
    NullSink sink;
    size_t bytes = 0;
    for (auto _ : state) {
        AccuracyRun run = RunRuleAccuracyTest(table, "big.d", rules, "big.r", options, sink);
        if (!run.ok)
            state.SkipWithError("the test was refused");
        bytes = run.report.size();
        benchmark::DoNotOptimize(run.report.data());
    }
    state.counters["report_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["rules"] = rules.ruleCount;
}

void BM_ClassifyOrdered(benchmark::State& state) { Run(state, false); }
void BM_ClassifyUnordered(benchmark::State& state) { Run(state, true); }

// Classification alone (no report), to separate the two costs.
void BM_ClassifyUnorderedNoReport(benchmark::State& state)
{
    const dTable& table = Table();
    RuleSet rules = MakeRules(false);
    for (auto _ : state) {
        FittedRules fitted;
        FitRules(rules, table, true, fitted);
        Classification result;
        ClassifyUnordered(rules, table, fitted, VoteFormula::SpecificityStrengthPerSpread, result);
        benchmark::DoNotOptimize(result.predicted.data());
    }
}

// The vote by class distributions: each rule's classes counted on the
// table, then the unordered coverage re-decided, with the full report.
void BM_DistributionVote(benchmark::State& state)
{
    const dTable& table = Table();
    RuleSet rules = MakeRules(false);
    CheckerOptions options = InitialCheckerOptions(rules, VoteFormula::Strength);
    options.reportAttributes = options.reportConcepts = options.reportExamples = true;
    NullSink sink;
    for (auto _ : state) {
        AccuracyRun run = RunDistributionAccuracyTest(table, "big.d", rules, "big.r", table, options, sink);
        if (!run.ok)
            state.SkipWithError("the test was refused");
        benchmark::DoNotOptimize(run.report.data());
    }
}

// A million examples (20 condition columns) and the rules of the 100,000-row
// case, unordered, with the full report streamed in pieces as the CLI writes it.
void BM_ClassifyUnorderedMillionStreamed(benchmark::State& state)
{
    static const dTable table = [] {
        dTable t;
        NullSink sink;
        t.LoadTable(bench::GenerateTableText(1000000, kAttributes), sink);
        return t;
    }();
    RuleSet rules = MakeRules(false);
    CheckerOptions options = InitialCheckerOptions(rules, VoteFormula::SpecificityStrength);
    options.reportAttributes = options.reportConcepts = options.reportExamples = true;
    NullSink sink;
    size_t bytes = 0;
    for (auto _ : state) {
        std::string piece;
        bytes = 0;
        TextOut report(piece, [&](std::string_view p) { bytes += p.size(); });
        AccuracyRun run = RunRuleAccuracyTest(table, "big.d", rules, "big.r", options, sink, report);
        report.Finish();
        if (!run.ok)
            state.SkipWithError("the test was refused");
    }
    state.counters["report_MB"] = static_cast<double>(bytes) / 1e6;
}

// The typed API on a dataset of the same examples: Evaluate on the whole
// dataset and on a view of every other row, and Classify row by row.
const Dataset& Data()
{
    static const Dataset data = Dataset::FromTable(Table());
    return data;
}

RuleModel Model()
{
    return *CodeRuleSet(MakeRules(false), Data());
}

void BM_EvaluateDataset(benchmark::State& state)
{
    const RuleModel model = Model();
    for (auto _ : state) {
        Outcome<Evaluation> evaluation = Evaluate(model, Data());
        benchmark::DoNotOptimize(evaluation->predicted.data());
    }
}

void BM_EvaluateView(benchmark::State& state)
{
    const RuleModel model = Model();
    std::vector<int> rows;
    for (int k = 0; k < Data().rows(); k += 2)
        rows.push_back(k);
    const Dataset view = Data().Rows(rows, Dataset::Facts::ofSource);
    for (auto _ : state) {
        Outcome<Evaluation> evaluation = Evaluate(model, view);
        benchmark::DoNotOptimize(evaluation->predicted.data());
    }
}

// One example at a time (per row, so the figure is the cost of one call).
void BM_ClassifyOneRow(benchmark::State& state)
{
    const RuleModel model = Model();
    int row = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Classify(model, Data(), row));
        row = (row + 7919) % Data().rows();
    }
}

}  // namespace

BENCHMARK(BM_EvaluateDataset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvaluateView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassifyOneRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClassifyUnorderedMillionStreamed)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ClassifyOrdered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassifyUnordered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassifyUnorderedNoReport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DistributionVote)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
