// A straightforward reference of the RIPPER-style learner: example sets are
// plain flags, every count is made example by example, and the steps (grow,
// prune, the description-length stop, deletion, the optimization passes)
// are written out as the learner states them, drawing the same random splits
// from the same seed. The tests compare the fast learner with it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "reference/learn_reference.h"
#include "veltrane/algorithms/ripper.h"
#include "veltrane/algorithms/rule_learners.h"

namespace veltrane::reference {

namespace ripper {

using Flags = std::vector<char>;
using Conditions = std::vector<std::pair<int, int>>;

// Holds the learner's state for one table. Each call to LearnClass resets pos, neg, data and
// rules, but the random generator keeps going from class to class, so the splits depend on the
// order in which classes are learned.
struct Run {
    const dTable& t;
    int passes = 2;
    bool negation = false;
    SampleGenerator random;
    // The total count of values over all non-decision attributes, and at least 1.
    // RuleDescriptionBits uses it when it prices a rule's conditions.
    int possible = 1;
    // These are per-example flags for the class being learned: pos holds its positives, neg the
    // negatives it must exclude, and data their union. Cover and error counts in TotalBits are
    // made over data only.
    Flags pos, neg, data;
    std::vector<Conditions> rules;

    Run(const dTable& table, const TableOptions& o)
        : t(table), passes(o.learners.ripperPasses), negation(o.learners.negated),
          random(static_cast<std::uint64_t>(o.learners.ripperSeed))
    {
        // Only the non-decision attributes are summed, because conditions never test the decision
        // column.
        int n = 0;
        for (int a = 0; a < t.attributeCount; ++a)
            if (a != t.decisionIndex)
                n += Values(a);
        possible = std::max(n, 1);
    }

    int Values(int a) const
    {
        // The value count is the larger of the listed values and the highest code found in the
        // column. This means a code beyond the list still gets candidate conditions in Grow.
        int values = a < static_cast<int>(t.valueLists.size()) ? t.valueLists[static_cast<size_t>(a)].size() : 0;
        for (int k = 0; k < t.exampleCount; ++k)
            values = std::max(values, t.code(k, a));
        return values;
    }

    bool Holds(int k, int a, int v) const
    {
        const int code = t.code(k, a);
        // A positive v tests equality. A negative v is the negated condition "not value -v", and
        // it only holds for codes above 0, so a code of 0 or below never meets it. For example,
        // with v = -2, code 3 holds, while code 2 and code 0 do not.
        return v > 0 ? code == v : code > 0 && code != -v;
    }

    bool CoversK(const Conditions& rule, int k) const
    {
        for (const auto& [a, v] : rule)
            if (!Holds(k, a, v))
                return false;
        return true;
    }

    Flags CoverOf(const Conditions& rule, const Flags& base) const
    {
        Flags out(base.size(), 0);
        // Examples outside base stay 0, so the result is always a subset of base.
        for (int k = 0; k < t.exampleCount; ++k)
            out[static_cast<size_t>(k)] = base[static_cast<size_t>(k)] && CoversK(rule, k);
        return out;
    }

    static int Count(const Flags& a) { return static_cast<int>(std::count(a.begin(), a.end(), 1)); }
    static int CountAnd(const Flags& a, const Flags& b)
    {
        int n = 0;
        for (size_t i = 0; i < a.size(); ++i)
            n += a[i] && b[i];
        return n;
    }
    static Flags Or(Flags a, const Flags& b)
    {
        for (size_t i = 0; i < a.size(); ++i)
            a[i] = a[i] || b[i];
        return a;
    }
    static Flags Minus(Flags a, const Flags& b)
    {
        for (size_t i = 0; i < a.size(); ++i)
            a[i] = a[i] && !b[i];
        return a;
    }

    // Two thirds (rounded up) of each set, shuffled, to grow on; the rest to prune on.
    void Divide(const Flags& from, Flags& grow, Flags& prune)
    {
        std::vector<int> list;
        for (int k = 0; k < t.exampleCount; ++k)
            if (from[static_cast<size_t>(k)])
                list.push_back(k);
        // This is a Fisher-Yates shuffle from the last position down. The number and order of
        // random.Below draws is what makes the split repeatable from the seed.
        for (int i = static_cast<int>(list.size()) - 1; i > 0; --i)
            std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(random.Below(i + 1))]);
        // This rounds up to two thirds. Five examples give (10+2)/3 = 4 to grow and 1 to prune.
        // One example goes wholly to grow, which leaves the prune set empty.
        const size_t growCount = (2 * list.size() + 2) / 3;
        grow.assign(from.size(), 0);
        prune.assign(from.size(), 0);
        for (size_t i = 0; i < list.size(); ++i)
            (i < growCount ? grow : prune)[static_cast<size_t>(list[i])] = 1;
    }

