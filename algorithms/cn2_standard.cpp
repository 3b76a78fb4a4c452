#include "veltrane/algorithms/cn2_standard.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>

#include "veltrane/algorithms/aq.h"
#include "veltrane/algorithms/coverage.h"
#include "veltrane/algorithms/rule_learners.h"

namespace veltrane {

namespace {

// One complex of the beam: its selectors (column, code) in column order, and
// the examples still to explain that it covers.
struct BeamEntry {
    std::vector<int> selectors;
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
    Cn2StandardRun(const Dataset& data, const TableOptions& options, Progress* progress)
        : index_(data),
          columns_(data.columns()),
          decision_(data.decisionColumn()),
          beamWidth_(EffectiveMaxStar(options)),
          confidence_(options.learners.cn2Significance),
          negated_(options.learners.negated),
          progress_(progress),
          classOf_(DecisionCodes(data))
    {
        for (int c : classOf_)
            classCodes_ = std::max(classCodes_, c);
        tally_.emplace(index_, classCodes_ + 1);
        std::vector<int> counts(static_cast<size_t>(classCodes_) + 1, 0);
        known_.assign(data.rows(), false);
        for (int k = 0; k < data.rows(); ++k) {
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
    bool stopped() const { return stopped_; }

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
    // complex is significant, or when stopped.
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
        // ln(pool / class count): what one example of the class adds at most
        // to the statistic of a complex that covers only that class.
        logRatio_.assign(prior.size(), 0.0);
        for (size_t c = 1; c < prior.size(); ++c)
            if (prior[c] > 0)
                logRatio_[c] = std::log(static_cast<double>(poolSize) / prior[c]);
        // An unordered rule must at least beat the class's own rate among the pool.
        const double floor =
            target > 0 ? LaplaceAccuracy(prior[static_cast<size_t>(target)], poolSize, classesPresent_) : -1.0;

        std::vector<BeamEntry> beam(1);
        beam[0].cover = pool;
        double bestQuality = -1;
        bool found = false;
        std::vector<int> bestSelectors;
        std::set<std::vector<int>> seen;
        std::vector<int> cell(static_cast<size_t>(classCodes_) + 1, 0);
        std::vector<int> known(static_cast<size_t>(classCodes_) + 1, 0);
        std::vector<int> key;
        std::vector<Candidate> candidates;
        while (!beam.empty()) {
            if (ShouldStop(progress_)) {
                stopped_ = true;
                return false;
            }
            candidates.clear();
            for (size_t p = 0; p < beam.size(); ++p) {
                const BeamEntry& entry = beam[p];
                CountEntry(entry);
                const int parentSize = entry.cover.count();
                for (int a = 0; a < columns_; ++a) {
                    if (skip_[static_cast<size_t>(a)])
                        continue;
                    const int values = index_.valueCount(a);
                    const int* counts = ColumnCounts(a);
                    const size_t width = static_cast<size_t>(classCodes_) + 1;
                    std::fill(known.begin(), known.end(), 0);
                    for (int v = 1; v <= values; ++v)
                        for (size_t c = 1; c < width; ++c)
                            known[c] += counts[static_cast<size_t>(v) * width + c];
                    const bool negated = negated_ && values > 2;
                    for (int selector = 1; selector <= (negated ? 2 * values : values); ++selector) {
                        // Selectors 1..values are "equal to v", the rest "known and different from v".
                        const int v = selector <= values ? selector : selector - values;
                        const int* of = counts + static_cast<size_t>(v) * width;
                        int n = 0;
                        for (size_t c = 1; c < width; ++c) {
                            cell[c] = selector <= values ? of[c] : known[c] - of[c];
                            n += cell[c];
                        }
                        // A selector that sets no example aside adds nothing that
                        // the parent's own specialisations do not reach.
                        if (n == 0 || n == parentSize)
                            continue;
                        const int correct = target > 0 ? cell[static_cast<size_t>(target)]
                                                       : cell[static_cast<size_t>(Majority(cell))];
                        // No specialisation does better than covering only its
                        // `correct` examples: one that cannot beat the best so
                        // far (nor, unordered, the class's own rate) is dropped,
                        // and so is the complex itself, whose quality is lower.
                        const double optimistic = LaplaceAccuracy(correct, correct, classesPresent_);
                        if (correct == 0 || optimistic <= floor || (found && optimistic <= bestQuality))
                            continue;
                        const double quality = LaplaceAccuracy(correct, n, classesPresent_);
                        const bool significant = confidence_ <= 0 || LikelihoodRatio(cell, prior) > threshold;
                        const bool better = significant && quality > bestQuality && quality > floor;
                        const bool promising = confidence_ <= 0 || MayBecomeSignificant(cell, threshold);
                        if (!better && !promising)
                            continue;
                        const int code = selector <= values ? v : -v;
                        MakeKey(entry.selectors, a, code, key);
                        if (!seen.insert(key).second)
                            continue;
                        if (better) {
                            bestSelectors = key;
                            bestQuality = quality;
                            found = true;
                        }
                        if (!promising || optimistic <= bestQuality)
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
                MakeKey(beam[static_cast<size_t>(c.parent)].selectors, c.column, c.value, next[i].selectors);
                next[i].cover = beam[static_cast<size_t>(c.parent)].cover;
                index_.Restrict(next[i].cover, c.column, c.value);
            }
            beam = std::move(next);
        }
        if (found) {
            best.assign(static_cast<size_t>(columns_), 0);
            for (size_t i = 0; i + 1 < bestSelectors.size(); i += 2)
                best[static_cast<size_t>(bestSelectors[i])] = bestSelectors[i + 1];
        }
        return found;
    }

private:
    // The selectors of parent with (column, code) added, in column order,
    // flattened as column, code, column, code ...
    static void MakeKey(const std::vector<int>& parent, int column, int code, std::vector<int>& key)
    {
        key.clear();
        size_t i = 0;
        while (i < parent.size() && parent[i] < column) {
            key.push_back(parent[i]);
            key.push_back(parent[i + 1]);
            i += 2;
        }
        key.push_back(column);
        key.push_back(code);
        key.insert(key.end(), parent.begin() + static_cast<std::ptrdiff_t>(i), parent.end());
    }

    // Whether some complex that covers a part of the examples counted in cell
    // can pass the test. The statistic is convex in the counts, so over the
    // parts it peaks where each class keeps all its examples or none; a
    // cheap bound goes first, then the exact peak over few classes.
    bool MayBecomeSignificant(const std::vector<int>& cell, double threshold) const
    {
        double bound = 0;
        int classes[4];
        int nonZero = 0;
        for (size_t c = 1; c < cell.size(); ++c) {
            if (cell[c] == 0)
                continue;
            bound += 2.0 * cell[c] * logRatio_[c];
            if (nonZero < 4)
                classes[nonZero] = static_cast<int>(c);
            ++nonZero;
        }
        if (bound <= threshold)
            return false;
        if (nonZero > 4)
            return true;
        // Every non-empty choice of the classes present, each with all its examples.
        for (int mask = 1; mask < (1 << nonZero); ++mask) {
            double n = 0;
            for (int i = 0; i < nonZero; ++i)
                if (mask & (1 << i))
                    n += cell[static_cast<size_t>(classes[i])];
            double sum = 0;
            for (int i = 0; i < nonZero; ++i)
                if (mask & (1 << i)) {
                    const double f = cell[static_cast<size_t>(classes[i])];
                    // f ln(f / (n p)), p = exp(-logRatio) being the class's share of the pool.
                    sum += f * (std::log(f / n) + logRatio_[static_cast<size_t>(classes[i])]);
                }
            if (2 * sum > threshold)
                return true;
        }
        return false;
    }

    // Counts the examples of entry per column, value and class: by bit sets
    // of the coverage index where the entry's examples fill few words for
    // the work, else by one pass over its examples. skip_ marks the columns
    // the entry cannot specialise on.
    void CountEntry(const BeamEntry& entry)
    {
        skip_.assign(static_cast<size_t>(columns_), 0);
        skip_[static_cast<size_t>(decision_)] = 1;
        for (size_t i = 0; i < entry.selectors.size(); i += 2)
            skip_[static_cast<size_t>(entry.selectors[i])] = 1;
        entry.cover.nonEmptyWords(words_);
        classSets_.clear();
        setClass_.clear();
        for (int c = 1; c <= classCodes_; ++c) {
            ExampleSet set = entry.cover;
            set.andWith(index_.decisionSet(c));
            if (set.count() > 0) {
                classSets_.push_back(std::move(set));
                setClass_.push_back(c);
            }
        }
        std::int64_t bitWork = 0;
        std::int64_t listWork = 0;
        const std::int64_t size = entry.cover.count();
        for (int a = 0; a < columns_; ++a) {
            if (skip_[static_cast<size_t>(a)])
                continue;
            bitWork += static_cast<std::int64_t>(index_.valueCount(a)) * static_cast<std::int64_t>(classSets_.size()) *
                       static_cast<std::int64_t>(words_.size());
            listWork += size;
        }
        byBits_ = bitWork < 2 * listWork;
        if (!byBits_) {
            examples_.clear();
            entry.cover.appendTo(examples_);
            tally_->Fill(examples_, classOf_, skip_);
        }
    }

    // The counts of column a for the entry last counted: entry v * (classCodes_ + 1) + c.
    const int* ColumnCounts(int a)
    {
        if (!byBits_)
            return tally_->cell(a, 0);
        const size_t width = static_cast<size_t>(classCodes_) + 1;
        const size_t values = static_cast<size_t>(index_.valueCount(a));
        bySet_.resize((values + 1) * classSets_.size());
        index_.CountValuesBySet(a, classSets_, words_, bySet_.data());
        column_.assign((values + 1) * width, 0);
        for (size_t v = 1; v <= values; ++v)
            for (size_t i = 0; i < classSets_.size(); ++i)
                column_[v * width + static_cast<size_t>(setClass_[i])] = bySet_[v * classSets_.size() + i];
        return column_.data();
    }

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
    Progress* progress_ = nullptr;
    bool stopped_ = false;
    std::vector<int> classOf_;
    int classCodes_ = 0;
    int classesPresent_ = 0;
    ExampleSet known_;
    std::optional<ValueTally> tally_;
    std::vector<double> quantiles_;
    std::vector<double> logRatio_;
    // Scratch of the counting.
    std::vector<char> skip_;
    std::vector<int> words_;
    std::vector<ExampleSet> classSets_;
    std::vector<int> setClass_;
    bool byBits_ = false;
    std::vector<int> examples_;
    std::vector<int> bySet_;
    std::vector<int> column_;
};

}  // namespace

std::optional<RuleList> LearnCn2Standard(const Dataset& data, const TableOptions& options, bool unordered,
                                         Progress* progress)
{
    if (data.columns() <= 0 || data.rows() <= 0)
        return RuleList(data.columns());
    Cn2StandardRun run(data, options, progress);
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
            if (!run.FindBest(pool, 0, best)) {
                if (run.stopped())
                    return std::nullopt;
                break;
            }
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
        learned.push_back({std::vector<int>(static_cast<size_t>(data.columns()), 0), decision});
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
                if (!run.FindBest(pool, c, best)) {
                    if (run.stopped())
                        return std::nullopt;
                    break;
                }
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
    std::vector<int> trainClass(static_cast<size_t>(training.exampleCount), -1);
    for (int k = 0; k < training.exampleCount; ++k)
        if (training.code(k, decision) > 0)
            trainClass[static_cast<size_t>(k)] = training.code(k, decision);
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
