#include "veltrane/algorithms/simplify.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "veltrane/algorithms/coverage.h"

namespace veltrane {

int DropConditions(int* rule, const dTable& table) { return CoverageIndex(table).DropConditions(rule); }

namespace {

// The rules that take part in absorption, indexed by their conditions: for
// each column the rules with a condition there and those with a positive
// one, as bit sets, and for each condition the rules that hold it. From
// them a rule's covered and covering rules come a word of 64 rules at a
// time instead of one comparison per pair.
class RuleIndex {
public:
    using Word = std::uint64_t;

    RuleIndex(const RuleList& rules, int count, int columns, int decision)
        : rules_(rules), words_((static_cast<size_t>(count) + 63) / 64)
    {
        std::vector<std::pair<std::int64_t, int>> entries;  // (key of the condition, rule)
        for (int c = 0; c < columns; ++c) {
            if (c == decision)
                continue;
            bool used = false;
            for (int j = 0; j < count && !used; ++j)
                used = rules.row(j)[c] != 0;
            if (!used)
                continue;
            ColumnSets sets;
            sets.column = c;
            sets.any.assign(words_, 0);
            sets.positive.assign(words_, 0);
            for (int j = 0; j < count; ++j) {
                const int a = rules.row(j)[c];
                if (a == 0)
                    continue;
                sets.any[static_cast<size_t>(j) / 64] |= Word{1} << (j % 64);
                if (a > 0)
                    sets.positive[static_cast<size_t>(j) / 64] |= Word{1} << (j % 64);
                entries.emplace_back(Key(c, a), j);
            }
            sets_.push_back(std::move(sets));
        }
        std::sort(entries.begin(), entries.end());
        for (size_t at = 0; at < entries.size();) {
            size_t end = at;
            while (end < entries.size() && entries[end].first == entries[at].first)
                ++end;
            lists_.emplace(entries[at].first, std::make_pair(members_.size(), members_.size() + (end - at)));
            for (; at < end; ++at)
                members_.push_back(entries[at].second);
        }
        scratch_.assign(words_, 0);
    }

    /// The rules after i that rule i covers (covered) and that cover rule i
    /// (covering), on the words from the one holding i + 1; bits of rules
    /// up to i may be set.
    void Relations(int i, std::vector<Word>& covered, std::vector<Word>& covering)
    {
        const size_t from = (static_cast<size_t>(i) + 1) / 64;
        const int* ri = rules_.row(i);
        std::fill(covered.begin() + static_cast<std::ptrdiff_t>(from), covered.end(), ~Word{0});
        std::fill(covering.begin() + static_cast<std::ptrdiff_t>(from), covering.end(), 0);
        for (const ColumnSets& sets : sets_) {
            const int c = sets.column;
            const int v = ri[c];
            // Rule j covers i unless j has a condition on c that i's entry
            // fails: any condition where i has none, another value or the
            // negation of i's value, a value or another negation where i
            // holds a negation.
            if (v == 0) {
                for (size_t w = from; w < words_; ++w)
                    covering[w] |= sets.any[w];
                continue;
            }
            Copy(v > 0 ? sets.positive : sets.any, from);
            Clear(Key(c, v), from);
            if (v > 0)
                Set(Key(c, -v), from);
            for (size_t w = from; w < words_; ++w)
                covering[w] |= scratch_[w];
            // i covers j when j holds i's value, or, for a negation, its
            // negation or any other value.
            if (v > 0) {
                std::fill(scratch_.begin() + static_cast<std::ptrdiff_t>(from), scratch_.end(), 0);
            } else {
                Copy(sets.positive, from);
                Clear(Key(c, -v), from);
            }
            Set(Key(c, v), from);
            for (size_t w = from; w < words_; ++w)
                covered[w] &= scratch_[w];
        }
        // A column where no rule has a condition: i has none there either.
        for (size_t w = from; w < words_; ++w)
            covering[w] = ~covering[w];
    }

    size_t words() const { return words_; }

private:
    struct ColumnSets {
        int column = 0;
        std::vector<Word> any;       // rules with a condition on the column
        std::vector<Word> positive;  // rules with a value (not a negation) there
    };

