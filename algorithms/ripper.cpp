#include "veltrane/algorithms/ripper.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "veltrane/algorithms/coverage.h"
#include "veltrane/algorithms/rule_learners.h"

namespace veltrane {

namespace {

// How far the description length may rise above its best before no more
// rules are added to a class.
constexpr double kDescriptionSlack = 64.0;

// A rule as its conditions in the order they were added, so that pruning
// can cut a final run of them.
using Conditions = std::vector<std::pair<int, int>>;

struct Split {
    ExampleSet growPos, growNeg, prunePos, pruneNeg;
};

class RipperRun {
public:
    RipperRun(const Dataset& data, const TableOptions& options, Progress* progress)
        : index_(data),
          columns_(data.columns()),
          decision_(data.decisionColumn()),
          examples_(data.rows()),
          passes_(options.learners.ripperPasses),
          negation_(options.learners.negated),
          random_(static_cast<std::uint64_t>(options.learners.ripperSeed)),
          progress_(progress),
          tally_(index_, 2),
          category_(static_cast<size_t>(data.rows()), -1)
    {
        for (int a = 0; a < columns_; ++a)
            if (a != decision_)
                possibleConditions_ += tally_.valueCount(a);
        possibleConditions_ = std::max(possibleConditions_, 1);
    }

    const CoverageIndex& index() const { return index_; }
    bool stopped() const { return stopped_; }

    // The rules of one class: positives P against negatives N.
    std::vector<Conditions> LearnClass(const ExampleSet& pos, const ExampleSet& neg)
    {
        pos_ = pos;
        neg_ = neg;
        data_ = pos;
        OrWith(data_, neg);
        rules_.clear();
        covers_.clear();
        double best = TotalBits();
        Irep(best);
        Compress();
        for (int pass = 0; pass < passes_ && !stopped_; ++pass) {
            Optimize();
            best = TotalBits();
            Irep(best);
            Compress();
        }
        return rules_;
    }

    ExampleSet CoverOf(const Conditions& rule, const ExampleSet& base) const
    {
        ExampleSet cover = base;
        for (const auto& [a, v] : rule)
            index_.Restrict(cover, a, v);
        return cover;
    }

    static void OrWith(ExampleSet& set, const ExampleSet& other)
    {
        for (int w = 0; w < set.wordCount(); ++w)
            set.data()[w] |= other.data()[w];
    }

private:
    bool CheckStop()
    {
        if (ShouldStop(progress_))
            stopped_ = true;
        return stopped_;
    }

    // Two thirds of the positives and of the negatives (rounded) to grow on,
    // the rest to prune on, drawn anew each time.
    Split MakeSplit(const ExampleSet& pos, const ExampleSet& neg)
    {
        Split s;
        auto divide = [&](const ExampleSet& from, ExampleSet& grow, ExampleSet& prune) {
            std::vector<int> list;
            from.appendTo(list);
            for (int i = static_cast<int>(list.size()) - 1; i > 0; --i)
                std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(random_.Below(i + 1))]);
            const size_t growCount = (2 * list.size() + 2) / 3;
            grow.assign(examples_, false);
            prune.assign(examples_, false);
            for (size_t i = 0; i < list.size(); ++i)
                (i < growCount ? grow : prune).set(list[i]);
        };
        divide(pos, s.growPos, s.prunePos);
        divide(neg, s.growNeg, s.pruneNeg);
        return s;
    }