    struct Split {
        Flags growPos, growNeg, prunePos, pruneNeg;
    };
    Split MakeSplit(const Flags& p, const Flags& n)
    {
        Split s;
        // Positives are divided before negatives. Swapping these calls would change which draws
        // each set gets.
        Divide(p, s.growPos, s.prunePos);
        Divide(n, s.growNeg, s.pruneNeg);
        return s;
    }

    // This greedily adds one condition at a time to the rule passed in. It stops once the rule
    // covers no grow negatives or no grow positives, or once no candidate has a gain above zero.
    Conditions Grow(Conditions rule, const Flags& growPos, const Flags& growNeg) const
    {
        while (true) {
            const Flags cover = CoverOf(rule, Or(growPos, growNeg));
            const int p0 = CountAnd(cover, growPos), n0 = CountAnd(cover, growNeg);
            // When the rule already covers no positives, no condition can help, so that case stops
            // the loop as well.
            if (p0 == 0 || n0 == 0)
                break;
            double bestGain = 0;
            int bestColumn = -1, bestValue = 0;
            for (int a = 0; a < t.attributeCount; ++a) {
                // An attribute already tested by the rule, or the decision column, is not offered
                // again. So a rule holds at most one condition per attribute.
                bool used = a == t.decisionIndex;
                for (const auto& c : rule)
                    used = used || c.first == a;
                if (used)
                    continue;
                const int values = Values(a);
                // Negated conditions are tried only for attributes with more than two values. For
                // two values, "not 1" would be the same test as "is 2".
                const bool negated = negation && values > 2;
                for (int v = 1; v <= values; ++v)
                    for (int sign = 1; sign >= (negated ? -1 : 1); sign -= 2) {
                        int p1 = 0, n1 = 0;
                        for (int k = 0; k < t.exampleCount; ++k)
                            if (cover[static_cast<size_t>(k)] && Holds(k, a, sign * v))
                                ++(growPos[static_cast<size_t>(k)] ? p1 : n1);
                        if (p1 == 0)
                            continue;
                        const double gain = FoilGain(p0, n0, p1, n1);
                        // A candidate must beat the best so far by more than 1e-9. On a tie, the
                        // earlier attribute, the lower value, and the plain condition before its
                        // negation are kept.
                        if (gain > bestGain + 1e-9) {
                            bestGain = gain;
                            bestColumn = a;
                            bestValue = sign * v;
                        }
                    }
            }
            if (bestColumn < 0)
                break;
            rule.emplace_back(bestColumn, bestValue);
        }
        return rule;
    }

    // The prefix (one condition at least) of the best score, the shortest among equals.
    template <typename Score>
    Conditions PruneBy(const Conditions& rule, const Flags& base, Score score) const
    {
        // A rule of one condition or none is returned unchanged. A prefix always keeps at least
        // one condition.
        if (rule.size() <= 1)
            return rule;
        size_t bestLength = 0;
        double bestScore = 0;
        for (size_t i = 0; i < rule.size(); ++i) {
            const Conditions prefix(rule.begin(), rule.begin() + static_cast<std::ptrdiff_t>(i + 1));
            const double s = score(CoverOf(prefix, base));
            // The first prefix is always taken, and later ones only replace it with a strictly
            // higher score. This is what keeps the shortest prefix among equal scores.
            if (i == 0 || s > bestScore) {
                bestScore = s;
                bestLength = i + 1;
            }
        }
        return Conditions(rule.begin(), rule.begin() + static_cast<std::ptrdiff_t>(bestLength));
    }