    static std::int64_t Key(int column, int code)
    {
        return static_cast<std::int64_t>(column) * (std::int64_t{1} << 32) + static_cast<std::int64_t>(code);
    }
    void Copy(const std::vector<Word>& set, size_t from)
    {
        std::copy(set.begin() + static_cast<std::ptrdiff_t>(from), set.end(),
                  scratch_.begin() + static_cast<std::ptrdiff_t>(from));
    }
    template <class Apply>
    void ForMembers(std::int64_t key, size_t from, Apply apply)
    {
        const auto found = lists_.find(key);
        if (found == lists_.end())
            return;
        const auto begin = members_.begin() + static_cast<std::ptrdiff_t>(found->second.first);
        const auto end = members_.begin() + static_cast<std::ptrdiff_t>(found->second.second);
        for (auto it = std::lower_bound(begin, end, static_cast<int>(from * 64)); it != end; ++it)
            apply(static_cast<size_t>(*it));
    }
    void Clear(std::int64_t key, size_t from)
    {
        ForMembers(key, from, [&](size_t j) { scratch_[j / 64] &= ~(Word{1} << (j % 64)); });
    }
    void Set(std::int64_t key, size_t from)
    {
        ForMembers(key, from, [&](size_t j) { scratch_[j / 64] |= Word{1} << (j % 64); });
    }

    const RuleList& rules_;
    const size_t words_;
    std::vector<ColumnSets> sets_;
    std::unordered_map<std::int64_t, std::pair<size_t, size_t>> lists_;  // condition -> its rules in members_
    std::vector<int> members_;
    std::vector<Word> scratch_;
};

}  // namespace

RuleList Absorb(const RuleList& rules, int decisionColumn, bool protectLast, Progress* progress)
{
    const int count = rules.size();
    ProgressMeter meter(progress, count, "rule");
    const int columns = rules.columns();
    const int decision = decisionColumn;
    // Rule by rule, a rule still kept removes the later kept rules it
    // covers, in order, until it meets a later kept rule that covers it
    // without being covered back; it is then removed itself. With
    // protectLast the last rule is kept and compared with none.
    const int compared = protectLast ? std::max(0, count - 1) : count;
    RuleIndex index(rules, compared, columns, decision);
    const size_t words = index.words();
    std::vector<RuleIndex::Word> kept(words, 0);
    for (int j = 0; j < compared; ++j)
        kept[static_cast<size_t>(j) / 64] |= RuleIndex::Word{1} << (j % 64);
    std::vector<RuleIndex::Word> covered(words), covering(words);
    auto isKept = [&](int j) { return (kept[static_cast<size_t>(j) / 64] >> (j % 64)) & 1; };
    for (int i = 0; i + 1 < count; ++i) {
        if (!meter.Step(i))
            return RuleList(rules.columns());
        if (i >= compared || !isKept(i))
            continue;
        index.Relations(i, covered, covering);
        const size_t first = static_cast<size_t>(i) + 1;
        bool absorbed = false;
        for (size_t w = first / 64; w < words && !absorbed; ++w) {
            RuleIndex::Word related = (covered[w] | covering[w]) & kept[w];
            if (w == first / 64)
                related &= ~RuleIndex::Word{0} << (first % 64);
            while (related != 0) {
                const int bit = std::countr_zero(related);
                related &= related - 1;
                const RuleIndex::Word one = RuleIndex::Word{1} << bit;
                if (covered[w] & one) {
                    kept[w] &= ~one;
                } else {
                    kept[static_cast<size_t>(i) / 64] &= ~(RuleIndex::Word{1} << (i % 64));
                    absorbed = true;
                    break;
                }
            }
        }
    }
    RuleList out(rules.columns());
    for (int i = 0; i < count; ++i)
        if (i >= compared || isKept(i))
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
    if (table.empty())
        refusal = text::kTableNotLoaded;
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
    RuleList kept = Absorb(coded, table.decisionIndex, ordered, progress);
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
    const CoverageIndex index(table);
    int after = 0;
    ProgressMeter meter(progress, coded.size(), "rule");
    for (int k = 0; k < coded.size(); ++k) {
        if (!meter.Step(k)) {
            result.stopped = true;
            return result;
        }
        int c = index.DropConditions(coded.row(k));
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
