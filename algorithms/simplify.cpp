#include "veltrane/algorithms/simplify.h"

#include <vector>

namespace veltrane {

int DropConditions(int* rule, const dTable& table)
{
    const int columns = table.attributeCount;
    const int decision = table.decisionIndex;
    int n = ConditionCount(rule, columns, decision);
    if (n <= 1)
        return n;
    const int examples = table.exampleCount;
    std::vector<char> base(static_cast<size_t>(examples));
    for (int k = 0; k < examples; ++k)
        base[static_cast<size_t>(k)] = static_cast<char>(Covers(rule, table.row(k), columns, decision));

    // Dropping a condition only widens coverage, so a condition may go when
    // no example outside the entry coverage becomes covered. One ascending
    // pass gives the same result as restarting from column 0 after each drop.
    for (int c = 0; c < columns; ++c) {
        if (c == decision || rule[c] == 0)
            continue;
        int saved = rule[c];
        rule[c] = 0;
        bool same = true;
        for (int k = 0; k < examples && same; ++k)
            if (!base[static_cast<size_t>(k)] && Covers(rule, table.row(k), columns, decision))
                same = false;
        if (same)
            --n;
        else
            rule[c] = saved;
    }
    return n;
}

RuleList Absorb(const RuleList& rules, const dTable& table, bool protectLast, Progress* progress)
{
    const int count = rules.size();
    ProgressMeter meter(progress, count, "rule");
    const int columns = table.attributeCount;
    const int decision = table.decisionIndex;
    std::vector<char> removed(static_cast<size_t>(count), 0);
    for (int i = 0; i + 1 < count; ++i) {
        if (!meter.Step(i))
            return RuleList(rules.columns());
        for (int j = i + 1; j < count; ++j) {
            if (removed[static_cast<size_t>(i)])
                break;
            if (removed[static_cast<size_t>(j)] || (protectLast && j == count - 1))
                continue;
            if (Covers(rules.row(i), rules.row(j), columns, decision))
                removed[static_cast<size_t>(j)] = 1;
            else if (Covers(rules.row(j), rules.row(i), columns, decision))
                removed[static_cast<size_t>(i)] = 1;
        }
    }
    RuleList out(rules.columns());
    for (int i = 0; i < count; ++i)
        if (!removed[static_cast<size_t>(i)])
            out.push_back(rules.row(i), rules.strengths[static_cast<size_t>(i)], rules.spreads[static_cast<size_t>(i)],
                          rules.conditionCounts[static_cast<size_t>(i)]);
    meter.Finish();
    return out;
}

std::string RuleInfoText(const RuleSet& rules)
{
    double spec = 0;
    double strength = 0;
    for (int i = 0; i < rules.ruleCount; ++i) {
        spec += rules.conditionCounts[static_cast<size_t>(i)];
        strength += rules.strengths[static_cast<size_t>(i)];
    }
    // No rules: both averages read 0 rather than 0/0.
    if (rules.ruleCount > 0) {
        spec /= rules.ruleCount;
        strength /= rules.ruleCount;
    }
    return Format(text::kRuleInfoFormat, rules.unordered == 1 ? "Unordered" : "Ordered", spec, strength);
}

bool CheckCombinable(const dTable& table, const RuleSet& rules, MessageSink& sink)
{
    const char* refusal = nullptr;
    if (!table.loaded)
        refusal = text::kTableNotLoaded;
    else if (table.inError)
        refusal = text::kTableHasErrors;
    else if (!rules.loadComplete)
        refusal = text::kRulesNotLoaded;
    else if (rules.hasErrors)
        refusal = text::kRulesHaveErrors;
    if (refusal) {
        sink.warning(refusal);
        return false;
    }
    return true;
}

SimplifyResult ApplyAbsorption(const dTable& table, const RuleSet& rules, bool ordered, MessageSink& sink,
                               Progress* progress)
{
    SimplifyResult result;
    if (!CheckCombinable(table, rules, sink))
        return result;
    RuleList coded;
    if (!CodeRules(coded, table, rules, sink))
        return result;
    RuleList kept = Absorb(coded, table, ordered, progress);
    if (progress && progress->stopped()) {
        result.stopped = true;
        return result;
    }
    if (kept.size() == coded.size()) {
        sink.warning(text::kNoRulesAbsorbed);
        return result;
    }
    result.produced = true;
    result.removed = coded.size() - kept.size();
    result.text = WriteCodedRules(std::string(), kept, kept.size(), table);
    result.doneMessage = Format(text::kRulesRemoved, result.removed);
    return result;
}

SimplifyResult ApplyDroppingConditions(const dTable& table, const RuleSet& rules, MessageSink& sink,
                                       Progress* progress)
{
    SimplifyResult result;
    if (!CheckCombinable(table, rules, sink))
        return result;
    int before = 0;
    for (int i = 0; i < rules.ruleCount; ++i)
        before += rules.conditionCounts[static_cast<size_t>(i)];
    RuleList coded;
    if (!CodeRules(coded, table, rules, sink))
        return result;
    int after = 0;
    ProgressMeter meter(progress, coded.size(), "rule");
    for (int k = 0; k < coded.size(); ++k) {
        if (!meter.Step(k)) {
            result.stopped = true;
            return result;
        }
        int c = DropConditions(coded.row(k), table);
        coded.conditionCounts[static_cast<size_t>(k)] = c;
        after += c == 0 ? 1 : c;  // a rule left without conditions is written "( TRUE )"
    }
    meter.Finish();
    if (after == before) {
        sink.warning(text::kNoComplexesDropped);
        return result;
    }
    result.produced = true;
    result.removed = before - after;
    result.text = WriteCodedRules(std::string(), coded, coded.size(), table);
    result.doneMessage = Format(text::kComplexesRemoved, result.removed);
    return result;
}

}  // namespace veltrane