    // Adds conditions to rule, each the one of the largest information gain
    // on the growing examples, until the rule covers no negative example
    // there or no condition gains.
    Conditions Grow(Conditions rule, const ExampleSet& growPos, const ExampleSet& growNeg)
    {
        ExampleSet base = growPos;
        OrWith(base, growNeg);
        ExampleSet cover = CoverOf(rule, base);
        std::vector<char> skip(static_cast<size_t>(columns_), 0);
        skip[static_cast<size_t>(decision_)] = 1;
        for (const auto& c : rule)
            skip[static_cast<size_t>(c.first)] = 1;
        std::vector<int> list;
        while (true) {
            const int p0 = cover.countAnd(growPos);
            const int n0 = cover.countAnd(growNeg);
            if (p0 == 0 || n0 == 0)
                break;
            list.clear();
            cover.appendTo(list);
            for (int k : list)
                category_[static_cast<size_t>(k)] = growPos.test(k) ? 0 : 1;
            tally_.Fill(list, category_, skip);
            double bestGain = 0;
            int bestColumn = -1, bestValue = 0;
            for (int a = 0; a < columns_; ++a) {
                if (skip[static_cast<size_t>(a)])
                    continue;
                const int values = tally_.valueCount(a);
                int knownPos = 0, knownNeg = 0;
                for (int v = 1; v <= values; ++v) {
                    knownPos += tally_.at(a, v, 0);
                    knownNeg += tally_.at(a, v, 1);
                }
                // Each value as "equal to" and, where negation is on and the
                // column has more than two values, as "known and different".
                const bool negated = negation_ && values > 2;
                for (int v = 1; v <= values; ++v) {
                    for (int sign = 1; sign >= (negated ? -1 : 1); sign -= 2) {
                        const int p1 = sign > 0 ? tally_.at(a, v, 0) : knownPos - tally_.at(a, v, 0);
                        if (p1 == 0)
                            continue;
                        const int n1 = sign > 0 ? tally_.at(a, v, 1) : knownNeg - tally_.at(a, v, 1);
                        const double gain = FoilGain(p0, n0, p1, n1);
                        if (gain > bestGain + 1e-9) {
                            bestGain = gain;
                            bestColumn = a;
                            bestValue = sign * v;
                        }
                    }
                }
            }
            if (bestColumn < 0)
                break;
            rule.emplace_back(bestColumn, bestValue);
            skip[static_cast<size_t>(bestColumn)] = 1;
            index_.Restrict(cover, bestColumn, bestValue);
        }
        return rule;
    }

    // Keeps the prefix of rule (at least one condition) that scores best by
    // score(prefix cover), the shortest among equals.
    template <typename Score>
    Conditions PruneBy(const Conditions& rule, const ExampleSet& base, Score score)
    {
        if (rule.size() <= 1)
            return rule;
        ExampleSet cover = base;
        size_t bestLength = 0;
        double bestScore = 0;
        for (size_t i = 0; i < rule.size(); ++i) {
            index_.Restrict(cover, rule[i].first, rule[i].second);
            const double s = score(cover);
            if (i == 0 || s > bestScore) {
                bestScore = s;
                bestLength = i + 1;
            }
        }
        return Conditions(rule.begin(), rule.begin() + static_cast<std::ptrdiff_t>(bestLength));
    }

    // Pruning of a new rule: (p + 1) / (p + n + 2) on the pruning examples,
    // the smoothed form of (p - n) / (p + n). The plain ratio rates a prefix
    // that covers one positive and nothing else as high as one that covers a
    // hundred, so it cuts rules back to slivers on small pruning sets;
    // smoothed, stratified 10-fold error fell on segment-challenge (10.9 to
    // 10.5 percent), segment-test (12.7 to 11.6) and glass (39.8 to 36.0).
    Conditions PruneRule(const Conditions& rule, const Split& s)
    {
        ExampleSet base = s.prunePos;
        OrWith(base, s.pruneNeg);
        if (base.count() == 0)
            return rule;
        return PruneBy(rule, base, [&](const ExampleSet& cover) {
            const int p = cover.countAnd(s.prunePos);
            const int n = cover.countAnd(s.pruneNeg);
            return (p + 1.0) / (p + n + 2.0);
        });
    }

    // Pruning of a variant of a rule: the fewest errors of the whole rule set
    // on the pruning examples, others being what the other rules cover.
    Conditions PruneInSet(const Conditions& rule, const ExampleSet& others, const Split& s)
    {
        ExampleSet base = s.prunePos;
        OrWith(base, s.pruneNeg);
        if (base.count() == 0)
            return rule;
        ExampleSet joined;
        return PruneBy(rule, base, [&](const ExampleSet& cover) {
            joined = cover;
            OrWith(joined, others);
            const int fp = joined.countAnd(s.pruneNeg);
            const int fn = s.prunePos.count() - joined.countAnd(s.prunePos);
            return -static_cast<double>(fp + fn);
        });
    }

