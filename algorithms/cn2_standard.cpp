#include "veltrane/algorithms/cn2_standard.h"

#include <algorithm>
#include <set>
#include <string>

#include "veltrane/algorithms/aq.h"
#include "veltrane/algorithms/coverage.h"
#include "veltrane/algorithms/rule_learners.h"

namespace veltrane {

namespace {

// One complex of the beam with the examples still to explain that it covers.
struct BeamEntry {
    std::vector<int> complex;
    ExampleSet cover;
};

struct Candidate {
    int parent = 0;
    int column = 0;
    int value = 0;
    double quality = 0;
};

class Cn2StandardRun {
public:
    Cn2StandardRun(const dTable& table, const TableOptions& options)
        : index_(table),
          columns_(table.attributeCount),
          decision_(table.decisionIndex),
          beamWidth_(EffectiveMaxStar(table)),
          confidence_(options.learners.cn2Significance),
          negated_(options.learners.negated),
          classOf_(DecisionCodes(table))
    {
        for (int c : classOf_)
            classCodes_ = std::max(classCodes_, c);
        tally_.emplace(table, classCodes_ + 1);
        std::vector<int> counts(static_cast<size_t>(classCodes_) + 1, 0);
        known_.assign(table.exampleCount, false);
        for (int k = 0; k < table.exampleCount; ++k) {
            const int c = classOf_[static_cast<size_t>(k)];
            if (c > 0) {
                known_.set(k);
                ++counts[static_cast<size_t>(c)];
            }
        }
        for (size_t c = 1; c < counts.size(); ++c)
            if (counts[c] > 0)
                ++classesPresent_;
        quantiles_.assign(static_cast<size_t>(classCodes_) + 1, -1.0);
    }

    const CoverageIndex& index() const { return index_; }
    const ExampleSet& known() const { return known_; }
    int classCodes() const { return classCodes_; }

    // Per class code, the examples of set with that class.
    std::vector<int> ClassCountsOf(const ExampleSet& set) const
    {
        std::vector<int> counts(static_cast<size_t>(classCodes_) + 1, 0);
        for (int c = 1; c <= classCodes_; ++c)
            counts[static_cast<size_t>(c)] = set.countAnd(index_.decisionSet(c));
        return counts;
    }

    // The class with the most examples in counts, the lowest code among equals; 0 when all are 0.
    static int Majority(const std::vector<int>& counts)
    {
        int best = 0;
        for (size_t c = 1; c < counts.size(); ++c)
            if (counts[c] > (best ? counts[static_cast<size_t>(best)] : 0))
                best = static_cast<int>(c);
        return best;
    }

