#include "veltrane/algorithms/classify.h"

#include <bit>
#include <string_view>
#include <unordered_map>

#include "veltrane/algorithms/coverage.h"
#include "veltrane/algorithms/report.h"
#include "veltrane/algorithms/simplify.h"

namespace veltrane {

int ValueCount(const dTable& table, int column, const int* rowFilter)
{
    if (column < 0 || column >= table.attributeCount)
        return 0;
    int highest = 0;
    bool unknown = false;
    for (int k = 0; k < table.exampleCount; ++k) {
        if (rowFilter && rowFilter[k] == 0)
            continue;
        int v = table.code(k, column);
        if (v == 0)
            unknown = true;
        else if (v > highest)
            highest = v;
    }
    return highest + (unknown ? 1 : 0);
}

int FitRules(const RuleSet& rules, const dTable& table, bool unordered, FittedRules& out)
{
    out = FittedRules();
    const int columns = table.attributeCount;
    const int decision = table.decisionIndex;
    const size_t ruleCount = static_cast<size_t>(rules.ruleCount > 0 ? rules.ruleCount : 0);
    out.columns = columns;
    out.decisionColumn = decision;
    out.coded.assign(ruleCount * static_cast<size_t>(columns > 0 ? columns : 0), 0);
    out.fits.assign(ruleCount, 1);
    out.fitCount = static_cast<int>(ruleCount);
    const bool hasDecisionColumn = decision >= 0 && decision < columns &&
                                   decision < static_cast<int>(table.valueLists.size());
    if (hasDecisionColumn)
        out.decisionValues = table.valueLists[static_cast<size_t>(decision)];

    // The first column of each name, as AttributeIndex finds it.
    std::unordered_map<std::string_view, int> columnOf;
    for (int a = columns - 1; a >= 0; --a)
        columnOf[table.attributeNames[static_cast<size_t>(a)]] = a;
    std::vector<int> neverHeld(static_cast<size_t>(columns > 0 ? columns : 0), -1);

    for (size_t i = 0; i < ruleCount; ++i) {
        int* row = out.coded.data() + i * static_cast<size_t>(columns);
        // Ordered, a default rule covers every example whatever follows its "TRUE".
        if (unordered || !rules.isDefaultRule(static_cast<int>(i))) {
            for (const avPair& pair : rules.conditions[i]) {
                auto found = columnOf.find(pair.attribute);
                if (found == columnOf.end()) {
                    out.fits[i] = 0;
                    --out.fitCount;
                    out.anyUnfit = true;
                    break;
                }
                const int a = found->second;
                std::string_view value(pair.value);
                const bool negated = !value.empty() && value[0] == '~';
                if (negated)
                    value.remove_prefix(1);
                int code = table.valueLists[static_cast<size_t>(a)].find(value);
                if (negated && !value.empty() && value[0] == '~') {
                    // What is left after one "~" is looked up as CodeOfValue
                    // reads it, so a second "~" negates once more (as the
                    // coding for dropping conditions and absorption does).
                    const int inner = table.CodeOfValue(value, a);
                    code = inner == -1 ? 0 : inner;
                }
                if (code != 0) {
                    row[a] = negated ? -code : code;
                } else if (negated) {
                    // Differing from a value the table lacks holds for every example.
                    row[a] = 0;
                } else {
                    // A code no example holds: the condition is never met.
                    int& held = neverHeld[static_cast<size_t>(a)];
                    if (held < 0)
                        held = ValueCount(table, a) + 1;
                    row[a] = held;
                }
            }
        }
        if (!hasDecisionColumn)
            continue;
        // Decisions are compared whole: a decision is never negated.
        const std::string& dv = rules.decisions[i].value;
        int code = out.decisionValues.find(dv);
        if (code == 0)
            code = out.decisionValues.append(dv);
        row[decision] = code;
    }
    return out.fitCount;
}

void CoverageMatrix::reset(int rules, int examples)
{
    rules_ = rules;
    examples_ = examples;
    start_.clear();
    start_.reserve(static_cast<size_t>(examples > 0 ? examples : 0) + 1);
    start_.push_back(0);
    cells_.clear();
}

int CoverageMatrix::at(int rule, int example) const
{
    for (Cell cell : covering(example))
        if (RuleOf(cell) == rule)
            return ValueOf(cell);
    return 0;
}

namespace {

// The coverage matrix of the given rules, in their order, found rule by rule
// on the coverage engine's bit sets: one round counts each example's cells,
// a second (the sets made again, rather than all held at once) fills them.
// With first set, an example takes only its first covering rule. The meter
// counts a step per rule and round. False when progress asked to stop.
bool CoverByRules(const dTable& table, const FittedRules& fitted, const std::vector<int>& rules, bool first,
                  int ruleCount, CoverageMatrix& matrix, ProgressMeter& meter)
{
    const int examples = table.exampleCount;
    const int decision = table.decisionIndex;
    const int listed = static_cast<int>(rules.size());
    CoverageIndex index(table);
    std::vector<size_t> start(static_cast<size_t>(examples) + 1, 0);
    std::vector<CoverageMatrix::Cell> cells;
    ExampleSet set, open;
    for (int round = 0; round < 2; ++round) {
        open = index.all();
        for (int i = 0; i < listed; ++i) {
            if (!meter.Step(static_cast<std::int64_t>(round) * listed + i))
                return false;
            const int m = rules[static_cast<size_t>(i)];
            index.Cover(fitted.row(m), set);
            if (first) {
                set.andWith(open);
                open.andNot(set);
            }
            const ExampleSet::Word* words = set.data();
            const int d = fitted.decision(m);
            for (int w = 0; w < set.wordCount(); ++w) {
                for (ExampleSet::Word bits = words[w]; bits; bits &= bits - 1) {
                    const size_t k = static_cast<size_t>(w) * 64 + static_cast<size_t>(std::countr_zero(bits));
                    if (round == 0)
                        ++start[k + 1];
                    else
                        cells[start[k]++] = d == table.code(static_cast<int>(k), decision) ? m + 1 : -(m + 1);
                }
            }
        }
        if (round == 0) {
            for (size_t k = 0; k < static_cast<size_t>(examples); ++k)
                start[k + 1] += start[k];
            cells.assign(start[static_cast<size_t>(examples)], 0);
        }
    }
    // Filling moved each example's offset to the next one's start.
    for (size_t k = static_cast<size_t>(examples); k > 0; --k)
        start[k] = start[k - 1];
    start[0] = 0;
    matrix.reset(ruleCount, examples);
    matrix.assign(std::move(start), std::move(cells));
    return true;
}

void Prepare(Classification& out, int rules, int examples)
{
    out.coverage.reset(rules, examples);
    out.predicted.assign(static_cast<size_t>(examples), 0);
    out.exampleScore.clear();
    out.ruleWeight.clear();
}

}  // namespace

float RuleWeight(VoteFormula formula, int specificity, int strength, int spread)
{
    // Each figure is converted to single precision first, and the arithmetic
    // stays in single precision, left to right.
    const float fSpecificity = static_cast<float>(specificity);
    const float fStrength = static_cast<float>(strength);
    const float fSpread = static_cast<float>(spread);
    switch (formula) {
    case VoteFormula::Strength:
        return fStrength;
    case VoteFormula::SpecificityStrength:
        return fSpecificity * fStrength;
    case VoteFormula::SpecificityStrengthPerSpread:
        if (spread == 0 || strength == 0)
            return fSpecificity;
        {
            const float product = fSpecificity * fStrength;
            return product / fSpread;
        }
    }
    return fSpecificity * fStrength;
}

void ClassifyOrdered(const RuleSet& rules, const dTable& table, const FittedRules& fitted, bool allowDefaultRule,
                     Classification& out, Progress* progress)
{
    const int ruleCount = rules.ruleCount;
    const int examples = table.exampleCount;
    Prepare(out, ruleCount, examples);
    out.unordered = false;
    out.allowDefaultRule = allowDefaultRule;
    // The rules that may fire at all, in order.
    std::vector<int> candidates;
    for (int m = 0; m < ruleCount; ++m)
        if (fitted.fits[static_cast<size_t>(m)] && (allowDefaultRule || !rules.isDefaultRule(m)))
            candidates.push_back(m);
    ProgressMeter meter(progress, 2 * static_cast<std::int64_t>(candidates.size()), "rule");
    if (!CoverByRules(table, fitted, candidates, true, ruleCount, out.coverage, meter)) {
        Prepare(out, ruleCount, 0);
        return;
    }
    for (int k = 0; k < examples; ++k)
        for (CoverageMatrix::Cell cell : out.coverage.covering(k))
            out.predicted[static_cast<size_t>(k)] = fitted.decision(CoverageMatrix::RuleOf(cell));
    meter.Finish();
}

void ClassifyUnordered(const RuleSet& rules, const dTable& table, const FittedRules& fitted, VoteFormula formula,
                       Classification& out, Progress* progress)
{
    const int ruleCount = rules.ruleCount;
    const int examples = table.exampleCount;
    Prepare(out, ruleCount, examples);
    out.unordered = true;
    out.voteFormula = formula;
    out.ruleWeight.resize(static_cast<size_t>(ruleCount));
    for (int m = 0; m < ruleCount; ++m) {
        const size_t i = static_cast<size_t>(m);
        out.ruleWeight[i] = RuleWeight(formula, rules.conditionCounts[i], rules.strengths[i], rules.spreads[i]);
    }
    out.exampleScore.assign(static_cast<size_t>(examples), 0.0f);
    std::vector<int> voters;
    for (int m = 0; m < ruleCount; ++m)
        if (fitted.fits[static_cast<size_t>(m)])
            voters.push_back(m);
    const std::int64_t coverSteps = 2 * static_cast<std::int64_t>(voters.size());
    ProgressMeter meter(progress, coverSteps + examples);
    if (!CoverByRules(table, fitted, voters, false, ruleCount, out.coverage, meter)) {
        Prepare(out, ruleCount, 0);
        return;
    }

    // Totals by decision code; the candidates in order of first occurrence.
    const size_t codes = static_cast<size_t>(fitted.decisionValues.size()) + 1;
    std::vector<float> total(codes, 0.0f);
    std::vector<char> seen(codes, 0);
    std::vector<int> candidates;
    for (int k = 0; k < examples; ++k) {
        if (!meter.Step(coverSteps + k)) {
            Prepare(out, ruleCount, 0);
            return;
        }
        candidates.clear();
        for (CoverageMatrix::Cell cell : out.coverage.covering(k)) {
            const int m = CoverageMatrix::RuleOf(cell);
            const int d = fitted.decision(m);
            const size_t slot = static_cast<size_t>(d);
            if (!seen[slot]) {
                seen[slot] = 1;
                total[slot] = 0.0f;
                candidates.push_back(d);
            }
            total[slot] = total[slot] + out.ruleWeight[static_cast<size_t>(m)];
        }
        if (candidates.empty())
            continue;
        // Strictly larger wins, so a tie stays with the candidate listed first.
        int winner = candidates[0];
        for (size_t c = 1; c < candidates.size(); ++c)
            if (total[static_cast<size_t>(candidates[c])] > total[static_cast<size_t>(winner)])
                winner = candidates[c];
        out.predicted[static_cast<size_t>(k)] = winner;
        out.exampleScore[static_cast<size_t>(k)] = total[static_cast<size_t>(winner)];
        for (int d : candidates)
            seen[static_cast<size_t>(d)] = 0;
    }
    meter.Finish();
}

OutcomeCounts CountOutcomes(const dTable& table, const std::vector<int>& predicted)
{
    OutcomeCounts counts;
    const int concepts = table.decisionValueCount;
    counts.concepts = concepts;
    const size_t size = static_cast<size_t>(concepts > 0 ? concepts : 0) + 1;
    counts.inConcept.assign(size, 0);
    counts.notClassified.assign(size, 0);
    counts.incorrect.assign(size, 0);
    counts.correct.assign(size, 0);
    const int examples = table.exampleCount;
    const int decision = table.decisionIndex;
    for (int k = 0; k < examples; ++k) {
        const int a = table.code(k, decision);
        const int p = k < static_cast<int>(predicted.size()) ? predicted[static_cast<size_t>(k)] : 0;
        const bool ownIsConcept = a >= 1 && a <= concepts;
        const bool receivedIsConcept = p >= 1 && p <= concepts;
        if (ownIsConcept) {
            ++counts.inConcept[static_cast<size_t>(a)];
            if (p == a)
                ++counts.correct[static_cast<size_t>(a)];
            else
                ++counts.notClassified[static_cast<size_t>(a)];
        }
        if (receivedIsConcept && a != p)
            ++counts.incorrect[static_cast<size_t>(p)];
        if (a != p && (ownIsConcept || receivedIsConcept))
            ++counts.missedTotal;
    }
    for (size_t j = 1; j < size; ++j) {
        counts.notClassifiedTotal += counts.notClassified[j];
        counts.incorrectTotal += counts.incorrect[j];
        counts.correctTotal += counts.correct[j];
    }
    if (examples > 0)
        counts.errorRate = static_cast<double>(counts.missedTotal) / static_cast<double>(examples) * 100.0;
    else
        counts.errorRate = 100.0;
    return counts;
}

bool DefaultRuleBlocksUnordered(const RuleSet& rules)
{
    if (rules.unordered == 1)
        return false;
    for (int i = 0; i < rules.ruleCount; ++i)
        if (rules.isDefaultRule(i))
            return true;
    return false;
}

AccuracyRun RunRuleAccuracyTest(const dTable& table, const std::string& tableTitle, const RuleSet& rules,
                                const std::string& rulesTitle, const CheckerOptions& options, MessageSink& sink,
                                const std::function<void()>& beforeFitting, Progress* progress)
{
    AccuracyRun run;
    if (!CheckCombinable(table, rules, sink))
        return run;
    if (options.treatAsUnordered && DefaultRuleBlocksUnordered(rules)) {
        sink.error(text::kRemoveDefaultRule);
        return run;
    }
    if (beforeFitting)
        beforeFitting();
    FittedRules fitted;
    FitRules(rules, table, options.treatAsUnordered, fitted);
    if (fitted.anyUnfit && fitted.fitCount < 1) {
        sink.error(StringText(msg::kNoRuleApplies));
        return run;
    }
    const auto stop = [&run]() {
        run = AccuracyRun();
        run.stopped = true;
        return run;
    };
    if (options.treatAsUnordered)
        ClassifyUnordered(rules, table, fitted, options.voteFormula, run.classification, progress);
    else
        ClassifyOrdered(rules, table, fitted, options.allowDefaultRule, run.classification, progress);
    if (progress && progress->stopped())
        return stop();
    run.counts = CountOutcomes(table, run.classification.predicted);
    WriteStatisticsReport(run.report, table, tableTitle, rules, rulesTitle, run.classification, run.counts, options,
                          progress);
    if (progress && progress->stopped())
        return stop();
    run.ok = true;
    return run;
}

}  // namespace veltrane
