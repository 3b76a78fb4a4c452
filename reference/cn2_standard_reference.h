// A straightforward reference of the likelihood-ratio CN2 (both forms): every
// count is made example by example with Covers, nothing is cached, and the
// beam search is written out step by step. The tests compare the fast
// learner with it.
#pragma once

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "reference/learn_reference.h"
#include "veltrane/algorithms/rule_learners.h"

namespace veltrane::reference {

namespace cn2std {

// Holds one run's table and settings. LearnCn2Standard must set classCodes and classesPresent
// before any FindBest call, because Counts sizes its vectors by classCodes and every Laplace
// accuracy uses classesPresent.
struct Search {
    const dTable& t;
    int classCodes = 0;     // the largest decision code
    int classesPresent = 0; // decisions with at least one example
    int beamWidth = 1;
    double confidence = 0;
    bool negated = false;

    // A decision code below 1 maps to 0, the slot that Counts clears, so such examples never count
    // toward any decision.
    int ClassOf(int k) const { return std::max(t.code(k, t.decisionIndex), 0); }

    // The values a selector may name: as many as the column lists, or its
    // largest code where that is larger.
    int LargestCode(int a) const
    {
        int largest = a < static_cast<int>(t.valueLists.size()) ? t.valueLists[static_cast<size_t>(a)].size() : 0;
        for (int k = 0; k < t.exampleCount; ++k)
            largest = std::max(largest, t.code(k, a));
        return largest;
    }

    // Per decision, the examples of `in` that complex covers (the empty
    // complex covers all).
    std::vector<int> Counts(const Complex& complex, const std::vector<char>& in) const
    {
        std::vector<int> counts(static_cast<size_t>(classCodes) + 1, 0);
        for (int k = 0; k < t.exampleCount; ++k)
            if (in[static_cast<size_t>(k)] && CoversRow(t, complex, k))
                ++counts[static_cast<size_t>(ClassOf(k))];
        // Examples of decision 0 land in slot 0 and are cleared here, so every total covers known
        // decisions only.
        counts[0] = 0;
        return counts;
    }

    // Returns the lowest decision among those with the largest count, or 0 when all counts are 0;
    // the strict comparison keeps the earlier one on a tie. Example: counts {0,3,5,5} give 2.
    static int MajorityOf(const std::vector<int>& counts)
    {
        int best = 0;
        for (size_t c = 1; c < counts.size(); ++c)
            if (counts[c] > (best ? counts[static_cast<size_t>(best)] : 0))
                best = static_cast<int>(c);
        return best;
    }

    // The largest statistic that a part of the cell's examples keeping whole
    // classes reaches exceeds the threshold; more than four classes present
    // are taken as able to (the learner does not look further there).
    static bool Promising(const std::vector<int>& cell, const std::vector<double>& logRatio, double threshold)
    {
        std::vector<int> classes;
        double bound = 0;
        for (size_t c = 1; c < cell.size(); ++c)
            if (cell[c] > 0) {
                classes.push_back(static_cast<int>(c));
                // Each log(f/n) below is at most 0 and each logRatio is at least 0, so this sum
                // bounds the statistic of every subset of the cell's classes from above; at or
                // below the threshold no subset is tried. Example: in a pool split 4/4, a cell
                // holding 4 of one decision gives 2·4·ln 2 ≈ 5.55.
                bound += 2.0 * cell[c] * logRatio[c];
            }
        if (bound <= threshold)
            return false;
        if (classes.size() > 4)
            return true;
        const int m = static_cast<int>(classes.size());
        // Each nonzero mask picks a subset of the present classes, at most 15 of them with four
        // classes; n is the subset's size and 2·sum is its likelihood-ratio statistic as a cell of
        // its own.
        for (int mask = 1; mask < (1 << m); ++mask) {
            double n = 0;
            for (int i = 0; i < m; ++i)
                if (mask & (1 << i))
                    n += cell[static_cast<size_t>(classes[static_cast<size_t>(i)])];
            double sum = 0;
            for (int i = 0; i < m; ++i)
                if (mask & (1 << i)) {
                    const size_t c = static_cast<size_t>(classes[static_cast<size_t>(i)]);
                    const double f = cell[c];
                    sum += f * (std::log(f / n) + logRatio[c]);
                }
            if (2 * sum > threshold)
                return true;
        }
        return false;
    }