    // The best complex for the examples of pool (target 0: any class, the
    // rule's class being its majority; else that class); false when no
    // complex is significant.
    bool FindBest(const ExampleSet& pool, int target, std::vector<int>& best)
    {
        const std::vector<int> prior = ClassCountsOf(pool);
        int present = 0;
        int poolSize = 0;
        for (size_t c = 1; c < prior.size(); ++c) {
            present += prior[c] > 0;
            poolSize += prior[c];
        }
        const double threshold = Threshold(present - 1);
        // An unordered rule must at least beat the class's own rate among the pool.
        const double floor =
            target > 0 ? LaplaceAccuracy(prior[static_cast<size_t>(target)], poolSize, classesPresent_) : -1.0;

        std::vector<BeamEntry> beam(1);
        beam[0].complex.assign(static_cast<size_t>(columns_), 0);
        beam[0].cover = pool;
        double bestQuality = -1;
        bool found = false;
        std::set<std::vector<int>> seen;
        std::vector<int> examples;
        std::vector<char> skip(static_cast<size_t>(columns_), 0);
        std::vector<int> cell(static_cast<size_t>(classCodes_) + 1, 0);
        std::vector<int> known(static_cast<size_t>(classCodes_) + 1, 0);
        std::vector<int> complex;
        std::vector<Candidate> candidates;
        while (!beam.empty()) {
            candidates.clear();
            for (size_t p = 0; p < beam.size(); ++p) {
                const BeamEntry& entry = beam[p];
                examples.clear();
                entry.cover.appendTo(examples);
                const int parentSize = static_cast<int>(examples.size());
                for (int a = 0; a < columns_; ++a)
                    skip[static_cast<size_t>(a)] = a == decision_ || entry.complex[static_cast<size_t>(a)] != 0;
                tally_->Fill(examples, classOf_, skip);
                for (int a = 0; a < columns_; ++a) {
                    if (skip[static_cast<size_t>(a)])
                        continue;
                    const int values = tally_->valueCount(a);
                    std::fill(known.begin(), known.end(), 0);
                    for (int v = 1; v <= values; ++v)
                        for (int c = 1; c <= classCodes_; ++c)
                            known[static_cast<size_t>(c)] += tally_->cell(a, v)[c];
                    const bool negated = negated_ && values > 2;
                    for (int selector = 1; selector <= (negated ? 2 * values : values); ++selector) {
                        // Selectors 1..values are "equal to v", the rest "known and different from v".
                        const int v = selector <= values ? selector : selector - values;
                        const int* counts = tally_->cell(a, v);
                        int n = 0;
                        for (int c = 1; c <= classCodes_; ++c) {
                            cell[static_cast<size_t>(c)] =
                                selector <= values ? counts[c] : known[static_cast<size_t>(c)] - counts[c];
                            n += cell[static_cast<size_t>(c)];
                        }
                        // A selector that sets no example aside adds nothing that
                        // the parent's own specialisations do not reach.
                        if (n == 0 || n == parentSize)
                            continue;
                        const int code = selector <= values ? v : -v;
                        complex = entry.complex;
                        complex[static_cast<size_t>(a)] = code;
                        if (!seen.insert(complex).second)
                            continue;
                        const int correct = target > 0 ? cell[static_cast<size_t>(target)]
                                                       : cell[static_cast<size_t>(Majority(cell))];
                        const double quality = LaplaceAccuracy(correct, n, classesPresent_);
                        const bool significant = confidence_ <= 0 || LikelihoodRatio(cell, prior) > threshold;
                        if (significant && quality > bestQuality && correct > 0 && quality > floor) {
                            best = complex;
                            bestQuality = quality;
                            found = true;
                        }
                        // No specialisation can do better than covering only its
                        // `correct` examples; one that cannot beat best is not kept.
                        if (found && LaplaceAccuracy(correct, correct, classesPresent_) <= bestQuality)
                            continue;
                        candidates.push_back({static_cast<int>(p), a, code, quality});
                    }
                }
            }
            // The new beam: the best candidates by Laplace accuracy, the
            // earlier made among equals.
            std::stable_sort(candidates.begin(), candidates.end(),
                             [](const Candidate& x, const Candidate& y) { return x.quality > y.quality; });
            if (static_cast<int>(candidates.size()) > beamWidth_)
                candidates.resize(static_cast<size_t>(beamWidth_));
            std::vector<BeamEntry> next(candidates.size());
            for (size_t i = 0; i < candidates.size(); ++i) {
                const Candidate& c = candidates[i];
                next[i].complex = beam[static_cast<size_t>(c.parent)].complex;
                next[i].complex[static_cast<size_t>(c.column)] = c.value;
                next[i].cover = beam[static_cast<size_t>(c.parent)].cover;
                index_.Restrict(next[i].cover, c.column, c.value);
            }
            beam = std::move(next);
        }
        return found;
    }

private:
    double Threshold(int dof)
    {
        if (dof < 1)
            dof = 1;
        if (static_cast<size_t>(dof) >= quantiles_.size())
            quantiles_.resize(static_cast<size_t>(dof) + 1, -1.0);
        double& q = quantiles_[static_cast<size_t>(dof)];
        if (q < 0)
            q = ChiSquareQuantile(confidence_, dof);
        return q;
    }