    // The description length of the rules (skipping rule skip, or with
    // rule replace's cover and length swapped for the given ones) and of
    // their errors on the class's examples.
    double TotalBits(int skip = -1, int replace = -1, const ExampleSet* replaceCover = nullptr, int replaceLength = 0)
    {
        ExampleSet covered(examples_, false);
        double bits = 0;
        for (size_t i = 0; i < rules_.size(); ++i) {
            if (static_cast<int>(i) == skip)
                continue;
            const bool swapped = static_cast<int>(i) == replace;
            OrWith(covered, swapped ? *replaceCover : covers_[i]);
            bits += RuleDescriptionBits(swapped ? replaceLength : static_cast<int>(rules_[i].size()),
                                        possibleConditions_);
        }
        covered.andWith(data_);
        const int c = covered.count();
        const int fp = covered.countAnd(neg_);
        const int fn = pos_.count() - covered.countAnd(pos_);
        return bits + ExceptionBits(c, fp, data_.count() - c, fn);
    }

    ExampleSet Uncovered(const ExampleSet& set) const
    {
        ExampleSet rest = set;
        for (const ExampleSet& c : covers_)
            rest.andNot(c);
        return rest;
    }

    // Adds rules for the positives no rule covers yet, until the description
    // length rises more than the slack above the best seen.
    void Irep(double& best)
    {
        ExampleSet pos = Uncovered(pos_);
        ExampleSet neg = Uncovered(neg_);
        while (pos.count() > 0 && !CheckStop()) {
            const Split s = MakeSplit(pos, neg);
            Conditions rule = Grow({}, s.growPos, s.growNeg);
            if (rule.empty())
                break;
            rule = PruneRule(rule, s);
            ExampleSet cover = CoverOf(rule, data_);
            if (cover.countAnd(pos) == 0)
                break;
            rules_.push_back(rule);
            covers_.push_back(cover);
            const double bits = TotalBits();
            if (bits > best + kDescriptionSlack) {
                rules_.pop_back();
                covers_.pop_back();
                break;
            }
            best = std::min(best, bits);
            pos.andNot(cover);
            neg.andNot(cover);
        }
    }

    // Deletes, from the last rule to the first, each rule whose deletion
    // shortens the description.
    void Compress()
    {
        for (int i = static_cast<int>(rules_.size()) - 1; i >= 0; --i) {
            if (TotalBits(i) < TotalBits()) {
                rules_.erase(rules_.begin() + i);
                covers_.erase(covers_.begin() + i);
            }
        }
    }

    // One optimization pass: each rule in turn is weighed against a
    // replacement grown from nothing and a revision grown from the rule, both
    // pruned for the fewest errors of the whole set; the variant with the
    // shortest description stays.
    void Optimize()
    {
        for (size_t i = 0; i < rules_.size(); ++i) {
            if (CheckStop())
                return;
            ExampleSet others(examples_, false);
            for (size_t j = 0; j < rules_.size(); ++j)
                if (j != i)
                    OrWith(others, covers_[j]);
            Split s = MakeSplit(pos_, neg_);
            s.growPos.andNot(others);
            s.growNeg.andNot(others);
            double bestBits = TotalBits();
            Conditions bestRule = rules_[i];
            ExampleSet bestCover = covers_[i];
            for (int variant = 0; variant < 2; ++variant) {
                Conditions rule = Grow(variant == 0 ? Conditions{} : rules_[i], s.growPos, s.growNeg);
                if (rule.empty())
                    continue;
                rule = PruneInSet(rule, others, s);
                ExampleSet cover = CoverOf(rule, data_);
                const double bits = TotalBits(-1, static_cast<int>(i), &cover, static_cast<int>(rule.size()));
                if (bits < bestBits) {
                    bestBits = bits;
                    bestRule = std::move(rule);
                    bestCover = std::move(cover);
                }
            }
            rules_[i] = std::move(bestRule);
            covers_[i] = std::move(bestCover);
        }
    }

    CoverageIndex index_;
    int columns_ = 0;
    int decision_ = 0;
    int examples_ = 0;
    int passes_ = 2;
    bool negation_ = true;
    SampleGenerator random_;
    Progress* progress_ = nullptr;
    bool stopped_ = false;
    int possibleConditions_ = 0;
    ValueTally tally_;
    std::vector<int> category_;
    ExampleSet pos_, neg_, data_;
    std::vector<Conditions> rules_;
    std::vector<ExampleSet> covers_;
};

}  // namespace

