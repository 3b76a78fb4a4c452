// The one place where the property tests call the fast core. Everything
// crosses this boundary in plain containers (a set of examples is one flag
// per example, a complex one int per column), so that when the core's types
// change only these functions follow.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "veltrane/algorithms/aq.h"
#include "veltrane/algorithms/checker.h"
#include "veltrane/algorithms/classify.h"
#include "veltrane/algorithms/cn2.h"
#include "veltrane/algorithms/consistency.h"
#include "veltrane/algorithms/coverage.h"
#include "veltrane/algorithms/simplify.h"
#include "reference/learn_reference.h"
#include "veltrane/model/coded.h"
#include "veltrane/model/ruleset.h"
#include "veltrane/model/table.h"

namespace veltrane::adapter {

using Members = std::vector<char>;  ///< one flag per example
using Complex = std::vector<int>;    ///< one entry per column, as in a coded rule

struct Counts {
    int n1 = 0;
    int n2 = 0;
    bool operator==(const Counts&) const = default;
};

/// What the engine's set type says about two sets a and b of one size.
struct SetFacts {
    int count = 0;
    int countAnd = 0;
    bool intersects = false;
    std::vector<int> members;       ///< of a, ascending
    std::vector<int> nextFrom;      ///< per start k in 0 .. size: the first member of a at or after k, -1 for none
    std::vector<int> nonEmptyWords; ///< of a
    Members andWith;                ///< a AND b
    Members andNot;                 ///< a AND NOT b
    bool operator==(const SetFacts&) const = default;
};

namespace detail {

inline ExampleSet ToSet(const Members& m)
{
    ExampleSet s(static_cast<int>(m.size()));
    for (size_t k = 0; k < m.size(); ++k)
        if (m[k])
            s.set(static_cast<int>(k));
    return s;
}

inline Members ToMembers(const ExampleSet& s)
{
    Members m(static_cast<size_t>(s.size()), 0);
    for (int k = 0; k < s.size(); ++k)
        m[static_cast<size_t>(k)] = s.test(k) ? 1 : 0;
    return m;
}

}  // namespace detail

/// The coverage engine of one table; the table must outlive it.
class Engine {
public:
    explicit Engine(const dTable& table) : table_(table), index_(table) {}

    Members Cover(const Complex& complex) const
    {
        ExampleSet out;
        index_.Cover(complex.data(), out);
        return detail::ToMembers(out);
    }

    /// The same cover found block by block as classification finds it, in
    /// blocks of blockRows examples (at most CoverageBlock::kExamples); empty
    /// when a block's answer whether it covers an example is wrong.
    Members BlockCover(const Complex& complex, int blockRows) const
    {
        const dTable& t = table_;
        Members m(static_cast<size_t>(index_.exampleCount()), 0);
        CoverageBlock block;
        std::vector<const int*> rows;
        CoverageBlock::Word words[CoverageBlock::kWords];
        for (int k0 = 0; k0 < index_.exampleCount(); k0 += blockRows) {
            rows.clear();
            for (int k = k0; k < std::min(index_.exampleCount(), k0 + blockRows); ++k)
                rows.push_back(t.row(k));
            block.Assign(rows.data(), static_cast<int>(rows.size()), t.attributeCount, t.decisionIndex);
            bool any = false;
            const bool said = block.Cover(complex.data(), words);
            for (size_t k = 0; k < rows.size(); ++k) {
                m[static_cast<size_t>(k0) + k] = (words[k / 64] >> (k % 64)) & 1;
                any = any || m[static_cast<size_t>(k0) + k];
            }
            if (said != any)
                return {};
        }
        return m;
    }

    /// The examples from first on that complex covers, as a set.
    Members CoveredFrom(const Complex& complex, int first) const
    {
        std::vector<int> listed;
        index_.AppendCovered(complex.data(), first, listed);
        Members m(static_cast<size_t>(index_.exampleCount()), 0);
        for (int k : listed)
            m[static_cast<size_t>(k)] = 1;
        // Out of order or repeated examples make the set come out empty.
        if (!std::is_sorted(listed.begin(), listed.end()) ||
            std::adjacent_find(listed.begin(), listed.end()) != listed.end())
            return {};
        return m;
    }

    Members Restrict(const Members& set, int column, int code) const
    {
        ExampleSet s = detail::ToSet(set);
        index_.Restrict(s, column, code);
        return detail::ToMembers(s);
    }

    /// The examples of base that satisfy (column, code), counted within m1 and
    /// within m2. listWords passes the list of base's non-empty words along,
    /// as the learners do for the coverage of a star complex.
    Counts CountWith(const Members& base, int column, int code, const Members& m1, const Members& m2,
                     bool listWords) const
    {
        const ExampleSet b = detail::ToSet(base), s1 = detail::ToSet(m1), s2 = detail::ToSet(m2);
        std::vector<int> words;
        b.nonEmptyWords(words);
        Counts c;
        index_.CountWith(b, column, code, s1, s2, c.n1, c.n2, listWords ? &words : nullptr);
        return c;
    }

    Counts CountBoth(const Members& base, const Members& m1, const Members& m2) const
    {
        Counts c;
        veltrane::CountBoth(detail::ToSet(base), detail::ToSet(m1), detail::ToSet(m2), c.n1, c.n2);
        return c;
    }

    Members DecisionSet(int code) const { return detail::ToMembers(index_.decisionSet(code)); }

