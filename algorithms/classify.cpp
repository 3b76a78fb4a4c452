#include "algorithms/classify.h"

#include <string_view>
#include <unordered_map>

#include "algorithms/report.h"
#include "algorithms/simplify.h"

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

// The conditions of every fitting rule as (column, value) pairs, so that the
// covers test looks only at the columns a rule constrains. It gives the same
// answer as Covers on the full coded rule.
class CompiledRules {
public:
    CompiledRules(const FittedRules& fitted, int ruleCount)
    {
        start_.reserve(static_cast<size_t>(ruleCount) + 1);
        start_.push_back(0);
        for (int i = 0; i < ruleCount; ++i) {
            const int* rule = fitted.row(i);
            for (int c = 0; c < fitted.columns; ++c)
                if (c != fitted.decisionColumn && rule[c] != 0) {
                    column_.push_back(c);
                    value_.push_back(rule[c]);
                }
            start_.push_back(column_.size());
        }
    }

    bool covers(int rule, const int* example) const
    {
        const size_t end = start_[static_cast<size_t>(rule) + 1];
        for (size_t j = start_[static_cast<size_t>(rule)]; j < end; ++j) {
            const int r = value_[j];
            const int x = example[column_[j]];
            if (!(r == x || (r < 0 && x > 0 && x != -r)))
                return false;
        }
        return true;
    }

private:
    std::vector<size_t> start_;
    std::vector<int> column_;
    std::vector<int> value_;
};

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
                     Classification& out)
{
    const int ruleCount = rules.ruleCount;
    const int examples = table.exampleCount;
    Prepare(out, ruleCount, examples);
    out.unordered = false;
    out.allowDefaultRule = allowDefaultRule;
    CompiledRules compiled(fitted, ruleCount);
    // The rules that may fire at all, in order.
    std::vector<int> candidates;
    for (int m = 0; m < ruleCount; ++m)
        if (fitted.fits[static_cast<size_t>(m)] && (allowDefaultRule || !rules.isDefaultRule(m)))
            candidates.push_back(m);
    const int decision = table.decisionIndex;
    for (int k = 0; k < examples; ++k) {
        const int* example = table.row(k);
        for (int m : candidates) {
            if (!compiled.covers(m, example))
                continue;
            const int d = fitted.decision(m);
            out.coverage.add(m, d == example[decision] ? 1 : -1);
            out.predicted[static_cast<size_t>(k)] = d;
            break;
        }
        out.coverage.endExample();
    }
}

void ClassifyUnordered(const RuleSet& rules, const dTable& table, const FittedRules& fitted, VoteFormula formula,
                       Classification& out)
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
    CompiledRules compiled(fitted, ruleCount);
    std::vector<int> voters;
    for (int m = 0; m < ruleCount; ++m)
        if (fitted.fits[static_cast<size_t>(m)])
            voters.push_back(m);

    // Totals by decision code; the candidates in order of first occurrence.
    const size_t codes = static_cast<size_t>(fitted.decisionValues.size()) + 1;
    std::vector<float> total(codes, 0.0f);
    std::vector<char> seen(codes, 0);
    std::vector<int> candidates;
    const int decision = table.decisionIndex;
    for (int k = 0; k < examples; ++k) {
        const int* example = table.row(k);
        candidates.clear();
        for (int m : voters) {
            if (!compiled.covers(m, example))
                continue;
            const int d = fitted.decision(m);
            out.coverage.add(m, d == example[decision] ? 1 : -1);
            const size_t slot = static_cast<size_t>(d);
            if (!seen[slot]) {
                seen[slot] = 1;
                total[slot] = 0.0f;
                candidates.push_back(d);
            }
            total[slot] = total[slot] + out.ruleWeight[static_cast<size_t>(m)];
        }
        out.coverage.endExample();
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
                                const std::function<void()>& beforeFitting)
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
    if (options.treatAsUnordered)
        ClassifyUnordered(rules, table, fitted, options.voteFormula, run.classification);
    else
        ClassifyOrdered(rules, table, fitted, options.allowDefaultRule, run.classification);
    run.counts = CountOutcomes(table, run.classification.predicted);
    WriteStatisticsReport(run.report, table, tableTitle, rules, rulesTitle, run.classification, run.counts, options);
    run.ok = true;
    return run;
}

}  // namespace veltrane