    // This is the description length of a rule set: the sum of each rule's bits plus
    // ExceptionBits. ExceptionBits receives the covered count, the negatives covered, the
    // uncovered count and the positives left uncovered, all counted over data.
    double TotalBits(const std::vector<Conditions>& set) const
    {
        Flags covered(data.size(), 0);
        double bits = 0;
        for (const Conditions& r : set) {
            covered = Or(covered, CoverOf(r, data));
            bits += RuleDescriptionBits(static_cast<int>(r.size()), possible);
        }
        const int c = Count(covered);
        const int fp = CountAnd(covered, neg);
        const int fn = Count(pos) - CountAnd(covered, pos);
        return bits + ExceptionBits(c, fp, Count(data) - c, fn);
    }

    // This adds rules for the positives the current rules leave uncovered. best is kept as the
    // lowest total seen and is updated for the caller.
    void Irep(double& best)
    {
        Flags p = pos, n = neg;
        for (const Conditions& r : rules) {
            p = Minus(p, CoverOf(r, data));
            n = Minus(n, CoverOf(r, data));
        }
        // Each new rule is grown on a fresh two-thirds split of the examples still uncovered.
        while (Count(p) > 0) {
            const Split s = MakeSplit(p, n);
            Conditions rule = Grow({}, s.growPos, s.growNeg);
            if (rule.empty())
                break;
            const Flags pruneBase = Or(s.prunePos, s.pruneNeg);
            if (Count(pruneBase) > 0)
                rule = PruneBy(rule, pruneBase, [&](const Flags& cover) {
                    const int pp = CountAnd(cover, s.prunePos), nn = CountAnd(cover, s.pruneNeg);
                    // The prune score is (p+1)/(p+n+2) on the prune set. For example, 3 positives
                    // and 1 negative score 4/6 ≈ 0.667, while 3 and 0 score 0.8.
                    return (pp + 1.0) / (pp + nn + 2.0);
                });
            const Flags cover = CoverOf(rule, data);
            // A rule that covers no remaining positive would loop forever, so it ends the phase.
            if (CountAnd(cover, p) == 0)
                break;
            rules.push_back(rule);
            const double bits = TotalBits(rules);
            // A rule that pushes the total more than 64 bits past the best so far is taken back
            // and ends the phase.
            if (bits > best + 64.0) {
                rules.pop_back();
                break;
            }
            best = std::min(best, bits);
            p = Minus(p, cover);
            n = Minus(n, cover);
        }
    }

    void Compress()
    {
        // This walks from the last rule to the first, so erasing rule i leaves the indices of the
        // rules still to visit unchanged. A rule is dropped only if that strictly lowers the total
        // bits.
        for (int i = static_cast<int>(rules.size()) - 1; i >= 0; --i) {
            std::vector<Conditions> without = rules;
            without.erase(without.begin() + i);
            if (TotalBits(without) < TotalBits(rules))
                rules = std::move(without);
        }
    }

    void Optimize()
    {
        for (size_t i = 0; i < rules.size(); ++i) {
            // others is the union of what every other rule covers. Examples in it are taken out of
            // the grow sets, so the new rule is grown for what only rule i must cover.
            Flags others(data.size(), 0);
            for (size_t j = 0; j < rules.size(); ++j)
                if (j != i)
                    others = Or(others, CoverOf(rules[j], data));
            // Each rule gets a new split of all of pos and neg, which draws from the generator
            // once per rule.
            Split s = MakeSplit(pos, neg);
            s.growPos = Minus(s.growPos, others);
            s.growNeg = Minus(s.growNeg, others);
            double bestBits = TotalBits(rules);
            Conditions bestRule = rules[i];
            for (int variant = 0; variant < 2; ++variant) {
                // Variant 0 grows a replacement from an empty rule. Variant 1 extends the existing
                // rule, which is never empty, so it can only add conditions before pruning.
                Conditions rule = Grow(variant == 0 ? Conditions{} : rules[i], s.growPos, s.growNeg);
                if (rule.empty())
                    continue;
                const Flags pruneBase = Or(s.prunePos, s.pruneNeg);
                if (Count(pruneBase) > 0)
                    rule = PruneBy(rule, pruneBase, [&](const Flags& cover) {
                        const Flags joined = Or(cover, others);
                        const int fp = CountAnd(joined, s.pruneNeg);
                        const int fn = Count(s.prunePos) - CountAnd(joined, s.prunePos);
                        // This scores the whole set, with rule i replaced, by its negative error
                        // count on the prune set. The score counts false positives plus the
                        // positives left uncovered.
                        return -static_cast<double>(fp + fn);
                    });
                std::vector<Conditions> swapped = rules;
                swapped[i] = rule;
                const double bits = TotalBits(swapped);
                // A candidate replaces rule i only if it strictly lowers the description length.
                // Otherwise the rule stays as it was.
                if (bits < bestBits) {
                    bestBits = bits;
                    bestRule = rule;
                }
            }
            rules[i] = bestRule;
        }
    }