    // The best complex for the examples of pool (target 0: any decision);
    // empty when none is significant.
    Complex FindBest(const std::vector<char>& pool, int target) const
    {
        const int columns = t.attributeCount;
        const Complex empty(static_cast<size_t>(columns), 0);
        const std::vector<int> prior = Counts(empty, pool);
        int present = 0, poolSize = 0;
        for (size_t c = 1; c < prior.size(); ++c) {
            present += prior[c] > 0;
            poolSize += prior[c];
        }
        // One degree of freedom fewer than the decisions present in the pool, and never fewer than
        // one: three present give 2, one present gives 1.
        const double threshold = ChiSquareQuantile(confidence, std::max(present - 1, 1));
        std::vector<double> logRatio(prior.size(), 0.0);
        for (size_t c = 1; c < prior.size(); ++c)
            if (prior[c] > 0)
                logRatio[c] = std::log(static_cast<double>(poolSize) / prior[c]);
        // With a target, a rule must beat the Laplace accuracy of predicting the target for the
        // whole pool; without one, the floor of -1 admits any quality.
        const double floor =
            target > 0 ? LaplaceAccuracy(prior[static_cast<size_t>(target)], poolSize, classesPresent) : -1.0;

        struct Candidate {
            Complex complex;
            double quality;
        };
        // Each round extends every beam member by one selector on a column it leaves free. seen
        // keeps a complex reached from two parents from being taken twice, and the search ends
        // when a round leaves no candidates.
        std::vector<Complex> beam{empty};
        std::set<Complex> seen;
        Complex best;
        double bestQuality = -1;
        bool found = false;
        while (!beam.empty()) {
            std::vector<Candidate> candidates;
            for (const Complex& parent : beam) {
                const std::vector<int> parentCounts = Counts(parent, pool);
                int parentSize = 0;
                for (int n : parentCounts)
                    parentSize += n;
                for (int a = 0; a < columns; ++a) {
                    if (a == t.decisionIndex || parent[static_cast<size_t>(a)] != 0)
                        continue;
                    const int values = LargestCode(a);
                    // With negation and more than two values, selectors above values stand for
                    // negated values: values 3 gives selectors 1, 2, 3, -1, -2, -3.
                    const bool negate = negated && values > 2;
                    for (int selector = 1; selector <= (negate ? 2 * values : values); ++selector) {
                        Complex child = parent;
                        child[static_cast<size_t>(a)] = selector <= values ? selector : -(selector - values);
                        const std::vector<int> cell = Counts(child, pool);
                        int n = 0;
                        for (int x : cell)
                            n += x;
                        if (n == 0 || n == parentSize)
                            continue;
                        const int correct = cell[static_cast<size_t>(target > 0 ? target : MajorityOf(cell))];
                        // optimistic is the quality the child would have if it covered only its
                        // correct examples; when even that cannot beat the floor or the best so
                        // far, the child is dropped.
                        const double optimistic = LaplaceAccuracy(correct, correct, classesPresent);
                        if (correct == 0 || optimistic <= floor || (found && optimistic <= bestQuality))
                            continue;
                        const double quality = LaplaceAccuracy(correct, n, classesPresent);
                        const bool significant = confidence <= 0 || LikelihoodRatio(cell, prior) > threshold;
                        const bool better = significant && quality > bestQuality && quality > floor;
                        const bool promising = confidence <= 0 || Promising(cell, logRatio, threshold);
                        if (!better && !promising)
                            continue;
                        if (!seen.insert(child).second)
                            continue;
                        if (better) {
                            best = child;
                            bestQuality = quality;
                            found = true;
                        }
                        // A child stays in the search only while its optimistic quality exceeds
                        // the best found, which this very child may have just raised.
                        if (promising && optimistic > bestQuality)
                            candidates.push_back({child, quality});
                    }
                }
            }
            // stable_sort keeps generation order among equal qualities, so ties go to the earlier
            // parent, column and selector; the best beamWidth candidates form the next beam.
            std::stable_sort(candidates.begin(), candidates.end(),
                             [](const Candidate& x, const Candidate& y) { return x.quality > y.quality; });
            if (static_cast<int>(candidates.size()) > beamWidth)
                candidates.resize(static_cast<size_t>(beamWidth));
            beam.clear();
            for (const Candidate& c : candidates)
                beam.push_back(c.complex);
        }
        return best;
    }
};

}  // namespace cn2std

/// The likelihood-ratio CN2's rules, ordered or unordered, with strengths and
/// spreads over the whole table, as the fast learner states them.
inline Rules LearnCn2Standard(const dTable& t, const TableOptions& options, bool unordered)
{
    Rules out;
    if (t.attributeCount <= 0 || t.exampleCount <= 0)
        return out;
    cn2std::Search s{t};
    s.beamWidth = std::max(options.maxStar, 1);
    s.confidence = options.learners.cn2Significance;
    s.negated = options.learners.negated;
    // known marks the examples with a decision above 0, and classCodes becomes the largest
    // decision seen.
    std::vector<char> known(static_cast<size_t>(t.exampleCount), 0);
    for (int k = 0; k < t.exampleCount; ++k) {
        s.classCodes = std::max(s.classCodes, s.ClassOf(k));
        known[static_cast<size_t>(k)] = s.ClassOf(k) > 0;
    }
    const Complex empty(static_cast<size_t>(t.attributeCount), 0);
    const std::vector<int> all = s.Counts(empty, known);
    for (size_t c = 1; c < all.size(); ++c)
        s.classesPresent += all[c] > 0;

    std::vector<std::pair<Complex, int>> learned;
    // Ordered form: each round finds the best complex for any decision over the remaining pool,
    // labels it with the majority of the pool examples it covers, and removes every example it
    // covers. This repeats until the pool is empty or nothing significant remains.
    if (!unordered) {
        std::vector<char> pool = known;
        while (std::count(pool.begin(), pool.end(), 1) > 0) {
            const Complex best = s.FindBest(pool, 0);
            if (best.empty())
                break;
            learned.emplace_back(best, cn2std::Search::MajorityOf(s.Counts(best, pool)));
            for (int k = 0; k < t.exampleCount; ++k)
                if (CoversRow(t, best, k))
                    pool[static_cast<size_t>(k)] = 0;
        }
        // The closing default rule takes the majority of what remains, or of the whole table when
        // nothing remains.
        int decision = cn2std::Search::MajorityOf(s.Counts(empty, pool));
        if (decision == 0)
            decision = cn2std::Search::MajorityOf(all);
        learned.emplace_back(empty, decision);
    } else {
        // Unordered form: each decision present is learned separately from all known examples. A
        // rule removes only covered examples of its own decision, so the other examples stay in
        // the pool against later rules; no default rule is added.
        for (int c = 1; c <= s.classCodes; ++c) {
            if (all[static_cast<size_t>(c)] == 0)
                continue;
            std::vector<char> pool = known;
            while (true) {
                const Complex best = s.FindBest(pool, c);
                if (best.empty())
                    break;
                learned.emplace_back(best, c);
                for (int k = 0; k < t.exampleCount; ++k)
                    if (s.ClassOf(k) == c && CoversRow(t, best, k))
                        pool[static_cast<size_t>(k)] = 0;
            }
        }
    }
    // Strengths and spreads are counted over the whole table, not over the pool a rule was found
    // on.
    AppendWithCounts(out, t, learned);
    return out;
}

}  // namespace veltrane::reference
