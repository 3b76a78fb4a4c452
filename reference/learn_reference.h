// A straightforward reference of both learners: every count is made example
// by example with Covers, every step follows the procedure literally, and
// nothing is cached. The tests compare the fast learners with it; the
// benchmarks time it beside them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "veltrane/algorithms/simplify.h"
#include "veltrane/model/coded.h"
#include "veltrane/model/table.h"
#include "veltrane/model/table_options.h"

namespace veltrane::reference {

using Complex = std::vector<int>;

// Parallel vectors: rows[i] holds a rule's code per column with its decision in the decision
// column, and strengths[i] and spreads[i] hold its counts. endless is set when LearnAq meets a
// repeated search state and stops early.
struct Rules {
    std::vector<Complex> rows;
    std::vector<int> strengths;
    std::vector<int> spreads;
    bool endless = false;
};

inline bool CoversRow(const dTable& t, const Complex& c, int k)
{
    // Only a Covers result of exactly 1 counts as covering.
    return Covers(c.data(), t.row(k), t.attributeCount, t.decisionIndex) == 1;
}

/// Dropping conditions example by example, without the coverage engine: a
/// condition goes when no example outside the rule's coverage becomes
/// covered without it, looked at once each from the lowest column up.
inline int DropConditionsByExamples(int* rule, const dTable& t)
{
    int n = ConditionCount(rule, t.attributeCount, t.decisionIndex);
    // With one condition or none, the rule is left as it is.
    if (n <= 1)
        return n;
    // Dropping a condition can only widen coverage, so a drop that adds no example outside base
    // leaves coverage equal to base; base therefore stays the right comparison for every later
    // column.
    std::vector<char> base(static_cast<size_t>(t.exampleCount));
    for (int k = 0; k < t.exampleCount; ++k)
        base[static_cast<size_t>(k)] = static_cast<char>(Covers(rule, t.row(k), t.attributeCount, t.decisionIndex));
    for (int c = 0; c < t.attributeCount; ++c) {
        if (c == t.decisionIndex || rule[c] == 0)
            continue;
        const int saved = rule[c];
        rule[c] = 0;
        bool same = true;
        for (int k = 0; k < t.exampleCount && same; ++k)
            same = base[static_cast<size_t>(k)] || !Covers(rule, t.row(k), t.attributeCount, t.decisionIndex);
        if (same)
            --n;
        else
            rule[c] = saved;
    }
    return n;
}

/// Appends each learned (conditions, decision) pair to out as a rule with
/// its strength (covered examples of its decision) and spread (covered
/// examples).
inline void AppendWithCounts(Rules& out, const dTable& t, const std::vector<std::pair<Complex, int>>& learned)
{
    for (const auto& [complex, decision] : learned) {
        Complex rule = complex;
        rule[static_cast<size_t>(t.decisionIndex)] = decision;
        int strength = 0, spread = 0;
        for (int k = 0; k < t.exampleCount; ++k)
            if (CoversRow(t, rule, k)) {
                ++spread;
                // A decision of 0 never earns strength, though its covered examples still count
                // toward spread.
                strength += decision > 0 && t.code(k, t.decisionIndex) == decision;
            }
        out.rows.push_back(rule);
        out.strengths.push_back(strength);
        out.spreads.push_back(spread);
    }
}

// Counts the decisions of covered examples, restricted to those marked in only when it is given.
// The first decision to reach a new largest count wins, so ties go to whichever got there first.
// Example: decisions 2, 1, 1, 2 in order give 1. With nothing covered the result is 0.
inline int Majority(const dTable& t, const Complex& c, const std::vector<char>* only = nullptr)
{
    std::vector<int> counts(static_cast<size_t>(t.decisionValueCount) + 1, 0);
    int result = 0, largest = 0;
    for (int k = 0; k < t.exampleCount; ++k) {
        if (only && !(*only)[static_cast<size_t>(k)])
            continue;
        if (!CoversRow(t, c, k))
            continue;
        int j = t.code(k, t.decisionIndex);
        if (++counts[static_cast<size_t>(j)] > largest) {
            largest = counts[static_cast<size_t>(j)];
            result = j;
        }
    }
    return result;
}

inline void Store(Rules& out, Complex c, int decision, const dTable& t, const TableOptions& o)
{
    // A decision of 0 asks for the majority among the examples the conditions cover.
    if (decision == 0)
        decision = Majority(t, c);
    c[static_cast<size_t>(t.decisionIndex)] = decision;
    int strength = 0, spread = 0;
    for (int k = 0; k < t.exampleCount; ++k) {
        if (!CoversRow(t, c, k))
            continue;
        ++spread;
        if (t.code(k, t.decisionIndex) == decision)
            ++strength;
    }
    // Strength and spread were counted with the conditions as learned, so dropping afterwards
    // changes the stored conditions but not these counts.
    if (o.dropAfterGeneration)
        DropConditionsByExamples(c.data(), t);
    out.rows.push_back(c);
    out.strengths.push_back(strength);
    out.spreads.push_back(spread);
}

inline Rules LearnAq(const dTable& t, const TableOptions& o)
{
    Rules out;
    const int A = t.attributeCount, D = t.decisionIndex, N = t.exampleCount;
    const int maxStar = std::max(1, o.maxStar);
    // largest[a] is the highest code in column a; negated selectors are formed only where it
    // exceeds 2.
    std::vector<int> largest(static_cast<size_t>(A), 0);
    for (int k = 0; k < N; ++k)
        for (int a = 0; a < A; ++a)
            largest[static_cast<size_t>(a)] = std::max(largest[static_cast<size_t>(a)], t.code(k, a));
    // Each decision code is learned in turn as a concept: its examples are positive and all others
    // negative, and covered marks positives already handled by a stored rule of this concept.
    for (int concept_ = 1; concept_ <= t.decisionValueCount; ++concept_) {
        std::vector<char> positive(static_cast<size_t>(N)), covered(static_cast<size_t>(N), 0);
        // firstNeg is the first negative example; without one, the seed's own values, less the
        // decision, become the rule.
        int firstNeg = -1;
        for (int k = 0; k < N; ++k) {
            positive[static_cast<size_t>(k)] = t.code(k, D) == concept_;
            if (!positive[static_cast<size_t>(k)] && firstNeg < 0)
                firstNeg = k;
        }
        while (true) {
            // The seed is the lowest-numbered positive not yet covered; the concept is done when
            // none is left.
            int seed = -1;
            for (int k = 0; k < N && seed < 0; ++k)
                if (positive[static_cast<size_t>(k)] && !covered[static_cast<size_t>(k)])
                    seed = k;
            if (seed < 0)
                break;
            const int* s = t.row(seed);
            Complex learned(static_cast<size_t>(A), 0);
            if (firstNeg < 0) {
                for (int a = 0; a < A; ++a)
                    learned[static_cast<size_t>(a)] = a == D ? 0 : s[a];
            } else {
                // dv gives, for negative example e, one selector per column where the seed and e
                // differ. The selector is e's value negated when negation is allowed, permitted
                // and the column has codes above 2, and the seed's value otherwise. Example: seed
                // 1 against e 3 in such a column gives -3.
                auto dv = [&](int e, bool permitted) {
                    Complex d(static_cast<size_t>(A), 0);
                    for (int a = 0; a < A; ++a) {
                        if (a == D || s[a] == t.code(e, a))
                            continue;
                        d[static_cast<size_t>(a)] = o.allowNegation && permitted && largest[static_cast<size_t>(a)] > 2
                                                        ? -t.code(e, a)
                                                        : s[a];
                    }
                    return d;
                };
                Complex d = dv(firstNeg, true);
                // The first star holds one single-selector complex per selector of the first
                // negative's dv.
                std::vector<Complex> star;
                for (int a = 0; a < A; ++a)
                    if (d[static_cast<size_t>(a)] != 0) {
                        Complex c(static_cast<size_t>(A), 0);
                        c[static_cast<size_t>(a)] = d[static_cast<size_t>(a)];
                        star.push_back(c);
                    }
                int cursor = firstNeg;
                std::set<int> met;
                bool stop = false;
                // For each star member in turn, scans forward from cursor to the last example,
                // wrapping to the top only when cursor already stands at the end, and returns the
                // first negative that member covers. cursor persists between calls. Returns -1
                // when no member finds one.
                auto findCoveredNegative = [&]() {
                    for (const Complex& c : star) {
                        if (cursor == N - 1)
                            cursor = -1;
                        while (cursor < N - 1) {
                            ++cursor;
                            if (!positive[static_cast<size_t>(cursor)] && CoversRow(t, c, cursor))
                                return cursor;
                        }
                    }
                    return -1;
                };
                // Each round's star, cursor, count of negatives met and stop flag are recorded.
                // Meeting an identical state again is taken as a loop, so the learner sets endless
                // and returns only the rules stored so far.
                std::vector<std::tuple<std::vector<Complex>, int, int, bool>> states;
                int neg = findCoveredNegative();
                while (neg >= 0) {
                    auto state = std::make_tuple(star, cursor, static_cast<int>(met.size()), stop);
                    if (std::find(states.begin(), states.end(), state) != states.end()) {
                        out.endless = true;
                        return out;
                    }
                    states.push_back(state);
                    // A negative met before yields only the seed's values on this visit, never
                    // negated selectors.
                    const bool wasMet = met.count(neg) > 0;
                    met.insert(neg);
                    d = dv(neg, !wasMet);
                    // Candidates are the current star plus, for each new selector, every member
                    // with that column set to it where it differs. Where both the member's
                    // selector and the new one are negated, the seed's own value goes in instead.
                    std::vector<Complex> cands = star;
                    for (int a = 0; a < A; ++a) {
                        if (a == D || d[static_cast<size_t>(a)] == 0)
                            continue;
                        for (const Complex& c : star) {
                            if (c[static_cast<size_t>(a)] == d[static_cast<size_t>(a)])
                                continue;
                            Complex x = c;
                            x[static_cast<size_t>(a)] = c[static_cast<size_t>(a)] < 0 && d[static_cast<size_t>(a)] < 0
                                                            ? s[a]
                                                            : d[static_cast<size_t>(a)];
                            cands.push_back(x);
                        }
                    }
                    // ps counts the not-yet-covered positives, and ng the negatives, that each
                    // candidate covers.
                    std::vector<int> ps(cands.size(), 0), ng(cands.size(), 0);
                    for (size_t i = 0; i < cands.size(); ++i)
                        for (int k = 0; k < N; ++k) {
                            if (!CoversRow(t, cands[i], k))
                                continue;
                            if (!positive[static_cast<size_t>(k)])
                                ++ng[i];
                            else if (!covered[static_cast<size_t>(k)])
                                ++ps[i];
                        }
                    const size_t places = std::min(static_cast<size_t>(maxStar), cands.size());
                    std::vector<char> chosen(cands.size(), 0);
                    std::vector<Complex> next;
                    // Each place takes, among unchosen candidates with no negatives and at least
                    // one new positive, the one with most positives, ties going to the later.
                    // Failing any, it ranks no negatives above some, then more positives, then a
                    // higher positive-to-negative ratio, ties again going to the later.
                    for (size_t place = 0; place < places; ++place) {
                        int best = -1;
                        for (size_t i = 0; i < cands.size(); ++i)
                            if (!chosen[i] && ng[i] == 0 && ps[i] >= 1 && (best < 0 || ps[i] >= ps[static_cast<size_t>(best)]))
                                best = static_cast<int>(i);
                        if (best < 0) {
                            for (size_t i = 0; i < cands.size(); ++i) {
                                if (chosen[i])
                                    continue;
                                if (best < 0) {
                                    best = static_cast<int>(i);
                                    continue;
                                }
                                const size_t b = static_cast<size_t>(best);
                                if ((ng[i] == 0 && ng[b] != 0) || (ng[i] == 0 && ng[b] == 0 && ps[i] >= ps[b]) ||
                                    (ng[i] != 0 && ng[b] != 0 &&
                                     static_cast<double>(ps[i]) / ng[i] >= static_cast<double>(ps[b]) / ng[b]))
                                    best = static_cast<int>(i);
                            }
                        }
                        // A chosen candidate with no negatives sets stop, which then stays set;
                        // the star is cut to its first member after the drops.
                        if (ng[static_cast<size_t>(best)] == 0)
                            stop = true;
                        chosen[static_cast<size_t>(best)] = 1;
                        next.push_back(cands[static_cast<size_t>(best)]);
                    }
                    star = next;
                    // Each member is simplified against all examples, positive and negative.
                    if (o.dropDuringGeneration)
                        for (Complex& c : star)
                            DropConditionsByExamples(c.data(), t);
                    if (stop)
                        star.resize(1);
                    neg = findCoveredNegative();
                }
                // The first star member becomes the rule; an empty star leaves learned with no
                // conditions.
                if (!star.empty())
                    learned = star[0];
            }
            for (int k = 0; k < N; ++k)
                if (positive[static_cast<size_t>(k)] && !covered[static_cast<size_t>(k)] && CoversRow(t, learned, k))
                    covered[static_cast<size_t>(k)] = 1;
            // The seed is marked even when the rule does not cover it, so every round removes at
            // least one positive.
            covered[static_cast<size_t>(seed)] = 1;
            Store(out, learned, concept_, t, o);
        }
    }
    return out;
}

inline double EntropyOf(const dTable& t, const Complex& c, const std::vector<char>& active)
{
    std::vector<int> nj(static_cast<size_t>(t.decisionValueCount) + 1, 0);
    int n = 0;
    for (int k = 0; k < t.exampleCount; ++k)
        if (active[static_cast<size_t>(k)] && CoversRow(t, c, k)) {
            ++n;
            ++nj[static_cast<size_t>(t.code(k, t.decisionIndex))];
        }
    if (n == 0)
        return 0;
    double sum = 0;
    for (int j = 1; j <= t.decisionValueCount; ++j)
        if (nj[static_cast<size_t>(j)] > 0) {
            double p = static_cast<double>(nj[static_cast<size_t>(j)]) / n;
            sum = sum + (p * std::log10(p)) * 3.32193;
        }
    return -sum;
}

// Twice the sum of p·log10(p/q), where p is a decision's share of all examples c covers and q is
// its share of the whole table; unlike EntropyOf, it ignores active. Example: 4 covered examples,
// all of a decision that holds half the table, give 2·log10 2 ≈ 0.602.
inline double SignificanceOf(const dTable& t, const Complex& c, const std::vector<int>& classCounts)
{
    std::vector<int> nj(static_cast<size_t>(t.decisionValueCount) + 1, 0);
    int n = 0;
    for (int k = 0; k < t.exampleCount; ++k)
        if (CoversRow(t, c, k)) {
            ++n;
            ++nj[static_cast<size_t>(t.code(k, t.decisionIndex))];
        }
    if (n == 0 || t.exampleCount == 0)
        return 0;
    double sum = 0;
    for (int j = 1; j <= t.decisionValueCount; ++j)
        if (nj[static_cast<size_t>(j)] > 0) {
            double p = static_cast<double>(nj[static_cast<size_t>(j)]) / n;
            double q = static_cast<double>(classCounts[static_cast<size_t>(j)]) / t.exampleCount;
            sum = sum + p * std::log10(p / q);
        }
    return 2 * sum;
}

inline Rules LearnCn2(const dTable& t, const TableOptions& o, std::int64_t cap = -1)
{
    Rules out;
    const int A = t.attributeCount, D = t.decisionIndex, N = t.exampleCount;
    const int maxStar = std::max(1, o.maxStar);
    // cap bounds the candidates of one pass; the default 3·A·N² is computed in 64 bits, and A=5
    // with N=100 gives 150000.
    if (cap < 0)
        cap = std::int64_t(3) * A * std::int64_t(N) * N;
    std::vector<char> active(static_cast<size_t>(N), 1);
    std::vector<int> classCounts(static_cast<size_t>(t.decisionValueCount) + 1, 0);
    for (int k = 0; k < N; ++k)
        ++classCounts[static_cast<size_t>(t.code(k, D))];
    const Complex empty(static_cast<size_t>(A), 0);
    // The default rule's decision is the majority over all examples, fixed before any rule is
    // learned.
    const int defaultDecision = Majority(t, empty);
    // Two complexes are the same when they agree on every column except the decision; equalsStored
    // asks this of each stored rule.
    auto same = [&](const Complex& x, const Complex& y) {
        for (int a = 0; a < A; ++a)
            if (a != D && x[static_cast<size_t>(a)] != y[static_cast<size_t>(a)])
                return false;
        return true;
    };
    auto equalsStored = [&](const Complex& c) {
        for (const Complex& r : out.rows)
            if (same(c, r))
                return true;
        return false;
    };
    bool found = true;
    // A new rule is sought while the last search found one with conditions, there are fewer rules
    // than examples, and some example is still active.
    while (found && static_cast<int>(out.rows.size()) < N &&
           std::find(active.begin(), active.end(), 1) != active.end()) {
        Complex best = empty;
        double bestE = 0, bestS = 0;
        std::vector<Complex> beam{empty};
        std::vector<Complex> accepted;
        for (int pass = 0;; ++pass) {
            std::vector<Complex> cands;
            std::set<Complex> inList;
            for (const Complex& c : beam) {
                if (equalsStored(c))
                    continue;
                for (int a = 0; a < A; ++a) {
                    if (a == D || c[static_cast<size_t>(a)] != 0)
                        continue;
                    // Values come from the active examples only, in order of first appearance.
                    std::vector<int> values;
                    for (int k = 0; k < N; ++k)
                        if (active[static_cast<size_t>(k)] &&
                            std::find(values.begin(), values.end(), t.code(k, a)) == values.end())
                            values.push_back(t.code(k, a));
                    for (int v : values) {
                        Complex x = c;
                        x[static_cast<size_t>(a)] = v;
                        // Candidates equal to a stored rule or already listed are skipped, and
                        // none are added beyond cap.
                        if (equalsStored(x) || inList.count(x) || static_cast<std::int64_t>(cands.size()) >= cap)
                            continue;
                        cands.push_back(x);
                        inList.insert(x);
                    }
                }
            }
            if (cands.empty())
                break;
            std::vector<double> E(cands.size()), S(cands.size());
            for (size_t i = 0; i < cands.size(); ++i) {
                E[i] = EntropyOf(t, cands[i], active);
                S[i] = SignificanceOf(t, cands[i], classCounts);
            }
            const size_t places = std::min(static_cast<size_t>(maxStar), cands.size());
            std::vector<char> chosen(cands.size(), 0);
            std::vector<Complex> next;
            // Each place scans the unchosen candidates in order, moving the pick to any with
            // entropy no higher and significance no lower than the current pick; when neither of
            // two candidates dominates, the result depends on candidate order.
            for (size_t place = 0; place < places; ++place) {
                int cur = -1;
                for (size_t i = 0; i < cands.size(); ++i) {
                    if (chosen[i])
                        continue;
                    if (cur < 0 || (E[i] <= E[static_cast<size_t>(cur)] && S[i] >= S[static_cast<size_t>(cur)]))
                        cur = static_cast<int>(i);
                }
                chosen[static_cast<size_t>(cur)] = 1;
                next.push_back(cands[static_cast<size_t>(cur)]);
            }
            beam = next;
            // pick is the first beam member not yet accepted, not a stored rule, and covering some
            // active example; before any rule is stored it is simply the first member.
            int pick = -1;
            for (size_t i = 0; i < beam.size() && pick < 0; ++i) {
                if (out.rows.empty()) {
                    pick = 0;
                    break;
                }
                bool coversActive = false;
                for (int k = 0; k < N && !coversActive; ++k)
                    coversActive = active[static_cast<size_t>(k)] && CoversRow(t, beam[i], k);
                if (std::find(accepted.begin(), accepted.end(), beam[i]) == accepted.end() && !equalsStored(beam[i]) &&
                    coversActive)
                    pick = static_cast<int>(i);
            }
            if (pick < 0)
                break;
            const Complex& p = beam[static_cast<size_t>(pick)];
            const double e = EntropyOf(t, p, active), s = SignificanceOf(t, p, classCounts);
            // The first pass's pick becomes best unconditionally. A later pick replaces it only
            // with entropy no higher, significance at least the threshold and above best's; it
            // then goes into accepted so it is not picked again.
            if (pass == 0) {
                best = p;
                bestE = e;
                bestS = s;
            } else if (e <= bestE && s >= o.significanceThreshold && s > bestS) {
                best = p;
                bestE = e;
                bestS = s;
                accepted.push_back(p);
            }
            if (beam.empty())
                break;
        }
        found = ConditionCount(best.data(), A, D) >= 1;
        if (found) {
            // Every covered example leaves the active set, whatever its decision.
            for (int k = 0; k < N; ++k)
                if (CoversRow(t, best, k))
                    active[static_cast<size_t>(k)] = 0;
            Store(out, best, 0, t, o);
        }
    }
    // The default rule, with no conditions, comes last even when no rule was learned.
    Store(out, empty, defaultDecision, t, o);
    return out;
}

/// The reference's rules in a RuleList, for comparisons and for writing.
inline RuleList ToRuleList(const Rules& r, int columns)
{
    RuleList list(columns);
    for (size_t i = 0; i < r.rows.size(); ++i)
        list.push_back(r.rows[i].data(), r.strengths[i], r.spreads[i], 0);
    return list;
}

}  // namespace veltrane::reference