double RuleDescriptionBits(int k, int n)
{
    if (n <= 0)
        return 0;
    k = std::clamp(k, 0, n);
    double bits = std::log2(k + 1.0);
    if (k > 0)
        bits += k * std::log2(static_cast<double>(n) / k);
    if (k < n)
        bits += (n - k) * std::log2(static_cast<double>(n) / (n - k));
    // Conditions are seldom independent of each other: half the bits.
    return 0.5 * bits;
}

double ExceptionBits(int covered, int fp, int uncovered, int fn)
{
    // The number of errors, then which they are, each example being an error
    // with the overall error rate: a rule that covers more negatives than
    // positives costs more than it saves, unlike with plain subset counts.
    const int total = covered + uncovered;
    const int errors = fp + fn;
    double bits = std::log2(total + 1.0);
    if (errors == 0 || errors == total)
        return bits;
    const double rate = static_cast<double>(errors) / total;
    bits += -errors * std::log2(rate) - (total - errors) * std::log2(1 - rate);
    return bits;
}

double FoilGain(int p0, int n0, int p1, int n1)
{
    if (p1 <= 0 || p0 <= 0)
        return 0;
    return p1 * (std::log2(static_cast<double>(p1) / (p1 + n1)) - std::log2(static_cast<double>(p0) / (p0 + n0)));
}

std::optional<RuleList> LearnRipper(const Dataset& data, const TableOptions& options, Progress* progress)
{
    const int columns = data.columns();
    const int examples = data.rows();
    if (columns <= 0 || examples <= 0)
        return RuleList(columns);
    RipperRun run(data, options, progress);
    const CoverageIndex& index = run.index();
    const std::vector<int> classOf = DecisionCodes(data);
    int classCodes = 0;
    for (int c : classOf)
        classCodes = std::max(classCodes, c);
    ExampleSet remaining(examples, false);
    std::vector<int> count(static_cast<size_t>(classCodes) + 1, 0);
    for (int k = 0; k < examples; ++k) {
        const int c = classOf[static_cast<size_t>(k)];
        if (c > 0) {
            remaining.set(k);
            ++count[static_cast<size_t>(c)];
        }
    }
    // Classes from the rarest to the most frequent, the lower code first among equals.
    std::vector<int> order;
    for (int c = 1; c <= classCodes; ++c)
        if (count[static_cast<size_t>(c)] > 0)
            order.push_back(c);
    std::stable_sort(order.begin(), order.end(),
                     [&](int x, int y) { return count[static_cast<size_t>(x)] < count[static_cast<size_t>(y)]; });

    std::vector<LearnedRule> learned;
    for (size_t i = 0; i + 1 < order.size(); ++i) {
        if (ShouldStop(progress))
            return std::nullopt;
        ReportProgress(progress, static_cast<std::int64_t>(i), static_cast<std::int64_t>(order.size()),
                       "class " + std::to_string(i + 1) + " of " + std::to_string(order.size()));
        ExampleSet pos = remaining;
        pos.andWith(index.decisionSet(order[i]));
        ExampleSet neg(examples, false);
        for (size_t j = i + 1; j < order.size(); ++j)
            RipperRun::OrWith(neg, index.decisionSet(order[j]));
        neg.andWith(remaining);
        const std::vector<Conditions> rules = run.LearnClass(pos, neg);
        if (run.stopped())
            return std::nullopt;
        for (const Conditions& rule : rules) {
            LearnedRule r;
            r.complex.assign(static_cast<size_t>(columns), 0);
            for (const auto& [a, v] : rule)
                r.complex[static_cast<size_t>(a)] = v;
            r.decision = order[i];
            remaining.andNot(run.CoverOf(rule, remaining));
            learned.push_back(std::move(r));
        }
    }
    LearnedRule last;
    last.complex.assign(static_cast<size_t>(columns), 0);
    last.decision = order.empty() ? 0 : order.back();
    learned.push_back(std::move(last));
    ReportProgress(progress, static_cast<std::int64_t>(order.size()), static_cast<std::int64_t>(order.size()), "done");
    return StoreRules(learned, index);
}

}  // namespace veltrane