    /// Dropping conditions on the engine's sets; withCover hands it the
    /// rule's coverage as the learners do.
    int DropConditions(Complex& rule, bool withCover) const
    {
        if (!withCover)
            return index_.DropConditions(rule.data());
        ExampleSet cover;
        index_.Cover(rule.data(), cover);
        return index_.DropConditions(rule.data(), &cover);
    }

private:
    const dTable& table_;
    CoverageIndex index_;
};

inline SetFacts FactsOf(const Members& a, const Members& b)
{
    const ExampleSet x = detail::ToSet(a), y = detail::ToSet(b);
    SetFacts f;
    f.count = x.count();
    f.countAnd = x.countAnd(y);
    f.intersects = x.intersects(y);
    x.appendTo(f.members);
    for (int k = 0; k <= x.size(); ++k)
        f.nextFrom.push_back(x.next(k));
    x.nonEmptyWords(f.nonEmptyWords);
    ExampleSet both = x, only = x;
    both.andWith(y);
    only.andNot(y);
    f.andWith = detail::ToMembers(both);
    f.andNot = detail::ToMembers(only);
    return f;
}

/// The bits per word of the engine's sets, which FactsOf's word list counts in.
constexpr int kWordBits = 64;

/// A learner's rules in the reference's form; endless is set when the learner
/// reported the endless specialisation loop.
inline reference::Rules FromRuleList(const RuleList& list, bool endless)
{
    reference::Rules r;
    for (int i = 0; i < list.size(); ++i) {
        r.rows.emplace_back(list.row(i), list.row(i) + list.columns());
        r.strengths.push_back(list.strengths[static_cast<size_t>(i)]);
        r.spreads.push_back(list.spreads[static_cast<size_t>(i)]);
    }
    r.endless = endless;
    return r;
}

inline reference::Rules LearnAq(const dTable& table, const TableOptions& options)
{
    RecordingSink sink;
    RuleList list = veltrane::LearnAq(Dataset::FromTable(table, Dataset::Facts::ofSource), options, sink);
    return FromRuleList(list, !sink.shown.empty());
}

inline reference::Rules LearnCn2(const dTable& table, const TableOptions& options)
{
    RecordingSink sink;
    RuleList list = veltrane::LearnCn2(Dataset::FromTable(table, Dataset::Facts::ofSource), options, sink);
    return FromRuleList(list, !sink.shown.empty());
}

/// The result of classifying one example.
struct Classified {
    std::string decision;                   ///< the text of the decision given, empty for none
    std::vector<std::pair<int, int>> cells; ///< (rule, +1 or -1) of the covering rules, in rule order
    float score = 0;                        ///< unordered: the winning total
    bool operator==(const Classified&) const = default;
};

/// The figures of the report.
struct Outcome {
    int correct = 0;
    int notClassified = 0;
    int incorrect = 0;
    int missed = 0;
    bool operator==(const Outcome&) const = default;
};

/// The Rule Accuracy Test's classification of every example of table by rules.
inline std::vector<Classified> Classify(const RuleSet& rules, const dTable& table, const CheckerOptions& options,
                                        Outcome* outcome = nullptr)
{
    FittedRules fitted;
    FitRules(rules, table, options.treatAsUnordered, fitted);
    Classification c;
    if (options.treatAsUnordered)
        ClassifyUnordered(rules, table, fitted, options.voteFormula, c);
    else
        ClassifyOrdered(rules, table, fitted, options.allowDefaultRule, c);
    std::vector<Classified> out(static_cast<size_t>(table.exampleCount));
    for (int k = 0; k < table.exampleCount; ++k) {
        Classified& e = out[static_cast<size_t>(k)];
        const int d = c.predicted[static_cast<size_t>(k)];
        if (d > 0)
            e.decision = fitted.decisionValues[d - 1];
        for (CoverageMatrix::Cell cell : c.coverage.covering(k))
            e.cells.emplace_back(CoverageMatrix::RuleOf(cell), CoverageMatrix::ValueOf(cell));
        if (c.unordered)
            e.score = c.exampleScore[static_cast<size_t>(k)];
    }
    if (outcome) {
        const OutcomeCounts counts = CountOutcomes(table, c.predicted);
        *outcome = {counts.correctTotal, counts.notClassifiedTotal, counts.incorrectTotal, counts.missedTotal};
    }
    return out;
}

/// Dropping conditions as the Drop Conditions command does it.
inline int DropConditions(Complex& rule, const dTable& table) { return veltrane::DropConditions(rule.data(), table); }

/// A coded rule with its statistics.
struct CodedRule {
    Complex rule;
    int strength = 0;
    int spread = 0;
    int conditions = 0;
    bool operator==(const CodedRule&) const = default;
};

inline std::vector<CodedRule> Absorb(const std::vector<CodedRule>& rules, const dTable& table, bool protectLast)
{
    RuleList list(table.attributeCount);
    for (const CodedRule& r : rules)
        list.push_back(r.rule.data(), r.strength, r.spread, r.conditions);
    RuleList kept = veltrane::Absorb(list, table.decisionIndex, protectLast);
    std::vector<CodedRule> out;
    for (int i = 0; i < kept.size(); ++i)
        out.push_back({Complex(kept.row(i), kept.row(i) + kept.columns()), kept.strengths[static_cast<size_t>(i)],
                       kept.spreads[static_cast<size_t>(i)], kept.conditionCounts[static_cast<size_t>(i)]});
    return out;
}

/// The consistency check: the conflicting pairs in report order, the marks
/// and the table's flag.
struct Conflicts {
    std::vector<std::pair<int, int>> pairs;
    std::vector<int> marks;
    bool inconsistent = false;
    bool operator==(const Conflicts&) const = default;
};

inline Conflicts CheckConsistency(dTable& table, std::string* conflictFreeText = nullptr)
{
    ConsistencyResult r = veltrane::CheckConsistency(table);
    if (conflictFreeText)
        *conflictFreeText = ConflictFreeText(table, r.conflicts);
    return {r.pairs, r.conflicts, table.inconsistent};
}

}  // namespace veltrane::adapter
