// The plain definitions the property tests hold the fast core to: every set
// of examples is found by asking Covers of each example, every rule is
// matched against the texts of an example's values, and nothing is cached.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine_adapter.h"
#include "veltrane/model/coded.h"
#include "veltrane/model/ruleset.h"
#include "veltrane/model/table.h"

namespace veltrane::plain {

using adapter::Complex;
using adapter::Members;

inline bool CoversExample(const dTable& t, const Complex& c, int k)
{
    return Covers(c.data(), t.row(k), t.attributeCount, t.decisionIndex) == 1;
}

inline Members CoverOf(const dTable& t, const Complex& c)
{
    Members m(static_cast<size_t>(t.exampleCount), 0);
    for (int k = 0; k < t.exampleCount; ++k)
        m[static_cast<size_t>(k)] = CoversExample(t, c, k) ? 1 : 0;
    return m;
}

/// The complex of one selector.
inline Complex Selector(const dTable& t, int column, int code)
{
    Complex c(static_cast<size_t>(t.attributeCount), 0);
    c[static_cast<size_t>(column)] = code;
    return c;
}

inline Members Restrict(const dTable& t, Members set, int column, int code)
{
    const Complex s = Selector(t, column, code);
    for (int k = 0; k < t.exampleCount; ++k)
        if (set[static_cast<size_t>(k)] && !CoversExample(t, s, k))
            set[static_cast<size_t>(k)] = 0;
    return set;
}

inline adapter::Counts CountWith(const dTable& t, const Members& base, int column, int code, const Members& m1,
                                 const Members& m2)
{
    const Complex s = Selector(t, column, code);
    adapter::Counts c;
    for (int k = 0; k < t.exampleCount; ++k) {
        if (!base[static_cast<size_t>(k)] || !CoversExample(t, s, k))
            continue;
        c.n1 += m1[static_cast<size_t>(k)] != 0;
        c.n2 += m2[static_cast<size_t>(k)] != 0;
    }
    return c;
}

inline adapter::SetFacts FactsOf(const Members& a, const Members& b)
{
    adapter::SetFacts f;
    const int size = static_cast<int>(a.size());
    for (int k = 0; k < size; ++k) {
        const bool x = a[static_cast<size_t>(k)] != 0, y = b[static_cast<size_t>(k)] != 0;
        f.count += x;
        f.countAnd += x && y;
        f.intersects = f.intersects || (x && y);
        if (x)
            f.members.push_back(k);
        if (x && (f.nonEmptyWords.empty() || f.nonEmptyWords.back() != k / adapter::kWordBits))
            f.nonEmptyWords.push_back(k / adapter::kWordBits);
        f.andWith.push_back(x && y ? 1 : 0);
        f.andNot.push_back(x && !y ? 1 : 0);
    }
    for (int from = 0; from <= size; ++from) {
        int next = -1;
        for (int k = from; k < size && next < 0; ++k)
            if (a[static_cast<size_t>(k)])
                next = k;
        f.nextFrom.push_back(next);
    }
    return f;
}

/// Dropping conditions as defined: while some condition, looked for from the
/// lowest column up, can go without changing which examples the rule covers,
/// the first such goes. A rule of one condition stays as it is.
inline int DropConditions(Complex& rule, const dTable& t)
{
    int n = ConditionCount(rule.data(), t.attributeCount, t.decisionIndex);
    if (n <= 1)
        return n;
    const Members entry = CoverOf(t, rule);
    for (bool dropped = true; dropped;) {
        dropped = false;
        for (int c = 0; c < t.attributeCount && !dropped; ++c) {
            if (c == t.decisionIndex || rule[static_cast<size_t>(c)] == 0)
                continue;
            Complex trial = rule;
            trial[static_cast<size_t>(c)] = 0;
            if (CoverOf(t, trial) == entry) {
                rule = trial;
                --n;
                dropped = true;
            }
        }
    }
    return n;
}

/// Absorption as defined by its outcome: a rule stays when no other rule
/// strictly covers it (covers it without being covered back) and no earlier
/// rule is equal to it outside the decision column. With protectLast the last
/// rule stays and takes no part.
inline std::vector<adapter::CodedRule> Absorb(const std::vector<adapter::CodedRule>& rules, const dTable& t,
                                              bool protectLast)
{
    const int n = static_cast<int>(rules.size());
    const int compared = protectLast ? n - 1 : n;
    auto covers = [&](int i, int j) {
        return Covers(rules[static_cast<size_t>(i)].rule.data(), rules[static_cast<size_t>(j)].rule.data(),
                      t.attributeCount, t.decisionIndex) == 1;
    };
    std::vector<adapter::CodedRule> kept;
    for (int j = 0; j < n; ++j) {
        bool stays = true;
        for (int i = 0; i < compared && stays && j < compared; ++i) {
            if (i == j || !covers(i, j))
                continue;
            const bool equal = covers(j, i);
            stays = equal && i > j;
        }
        if (stays)
            kept.push_back(rules[static_cast<size_t>(j)]);
    }
    return kept;
}

/// The consistency check as defined: example i < j conflicts with example j
/// when i has a known attribute value, i's row taken as a rule covers j's,
/// and the decisions differ; pairs in order of i, then j.
inline adapter::Conflicts CheckConsistency(const dTable& t)
{
    adapter::Conflicts r;
    r.marks.assign(static_cast<size_t>(t.exampleCount), 0);
    for (int i = 0; i < t.exampleCount; ++i) {
        bool known = false;
        for (int c = 0; c < t.attributeCount; ++c)
            known = known || (c != t.decisionIndex && t.code(i, c) != 0);
        if (!known)
            continue;
        for (int j = i + 1; j < t.exampleCount; ++j) {
            if (t.code(i, t.decisionIndex) == t.code(j, t.decisionIndex) ||
                Covers(t.row(i), t.row(j), t.attributeCount, t.decisionIndex) != 1)
                continue;
            r.pairs.emplace_back(i, j);
            r.marks[static_cast<size_t>(i)] = r.marks[static_cast<size_t>(j)] = 1;
        }
    }
    r.inconsistent = !r.pairs.empty();
    return r;
}

/// The text of example k's value in column c; empty for the unknown value.
inline std::string_view ValueTextOf(const dTable& t, int k, int c)
{
    const int code = t.code(k, c);
    return code > 0 ? std::string_view(t.valueLists[static_cast<size_t>(c)][code - 1]) : std::string_view();
}

/// One condition of a rule as read against the table.
struct Condition {
    int column = -1;     ///< -1: the table has no such attribute
    bool negated = false;
    std::string value;   ///< without the "~"
    bool known = false;  ///< the column has this value
    bool counts = true;  ///< false when a later condition names the same column
};

/// The conditions of rule i: of two conditions on one column the later one
/// counts.
inline std::vector<Condition> ConditionsOf(const RuleSet& rules, int i, const dTable& t)
{
    std::vector<Condition> out;
    for (const avPair& pair : rules.conditions[static_cast<size_t>(i)]) {
        Condition c;
        c.column = t.AttributeIndex(pair.attribute);
        c.negated = !pair.value.empty() && pair.value[0] == '~';
        c.value = c.negated ? pair.value.substr(1) : pair.value;
        c.known = c.column >= 0 && t.valueLists[static_cast<size_t>(c.column)].find(c.value) > 0;
        for (Condition& earlier : out)
            if (earlier.column == c.column)
                earlier.counts = false;
        out.push_back(c);
    }
    return out;
}

/// Whether a condition holds for example k, by the texts: "v" holds for a
/// known value v; "~v" for a known value other than v, and for every example
/// when the column has no value v at all. A condition on the decision column
/// is none: the covers test skips that column.
inline bool ConditionHolds(const dTable& t, const Condition& c, int k)
{
    if (!c.counts || c.column == t.decisionIndex)
        return true;
    const std::string_view value = ValueTextOf(t, k, c.column);
    if (!c.negated)
        return !value.empty() && value == c.value;
    return !c.known || (!value.empty() && value != c.value);
}

/// The Rule Accuracy Test's classification, example by example: ordered, the
/// first fitting rule that covers the example decides (a default rule only
/// when allowed); unordered, every fitting covering rule adds its weight to
/// its decision, and the largest total wins, a tie going to the decision whose
/// first covering rule stands highest.
inline std::vector<adapter::Classified> Classify(const RuleSet& rules, const dTable& t, const CheckerOptions& o,
                                                 adapter::Outcome* outcome = nullptr)
{
    const bool unordered = o.treatAsUnordered;
    // Ordered, a default rule covers every example whatever its conditions;
    // otherwise a rule fits when every condition names a column.
    std::vector<std::vector<Condition>> conditions;
    std::vector<char> fits;
    for (int i = 0; i < rules.ruleCount; ++i) {
        const bool isDefault = !unordered && rules.isDefaultRule(i);
        conditions.push_back(isDefault ? std::vector<Condition>() : ConditionsOf(rules, i, t));
        bool fit = true;
        for (const Condition& c : conditions.back())
            fit = fit && c.column >= 0;
        fits.push_back(fit && (unordered || o.allowDefaultRule || !isDefault) ? 1 : 0);
    }
    std::vector<adapter::Classified> out(static_cast<size_t>(t.exampleCount));
    for (int k = 0; k < t.exampleCount; ++k) {
        adapter::Classified& e = out[static_cast<size_t>(k)];
        const std::string_view own = ValueTextOf(t, k, t.decisionIndex);
        std::vector<std::pair<std::string, float>> totals;  // in order of first covering rule
        for (int i = 0; i < rules.ruleCount; ++i) {
            if (!fits[static_cast<size_t>(i)])
                continue;
            bool covers = true;
            for (const Condition& c : conditions[static_cast<size_t>(i)])
                covers = covers && ConditionHolds(t, c, k);
            if (!covers)
                continue;
            const std::string& d = rules.decisions[static_cast<size_t>(i)].value;
            e.cells.emplace_back(i, !own.empty() && d == own ? 1 : -1);
            if (!unordered) {
                e.decision = d;
                break;
            }
            const float weight = RuleWeight(o.voteFormula, rules.conditionCounts[static_cast<size_t>(i)],
                                            rules.strengths[static_cast<size_t>(i)], rules.spreads[static_cast<size_t>(i)]);
            size_t slot = 0;
            while (slot < totals.size() && totals[slot].first != d)
                ++slot;
            if (slot == totals.size())
                totals.emplace_back(d, 0.0f);
            totals[slot].second = totals[slot].second + weight;
        }
        if (unordered && !totals.empty()) {
            size_t best = 0;
            for (size_t s = 1; s < totals.size(); ++s)
                if (totals[s].second > totals[best].second)
                    best = s;
            e.decision = totals[best].first;
            e.score = totals[best].second;
        }
    }
    if (outcome) {
        *outcome = {};
        for (int k = 0; k < t.exampleCount; ++k) {
            const std::string_view own = ValueTextOf(t, k, t.decisionIndex);
            const std::string& given = out[static_cast<size_t>(k)].decision;
            const bool ownIsConcept = !own.empty();
            const bool givenIsConcept = !given.empty() && t.valueLists[static_cast<size_t>(t.decisionIndex)].find(given) > 0;
            if (ownIsConcept && given == own)
                ++outcome->correct;
            else if (ownIsConcept)
                ++outcome->notClassified;
            if (givenIsConcept && given != own)
                ++outcome->incorrect;
            if (given != own && (ownIsConcept || givenIsConcept))
                ++outcome->missed;
        }
    }
    return out;
}

}  // namespace veltrane::plain