    std::vector<Conditions> LearnClass(const Flags& p, const Flags& n)
    {
        pos = p;
        neg = n;
        data = Or(p, n);
        rules.clear();
        // The starting best is the length of the empty rule set, that is, the bits for leaving
        // every positive uncovered.
        double best = TotalBits(rules);
        Irep(best);
        Compress();
        for (int pass = 0; pass < passes; ++pass) {
            Optimize();
            // Optimize may change the total, so best is measured again before Irep covers whatever
            // the revised rules leave.
            best = TotalBits(rules);
            Irep(best);
            Compress();
        }
        return rules;
    }
};

}  // namespace ripper

/// The RIPPER-style learner's rules with strengths and spreads over the
/// whole table, as the fast learner states them.
inline Rules LearnRipper(const dTable& t, const TableOptions& options)
{
    Rules out;
    // An empty table gives no rules, not even a default.
    if (t.attributeCount <= 0 || t.exampleCount <= 0)
        return out;
    ripper::Run run(t, options);
    int classCodes = 0;
    for (int k = 0; k < t.exampleCount; ++k)
        classCodes = std::max(classCodes, t.code(k, t.decisionIndex));
    std::vector<int> count(static_cast<size_t>(classCodes) + 1, 0);
    ripper::Flags remaining(static_cast<size_t>(t.exampleCount), 0);
    for (int k = 0; k < t.exampleCount; ++k) {
        const int c = t.code(k, t.decisionIndex);
        // Examples whose decision code is 0 or below belong to no class. They are left out of both
        // the counts and the positives and negatives.
        if (c > 0) {
            remaining[static_cast<size_t>(k)] = 1;
            ++count[static_cast<size_t>(c)];
        }
    }
    std::vector<int> order;
    for (int c = 1; c <= classCodes; ++c)
        if (count[static_cast<size_t>(c)] > 0)
            order.push_back(c);
    // Classes are learned from the fewest examples to the most, and the stable sort keeps code
    // order on ties. For example, counts 5, 2 and 2 for codes 1, 2 and 3 give the order 2, 3, 1.
    std::stable_sort(order.begin(), order.end(),
                     [&](int x, int y) { return count[static_cast<size_t>(x)] < count[static_cast<size_t>(y)]; });
    std::vector<std::pair<Complex, int>> learned;
    // Every class except the last gets rules. Its negatives are only the remaining examples of
    // classes later in the order.
    for (size_t i = 0; i + 1 < order.size(); ++i) {
        ripper::Flags p(remaining.size(), 0), n(remaining.size(), 0);
        for (int k = 0; k < t.exampleCount; ++k) {
            if (!remaining[static_cast<size_t>(k)])
                continue;
            const int c = t.code(k, t.decisionIndex);
            if (c == order[i])
                p[static_cast<size_t>(k)] = 1;
            else if (std::find(order.begin() + static_cast<std::ptrdiff_t>(i) + 1, order.end(), c) != order.end())
                n[static_cast<size_t>(k)] = 1;
        }
        for (const ripper::Conditions& rule : run.LearnClass(p, n)) {
            Complex complex(static_cast<size_t>(t.attributeCount), 0);
            for (const auto& [a, v] : rule)
                complex[static_cast<size_t>(a)] = v;
            learned.emplace_back(complex, order[i]);
            // Examples a rule covers are removed before later classes are learned, matching the
            // order in which the rules are applied.
            remaining = ripper::Run::Minus(remaining, run.CoverOf(rule, remaining));
        }
    }
    // The final rule tests nothing and predicts the most frequent class. It predicts code 0 when
    // no example has a class.
    learned.emplace_back(Complex(static_cast<size_t>(t.attributeCount), 0), order.empty() ? 0 : order.back());
    AppendWithCounts(out, t, learned);
    return out;
}

}  // namespace veltrane::reference