    CoverageIndex index_;
    int columns_ = 0;
    int decision_ = 0;
    int beamWidth_ = 1;
    double confidence_ = 0;
    bool negated_ = false;
    std::vector<int> classOf_;
    int classCodes_ = 0;
    int classesPresent_ = 0;
    ExampleSet known_;
    std::optional<ValueTally> tally_;
    std::vector<double> quantiles_;
};

}  // namespace

std::optional<RuleList> LearnCn2Standard(const dTable& table, const TableOptions& options, bool unordered,
                                         Progress* progress)
{
    if (table.attributeCount <= 0 || table.exampleCount <= 0)
        return RuleList(table.attributeCount);
    Cn2StandardRun run(table, options);
    std::vector<LearnedRule> learned;
    std::vector<int> best;
    ExampleSet cover;
    const int total = run.known().count();
    if (!unordered) {
        ExampleSet pool = run.known();
        while (pool.count() > 0) {
            if (ShouldStop(progress))
                return std::nullopt;
            ReportProgress(progress, total - pool.count(), total, "rule " + std::to_string(learned.size() + 1));
            if (!run.FindBest(pool, 0, best))
                break;
            run.index().Cover(best.data(), cover);
            cover.andWith(pool);
            // The rule speaks for the examples it takes from the pool.
            const int decision = Cn2StandardRun::Majority(run.ClassCountsOf(cover));
            learned.push_back({best, decision});
            pool.andNot(cover);
        }
        std::vector<int> rest = run.ClassCountsOf(pool);
        int decision = Cn2StandardRun::Majority(rest);
        if (decision == 0)
            decision = Cn2StandardRun::Majority(run.ClassCountsOf(run.known()));
        learned.push_back({std::vector<int>(static_cast<size_t>(table.attributeCount), 0), decision});
    } else {
        const std::vector<int> counts = run.ClassCountsOf(run.known());
        for (int c = 1; c <= run.classCodes(); ++c) {
            if (counts[static_cast<size_t>(c)] == 0)
                continue;
            ExampleSet pool = run.known();
            while (true) {
                if (ShouldStop(progress))
                    return std::nullopt;
                ReportProgress(progress, c - 1, run.classCodes(),
                               "class " + std::to_string(c) + ", rule " + std::to_string(learned.size() + 1));
                if (!run.FindBest(pool, c, best))
                    break;
                learned.push_back({best, c});
                run.index().Cover(best.data(), cover);
                cover.andWith(run.index().decisionSet(c));
                pool.andNot(cover);
            }
        }
    }
    ReportProgress(progress, total, total, "done");
    return StoreRules(learned, run.index());
}

std::vector<int> ClassifyBySummedDistributions(const RuleList& rules, const dTable& training, const dTable& testing)
{
    const int columns = training.attributeCount;
    const int decision = training.decisionIndex;
    const std::vector<int> trainClass = DecisionCodes(training);
    int classCodes = 0;
    for (int c : trainClass)
        classCodes = std::max(classCodes, c);
    const size_t width = static_cast<size_t>(classCodes) + 1;
    // Each rule's class distribution over the training examples it covers.
    std::vector<int> distributions(static_cast<size_t>(rules.size()) * width, 0);
    std::vector<int> prior(width, 0);
    for (int k = 0; k < training.exampleCount; ++k) {
        const int c = trainClass[static_cast<size_t>(k)];
        if (c <= 0)
            continue;
        ++prior[static_cast<size_t>(c)];
        for (int r = 0; r < rules.size(); ++r)
            if (Covers(rules.row(r), training.row(k), columns, decision))
                ++distributions[static_cast<size_t>(r) * width + static_cast<size_t>(c)];
    }
    int fallback = 0;
    for (size_t c = 1; c < width; ++c)
        if (prior[c] > (fallback ? prior[static_cast<size_t>(fallback)] : 0))
            fallback = static_cast<int>(c);
    std::vector<int> predicted(static_cast<size_t>(testing.exampleCount), 0);
    std::vector<int> sum(width);
    for (int k = 0; k < testing.exampleCount; ++k) {
        std::fill(sum.begin(), sum.end(), 0);
        bool any = false;
        for (int r = 0; r < rules.size(); ++r) {
            if (!Covers(rules.row(r), testing.row(k), columns, decision))
                continue;
            any = true;
            for (size_t c = 1; c < width; ++c)
                sum[c] += distributions[static_cast<size_t>(r) * width + c];
        }
        int pick = fallback;
        if (any) {
            pick = 0;
            for (size_t c = 1; c < width; ++c)
                if (pick == 0 || sum[c] > sum[static_cast<size_t>(pick)])
                    pick = static_cast<int>(c);
        }
        predicted[static_cast<size_t>(k)] = pick;
    }
    return predicted;
}

}  // namespace veltrane
