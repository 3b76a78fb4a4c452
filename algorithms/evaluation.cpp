/*
 * Cross-validation of rule learners, and the figures reported on it. MakeFolds deals a dataset's
 * rows into training and testing parts. CrossValidate runs every learner on every fold as parallel
 * tasks, each going through Learn, RulesAsLoaded and then either ClassifyRows or the distribution
 * vote. It then gathers per-fold outcomes, summed confusion matrices and, for exactly two
 * learners, a corrected paired t-test built on StudentTQuantile and StudentTCdf. Tasks share only
 * the dataset, a mutex-guarded progress hook and atomic counters; each writes its own Task slot,
 * and their messages are replayed in task order afterwards. The text, CSV and JSON writers only
 * read a finished CrossValidation or ConfusionMatrix.
 */
#include "veltrane/algorithms/evaluation.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <mutex>
#include <thread>

#include "veltrane/algorithms/api.h"
#include "veltrane/algorithms/distribution_vote.h"
#include "veltrane/algorithms/prepare.h"
#include "veltrane/algorithms/rule_learners.h"
#include "veltrane/model/parallel.h"

namespace veltrane {

// ---------------------------------------------------------------- folds

uint64_t FoldRandom::Next()
{
    // Adds a fixed odd step to the state, then mixes the sum with shift-xor and multiply rounds,
    // so consecutive states give unrelated outputs; the same seed always gives the same sequence,
    // and so the same folds.
    state_ += 0x9E3779B97F4A7C15ull;
    uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint32_t FoldRandom::Below(uint32_t bound)
{
    // Draws in the incomplete last block of 2^32 values are redrawn, so that
    // every number below bound is equally likely.
    const uint32_t limit = static_cast<uint32_t>(0x100000000ull - 0x100000000ull % bound);
    while (true) {
        // Takes the high 32 bits of the 64-bit output.
        const uint32_t draw = static_cast<uint32_t>(Next() >> 32);
        if (limit == 0 || draw < limit)
            return draw % bound;
    }
}

namespace {

// Fisher–Yates from the back: position i - 1 swaps with a position drawn below i; lists of zero or
// one item are left unchanged and draw nothing.
void Shuffle(std::vector<int>& items, FoldRandom& random)
{
    for (size_t i = items.size(); i > 1; --i) {
        const size_t j = random.Below(static_cast<uint32_t>(i));
        std::swap(items[i - 1], items[j]);
    }
}

// Rows dealt to fold f become its testing part; every other row trains.
std::vector<FoldRows> FoldsFromDeal(const std::vector<int>& foldOf, int k)
{
    std::vector<FoldRows> folds(static_cast<size_t>(k));
    // Each row lands in exactly one list of every fold: with k = 3, a row dealt to fold 1 tests in
    // fold 1 and trains in folds 0 and 2. Rows are visited in order, so every list stays
    // ascending; an entry outside 0..k-1 only ever trains.
    for (size_t row = 0; row < foldOf.size(); ++row)
        for (int f = 0; f < k; ++f)
            (foldOf[row] == f ? folds[static_cast<size_t>(f)].testing : folds[static_cast<size_t>(f)].training)
                .push_back(static_cast<int>(row));
    return folds;
}

}  // namespace

// Returns k folds, or none when k or the row count is below 1; the Split scheme ignores seed.
std::vector<FoldRows> MakeFolds(const Dataset& data, FoldScheme scheme, int k, int trainPercent, uint32_t seed)
{
    const int n = data.rows();
    if (k < 1 || n < 1)
        return {};
    if (scheme == FoldScheme::Split) {
        // The walk of the Split command: split r starts r x size rows on, cyclically.
        const int size = std::clamp(TrainingSize(n, trainPercent), 0, n);
        std::vector<FoldRows> folds(static_cast<size_t>(k));
        for (int r = 0; r < k; ++r) {
            // The product is taken in 64 bits, so a large r x size cannot overflow before the
            // modulo.
            int index = static_cast<int>(static_cast<int64_t>(r) * size % n);
            FoldRows& fold = folds[static_cast<size_t>(r)];
            for (int i = 0; i < n; ++i) {
                (i < size ? fold.training : fold.testing).push_back(index);
                if (++index == n)
                    index = 0;
            }
        }
        return folds;
    }
    // The generator exists only for the dealt schemes, and the shuffles below draw from it in a
    // fixed order, so a seed fixes the folds.
    FoldRandom random(seed);
    std::vector<int> foldOf(static_cast<size_t>(n), 0);
    if (scheme == FoldScheme::Shuffled) {
        std::vector<int> order(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            order[static_cast<size_t>(i)] = i;
        Shuffle(order, random);
        // Position i of the shuffled order goes to fold i mod k, so fold sizes differ by one at
        // most and every row tests in exactly one fold.
        for (int i = 0; i < n; ++i)
            foldOf[static_cast<size_t>(order[static_cast<size_t>(i)])] = i % k;
        return FoldsFromDeal(foldOf, k);
    }
    // Stratified: the rows of each decision code (the unknown code 0 first,
    // then 1, 2, ...) are shuffled and dealt round the folds, each value
    // starting at the fold after the one where the previous value stopped, so
    // that the fold sizes too differ by one at most.
    const int decision = data.decisionColumn();
    std::vector<int> codes(static_cast<size_t>(n));
    // The decision codes are copied out once; the highest code sets the number of buckets.
    data.CopyColumn(decision, codes.data());
    int highest = 0;
    for (int code : codes)
        highest = std::max(highest, code);
    std::vector<std::vector<int>> byCode(static_cast<size_t>(highest) + 1);
    for (int row = 0; row < n; ++row) {
        // Negative codes are put with the unknown code 0, so byCode is never indexed below zero.
        const int code = std::max(0, codes[static_cast<size_t>(row)]);
        byCode[static_cast<size_t>(code)].push_back(row);
    }
    // next carries on across codes: with k = 3, four rows of code 1 go to folds 0, 1, 2 and 0, and
    // the first row of code 2 then goes to fold 1.
    int next = 0;
    for (std::vector<int>& rows : byCode) {
        Shuffle(rows, random);
        for (int row : rows) {
            foldOf[static_cast<size_t>(row)] = next;
            next = (next + 1) % k;
        }
    }
    return FoldsFromDeal(foldOf, k);
}

// ---------------------------------------------------------------- confusion matrix

int64_t ConfusionMatrix::RowTotal(int row) const
{
    // The sum runs over every column, the unclassified one included, so it counts all examples of
    // that actual class.
    int64_t sum = 0;
    for (int c = 0; c < columns(); ++c)
        sum += at(row, c);
    return sum;
}

int64_t ConfusionMatrix::ColumnTotal(int column) const
{
    int64_t sum = 0;
    for (int r = 0; r < static_cast<int>(actual.size()); ++r)
        sum += at(r, column);
    return sum;
}

int64_t ConfusionMatrix::Total() const
{
    int64_t sum = 0;
    for (int64_t cell : cells)
        sum += cell;
    return sum;
}

// An empty matrix (no cells) takes a copy of other; this is how the first fold seeds a learner's
// sum.
void ConfusionMatrix::Add(const ConfusionMatrix& other)
{
    if (cells.empty()) {
        *this = other;
        return;
    }
    // Folds of one table share its decision values; a column that only one
    // side's rules name is added to the labels.
    if (other.predicted != predicted || other.actual != actual) {
        // merged keeps this matrix's actual rows and predicted labels, then appends each predicted
        // label of other that it lacks, ahead of the trailing unclassified column.
        ConfusionMatrix merged;
        merged.actual = actual;
        merged.predicted = predicted;
        for (const std::string& label : other.predicted)
            if (std::find(merged.predicted.begin(), merged.predicted.end(), label) == merged.predicted.end())
                merged.predicted.push_back(label);
        // columns() counts the predicted labels plus the unclassified column, as ConfusionOf lays
        // them out.
        merged.cells.assign(merged.actual.size() * static_cast<size_t>(merged.columns()), 0);
        const auto addInto = [&merged](const ConfusionMatrix& m) {
            // Rows are added by position, not by label; rows of m beyond merged's actual rows are
            // not added.
            for (int r = 0; r < static_cast<int>(m.actual.size()) && r < static_cast<int>(merged.actual.size()); ++r)
                for (int c = 0; c < m.columns(); ++c) {
                    // m's columns past its labels (its unclassified column) go to merged's last
                    // column; every other column goes to the merged column with the same label,
                    // which the merge above has made sure exists.
                    int target = merged.columns() - 1;
                    if (c < static_cast<int>(m.predicted.size()))
                        target = static_cast<int>(
                            std::find(merged.predicted.begin(), merged.predicted.end(), m.predicted[c]) -
                            merged.predicted.begin());
                    merged.cells[static_cast<size_t>(r) * static_cast<size_t>(merged.columns()) +
                                 static_cast<size_t>(target)] += m.at(r, c);
                }
        };
        addInto(*this);
        addInto(other);
        *this = std::move(merged);
        return;
    }
    // With equal labels both layouts match, so the cells are summed one by one.
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] += other.cells[i];
}

ConfusionMatrix ConfusionOf(const dTable& table, const ValueList& labels, const std::vector<int>& predicted)
{
    return ConfusionOf(TestRows(table), labels, predicted);
}

// predicted holds one code per testing example, numbered from 1 by labels; 0, or any code outside
// labels, counts as unclassified.
ConfusionMatrix ConfusionOf(const TestRows& rows, const ValueList& labels, const std::vector<int>& predicted)
{
    ConfusionMatrix matrix;
    // The actual rows are the first concepts labels, so row r lines up with predicted column r;
    // MeasuresOf relies on this for the diagonal.
    const int concepts = std::min(rows.decisionValueCount(), labels.size());
    for (int j = 0; j < concepts; ++j)
        matrix.actual.push_back(labels[j]);
    matrix.predicted = labels.values();
    matrix.cells.assign(static_cast<size_t>(concepts) * static_cast<size_t>(matrix.columns()), 0);
    const int unclassified = matrix.columns() - 1;
    for (int k = 0; k < rows.count(); ++k) {
        const int own = rows.code(k, rows.decisionColumn());
        // Examples whose own decision is unknown (0) or lies beyond those labels are not counted
        // at all.
        if (own < 1 || own > concepts)
            continue;
        // A predicted vector shorter than rows counts the remaining examples as unclassified. With
        // labels {yes, no}, own code 1 and prediction 2 adds to cell (0, 1); prediction 0 adds to
        // cell (0, 2).
        const int p = k < static_cast<int>(predicted.size()) ? predicted[static_cast<size_t>(k)] : 0;
        const int column = p >= 1 && p <= labels.size() ? p - 1 : unclassified;
        ++matrix.cells[static_cast<size_t>(own - 1) * static_cast<size_t>(matrix.columns()) +
                       static_cast<size_t>(column)];
    }
    return matrix;
}

ConfusionMatrix ConfusionOfRun(const dTable& table, const RuleSet& rules, const CheckerOptions& options,
                               const AccuracyRun& run)
{
    return ConfusionOfRun(TestRows(table), rules, options, run);
}

ConfusionMatrix ConfusionOfRun(const TestRows& rows, const RuleSet& rules, const CheckerOptions& options,
                               const AccuracyRun& run)
{
    // The rules are fitted to these rows again to get the decision value list that numbers run's
    // predicted codes, with the same unordered choice the run was given.
    FittedRules fitted;
    FitRules(rules, rows, options.treatAsUnordered, fitted);
    return ConfusionOf(rows, fitted.decisionValues, run.classification.predicted);
}

// Precision is the diagonal cell over its column total, recall the diagonal over the row total
// (which includes unclassified examples), and F1 their harmonic mean. A row with 8 correct, 1
// predicted as another class and 1 unclassified, in a column totalling 10, gives precision 0.8,
// recall 0.8 and F1 0.8.
std::vector<ClassMeasures> MeasuresOf(const ConfusionMatrix& matrix)
{
    std::vector<ClassMeasures> measures;
    for (int r = 0; r < static_cast<int>(matrix.actual.size()); ++r) {
        ClassMeasures m;
        m.label = matrix.actual[static_cast<size_t>(r)];
        const int64_t correct = matrix.at(r, r);
        const int64_t predictedAs = matrix.ColumnTotal(r);
        m.support = matrix.RowTotal(r);
        // A class never predicted leaves precision undefined, and a class with no example leaves
        // recall undefined; in either case F1 stays undefined.
        if (predictedAs > 0)
            m.precision = {true, static_cast<double>(correct) / static_cast<double>(predictedAs)};
        if (m.support > 0)
            m.recall = {true, static_cast<double>(correct) / static_cast<double>(m.support)};
        if (m.precision.defined && m.recall.defined) {
            const double sum = m.precision.value + m.recall.value;
            // When precision and recall are both zero, F1 is 0 instead of a division by zero.
            m.f1 = {true, sum > 0.0 ? 2.0 * m.precision.value * m.recall.value / sum : 0.0};
        }
        measures.push_back(m);
    }
    return measures;
}

// Returns the mean and the population standard deviation (divided by the count, not the count
// minus one); an empty list gives a default Summary. For 2, 4 and 6 the mean is 4 and the
// deviation is sqrt(8/3), about 1.633.
Summary Summarize(const std::vector<double>& values)
{
    Summary s;
    if (values.empty())
        return s;
    double sum = 0.0;
    for (double v : values)
        sum += v;
    const double count = static_cast<double>(values.size());
    s.mean = sum / count;
    double squares = 0.0;
    for (double v : values)
        squares += (v - s.mean) * (v - s.mean);
    s.deviation = std::sqrt(squares / count);
    return s;
}

// ---------------------------------------------------------------- the t distribution

namespace {

// The continued fraction of the regularized incomplete beta function,
// evaluated by the modified Lentz method; it converges fast for
// x < (a + 1) / (a + b + 2).
double BetaFraction(double a, double b, double x)
{
    // tiny replaces any denominator or term that reaches zero, so the recurrence never divides by
    // zero.
    constexpr double tiny = 1e-300;
    const auto guard = [](double v) { return std::fabs(v) < tiny ? tiny : v; };
    double c = 1.0;
    double d = 1.0 / guard(1.0 - (a + b) * x / (a + 1.0));
    double result = d;
    // At most 500 rounds; the loop ends early once a round's factor is within 1e-15 of 1.
    for (int m = 1; m <= 500; ++m) {
        const double m2 = 2.0 * m;
        // The even step, then the odd step, of the fraction's coefficients.
        double coefficient = m * (b - m) * x / ((a + m2 - 1.0) * (a + m2));
        d = 1.0 / guard(1.0 + coefficient * d);
        c = guard(1.0 + coefficient / c);
        result *= d * c;
        coefficient = -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1.0));
        d = 1.0 / guard(1.0 + coefficient * d);
        c = guard(1.0 + coefficient / c);
        const double step = d * c;
        result *= step;
        if (std::fabs(step - 1.0) < 1e-15)
            break;
    }
    return result;
}

// I_x(a, b), the regularized incomplete beta function.
double IncompleteBeta(double a, double b, double x)
{
    // The ends are exact (I_0 = 0, I_1 = 1), and returning early keeps both logarithms below
    // finite.
    if (x <= 0.0)
        return 0.0;
    if (x >= 1.0)
        return 1.0;
    // The front factor x^a (1 - x)^b / B(a, b) is built in logarithms so that large a or b cannot
    // overflow; log1p keeps 1 - x accurate for small x.
    const double logFront = LogGamma(a + b) - LogGamma(a) - LogGamma(b) + a * std::log(x) +
                            b * std::log1p(-x);
    // Below the bound the fraction converges directly. Above it, the symmetry I_x(a, b) = 1 -
    // I_{1-x}(b, a) moves the evaluation to where the fraction converges.
    if (x < (a + 1.0) / (a + b + 2.0))
        return std::exp(logFront) * BetaFraction(a, b, x) / a;
    return 1.0 - std::exp(logFront) * BetaFraction(b, a, 1.0 - x) / b;
}

}  // namespace

double StudentTCdf(double t, int df)
{
    // Fewer than one degree of freedom gives 0.5.
    if (df < 1)
        return 0.5;
    if (std::isinf(t))
        return t > 0 ? 1.0 : 0.0;
    const double v = static_cast<double>(df);
    // P(|T| > |t|) = I_{v / (v + t^2)}(v / 2, 1 / 2).
    const double tails = IncompleteBeta(v / 2.0, 0.5, v / (v + t * t));
    // Half of the two-tailed mass lies on each side. For t = 0 the argument is 1, tails is 1 and
    // the result is 0.5.
    return t > 0 ? 1.0 - tails / 2.0 : tails / 2.0;
}

// Inverts StudentTCdf by search: p = 0.5 or df below 1 gives 0, and p below 0.5 is answered by
// symmetry from 1 - p. For p = 0.975 and 9 degrees of freedom the result is near 2.262.
double StudentTQuantile(double p, int df)
{
    if (p == 0.5 || df < 1)
        return 0.0;
    if (p < 0.5)
        return -StudentTQuantile(1.0 - p, df);
    double low = 0.0;
    double high = 1.0;
    // The upper end doubles until it brackets p; the cap ends the doubling for p at or near 1.
    while (StudentTCdf(high, df) < p && high < 1e12)
        high *= 2.0;
    // Bisection: the CDF is increasing, and 200 halvings reach the last bit.
    for (int i = 0; i < 200 && high - low > 1e-13 * high; ++i) {
        const double mid = (low + high) / 2.0;
        if (StudentTCdf(mid, df) < p)
            low = mid;
        else
            high = mid;
    }
    return (low + high) / 2.0;
}

// Pairs the two per-fold lists over their common length; fewer than two pairs returns a default
// PairedTest. The variance of the differences divides by k - 1, and t is the mean over sqrt((1/k +
// testTrainRatio) x variance).
PairedTest CorrectedPairedTTest(const std::vector<double>& a, const std::vector<double>& b, double testTrainRatio)
{
    PairedTest test;
    const size_t k = std::min(a.size(), b.size());
    if (k < 2)
        return test;
    std::vector<double> d(k);
    double sum = 0.0;
    for (size_t j = 0; j < k; ++j) {
        d[j] = a[j] - b[j];
        sum += d[j];
    }
    test.meanDifference = sum / static_cast<double>(k);
    double squares = 0.0;
    for (double v : d)
        squares += (v - test.meanDifference) * (v - test.meanDifference);
    const double variance = squares / static_cast<double>(k - 1);
    test.deviation = std::sqrt(variance);
    test.degreesOfFreedom = static_cast<int>(k) - 1;
    // This is the two-sided 5 percent critical value.
    test.critical = StudentTQuantile(0.975, test.degreesOfFreedom);
    // Differences equal up to rounding count as not varying.
    if (variance <= 1e-24 * std::max(1.0, test.meanDifference * test.meanDifference)) {
        test.tDefined = false;
        // With no spread, a nonzero mean difference counts as significant with p = 0, and a zero
        // difference as not significant with p = 1.
        test.pValue = test.meanDifference == 0.0 ? 1.0 : 0.0;
        test.significant = test.meanDifference != 0.0;
        return test;
    }
    test.tDefined = true;
    // With k = 10, ratio 1/9, variance 4 and mean 2: t = 2 / sqrt(0.2111 x 4), about 2.18. That is
    // below the critical 2.262, so the difference is not significant.
    test.t = test.meanDifference / std::sqrt((1.0 / static_cast<double>(k) + testTrainRatio) * variance);
    // Two-sided p: twice the lower-tail probability of -|t|.
    test.pValue = 2.0 * StudentTCdf(-std::fabs(test.t), test.degreesOfFreedom);
    test.significant = std::fabs(test.t) > test.critical;
    return test;
}

// For each rule: how many of its conditions are not true pairs, which testing examples list it in
// their coverage, and which of those have a negative cell value.
std::vector<RuleCoverage> CoverageOfRules(const RuleSet& rules, const Classification& classification)
{
    // The vector is sized from ruleCount clamped at zero, so a negative count gives an empty
    // result.
    std::vector<RuleCoverage> result(static_cast<size_t>(std::max(rules.ruleCount, 0)));
    for (int i = 0; i < rules.ruleCount; ++i)
        for (const avPair& pair : rules.conditions[static_cast<size_t>(i)])
            if (!pair.isTruePair())
                ++result[static_cast<size_t>(i)].conditions;
    const CoverageMatrix& coverage = classification.coverage;
    for (int k = 0; k < coverage.examples(); ++k)
        for (CoverageMatrix::Cell cell : coverage.covering(k)) {
            const int rule = CoverageMatrix::RuleOf(cell);
            // Cells naming a rule outside the set are skipped.
            if (rule < 0 || rule >= rules.ruleCount)
                continue;
            RuleCoverage& r = result[static_cast<size_t>(rule)];
            r.covered.push_back(k);
            if (CoverageMatrix::ValueOf(cell) < 0)
                r.misclassified.push_back(k);
        }
    return result;
}

// ---------------------------------------------------------------- cross-validation

const char* LearnerName(Learner learner)
{
    // A value outside the listed learners gives the empty string.
    switch (learner) {
    case Learner::Aq:
        return "AQ";
    case Learner::Cn2:
        return "CN2";
    case Learner::Cn2Standard:
        return "CN2-standard";
    case Learner::Cn2StandardUnordered:
        return "CN2-standard unordered";
    case Learner::Ripper:
        return "RIPPER";
    }
    return "";
}

namespace {

// Passes a shared Progress on to worker threads one call at a time.
class SharedProgress {
public:
    // A null progress never asks to stop and drops every report.
    explicit SharedProgress(Progress* progress) : progress_(progress) {}
    bool StopRequested() const
    {
        if (!progress_)
            return false;
        // Every call into the caller's Progress holds the mutex, so worker threads never call it
        // at the same time; the mutex is mutable so that this const query can lock it.
        std::lock_guard<std::mutex> lock(mutex_);
        return progress_->StopRequested();
    }
    void Report(int64_t done, int64_t total, const std::string& phase)
    {
        if (!progress_)
            return;
        std::lock_guard<std::mutex> lock(mutex_);
        progress_->Report(done, total, phase);
    }

private:
    Progress* progress_;
    mutable std::mutex mutex_;
};

// A fold's own hook: the learner and the test stop when the whole run is
// asked to; their figures are not reported, the folds are.
class StopOnly : public Progress {
public:
    explicit StopOnly(SharedProgress& shared) : shared_(shared) {}
    // Progress figures from inside a fold are dropped; only CrossValidate's per-task report
    // reaches the shared hook.
    void Report(std::int64_t, std::int64_t, const std::string&) override {}
    bool StopRequested() const override { return shared_.StopRequested(); }

private:
    SharedProgress& shared_;
};

// The rule set that the text of the learned rules loads as. Where every name
// and value reads back as itself (the check before AQ and CN2 learn), that is
// the direct conversion; the other learners may meet a name or value that
// does not, and then go through the text. A fold that learned no rule has a
// rule set that classifies nothing, not a rule set in error.
RuleSet RulesAsLoaded(const RuleModel& model, MessageSink& sink)
{
    RuleSet rules;
    // An empty model gives an empty rule set marked complete, not one with errors.
    if (model.rules.empty()) {
        rules.loadComplete = 1;
        return rules;
    }
    // The check's own messages go to a NullSink, so making this choice shows nothing.
    NullSink quiet;
    if (CanWriteRulesOf(*model.schema, true, quiet))
        return ToRuleSet(model);
    // The time of day in the rule set's comment is never shown here.
    const std::string text = WriteRules(model, text::kStartTime + std::string("00:00:00\r\n") + text::kStopTime +
                                                   "00:00:00\r\n");
    // Text that fails to load gives a rule set flagged hasErrors that is still marked complete;
    // Load's messages go to sink.
    if (!rules.Load(text, sink))
        rules.hasErrors = 1;
    rules.loadComplete = 1;
    return rules;
}

// One learner on one fold, with the messages it showed.
struct Task {
    // Records the task's messages for the ordered replay; ok and outcome are set only at the end
    // of a successful run.
    RecordingSink sink;
    bool ok = false;
    FoldOutcome outcome;
};

// Learns on the fold's training rows, turns the model into a rule set and classifies the testing
// rows, filling task.outcome. A refusal leaves task.ok false with its messages in task.sink; a
// stop does the same without any message.
void RunTask(const Dataset& data, const FoldRows& rows, Learner learner, const CrossValidationOptions& options,
             SharedProgress& shared, Task& task)
{
    StopOnly stop(shared);
    // The training part is a view of the table's rows that carries the
    // table's flags along, as a copied sub-table does.
    LearnOptions learning;
    learning.table = options.learning;
    LearnHooks hooks;
    hooks.notes = &task.sink;
    Outcome<RuleModel> learned =
        Learn(learner, data.Rows(rows.training, Dataset::Facts::ofSource), learning, &stop, hooks);
    if (!learned) {
        // A stop is not shown as a refusal.
        if (!learned.stopped)
            task.sink.show(learned.refusal().kind, MessageSink::kCaption, learned.refusal().text);
        return;
    }
    const RuleSet rules = RulesAsLoaded(*learned, task.sink);
    // The test reads the fold's rows of the dataset in place; no report is written.
    const Dataset testView = data.Rows(rows.testing, Dataset::Facts::ofSource);
    const TestRows testing(testView);
    CheckerOptions checker = options.checker;
    // An explicit unordered option wins; otherwise the rule set's own flag decides.
    checker.treatAsUnordered = options.unordered ? *options.unordered : rules.unordered == 1;
    // The distribution vote defaults on only for CN2-standard unordered, and whenever it is on it
    // forces the unordered reading.
    const bool distribution = options.distributionVote.value_or(learner == Learner::Cn2StandardUnordered);
    if (distribution)
        checker.treatAsUnordered = true;
    // The training view is built only for the vote. It stays alive here until the run ends,
    // because TestRows reads it in place.
    const Dataset trainingView = distribution ? data.Rows(rows.training, Dataset::Facts::ofSource) : Dataset();
    const AccuracyRun run = distribution ? ClassifyRowsByDistributions(testing, rules, TestRows(trainingView), checker,
                                                                       task.sink, &stop)
                                         : ClassifyRows(testing, rules, checker, task.sink, &stop);
    if (!run.ok)
        return;
    FoldOutcome& o = task.outcome;
    o.training = static_cast<int>(rows.training.size());
    o.testing = static_cast<int>(rows.testing.size());
    o.rules = rules.ruleCount;
    o.errors = run.counts.missedTotal;
    o.errorRate = run.errorRate();
    // Unclassified examples are those predicted 0. The rate is a percentage of the testing rows,
    // and 0 for an empty testing part.
    for (int p : run.classification.predicted)
        if (p == 0)
            ++o.unclassified;
    o.unclassifiedRate = o.testing > 0 ? static_cast<double>(o.unclassified) / o.testing * 100.0 : 0.0;
    // The matrix uses the same checker, so FitRules numbers the classes as the run did.
    o.confusion = ConfusionOfRun(testing, rules, checker, run);
    task.ok = true;
}

}  // namespace

EvaluationStatus CrossValidate(const dTable& table, const std::string& tableTitle,
                               const CrossValidationOptions& options, MessageSink& sink, CrossValidation& out,
                               Progress* progress)
{
    // The table's rows as a dataset that carries its flags along; it refuses
    // what Split refuses, in the same order.
    return CrossValidate(Dataset::FromTable(table, Dataset::Facts::ofSource), tableTitle, options, sink, out, progress);
}

EvaluationStatus CrossValidate(const Dataset& data, const std::string& tableTitle,
                               const CrossValidationOptions& options, MessageSink& sink, CrossValidation& out,
                               Progress* progress)
{
    // out is reset first, so a refused or stopped run leaves an empty result.
    out = CrossValidation();
    // The refusals of a table that cannot be split (CanSplit's), in its order.
    if (data.empty() || data.columns() < 1) {
        sink.error(StringText(msg::kTableErrorsLearn));
        return EvaluationStatus::Refused;
    }
    // The order decides which message shows. A positive fold count above the row count is refused
    // as too few examples; a zero or negative count passes this check and is refused by the next.
    if (data.rows() < options.folds) {
        sink.error(StringText(msg::kTooFewExamples));
        return EvaluationStatus::Refused;
    }
    if (options.folds <= 0) {
        sink.error(StringText(msg::kInvalidSubTables));
        return EvaluationStatus::Refused;
    }
    // The folds are dealt from these rows, and every fold learns from a view of them.
    const std::vector<FoldRows> folds =
        MakeFolds(data, options.scheme, options.folds, options.trainPercent, options.seed);
    // Task i is fold i / learners with learner i mod learners, so the learners of one fold are
    // adjacent: with two learners, task 5 is fold index 2 with the second learner.
    const int learners = static_cast<int>(options.learners.size());
    const int taskCount = static_cast<int>(folds.size()) * learners;
    std::vector<Task> tasks(static_cast<size_t>(taskCount));

    SharedProgress shared(progress);
    std::atomic<int> doneTasks{0};
    // Holds the lowest failed task index, and INT_MAX while no task has failed.
    std::atomic<int> firstFailure{INT_MAX};
    std::atomic<bool> stopped{false};
    // Tasks go out fold by fold; each is computed alone from the table, so
    // the figures are the same whatever thread runs it. After a failure or
    // a stop request the tasks not yet started are skipped.
    const auto work = [&](std::size_t at) {
        const int i = static_cast<int>(at);
        // Tasks above the lowest failure are skipped because their messages would never be
        // replayed. Lower tasks still run, so the replay up to the failure is complete.
        if (i > firstFailure.load() || stopped.load())
            return;
        // A stop request is checked before each task and latched in stopped.
        if (shared.StopRequested()) {
            stopped.store(true);
            return;
        }
        const int fold = i / learners;
        const Learner learner = options.learners[static_cast<size_t>(i % learners)];
        Task& task = tasks[static_cast<size_t>(i)];
        RunTask(data, folds[static_cast<size_t>(fold)], learner, options, shared, task);
        if (!task.ok) {
            int seen = firstFailure.load();
            // Lowers firstFailure to i unless a lower failure is already recorded; a failed
            // exchange reloads seen, so the loop ends once i is no longer lower.
            while (i < seen && !firstFailure.compare_exchange_weak(seen, i)) {
            }
        }
        // Counts finished tasks (skipped ones are not counted) and reports the fold and learner
        // just done.
        const int done = doneTasks.fetch_add(1) + 1;
        shared.Report(done, taskCount,
                      Format("fold %d of %d, %s", fold + 1, static_cast<int>(folds.size()), LearnerName(learner)));
    };
    // A non-positive thread option falls back to the hardware concurrency; max keeps at least one
    // thread, because that query can return 0.
    const int threads = options.threads > 0 ? options.threads : static_cast<int>(std::thread::hardware_concurrency());
    ParallelFor(static_cast<std::size_t>(taskCount), work, 1, std::max(1, threads));

    // A stop gives Stopped without replaying any message.
    if (stopped.load() || shared.StopRequested())
        return EvaluationStatus::Stopped;
    // The messages of every task up to the first failure, in task order: what
    // a run of one fold after another would have shown.
    for (int i = 0; i < taskCount; ++i) {
        const Task& task = tasks[static_cast<size_t>(i)];
        for (const RecordingSink::Entry& entry : task.sink.shown)
            sink.show(entry.kind, entry.caption, entry.text);
        // A failed task's messages are shown first, then the whole run is refused.
        if (!task.ok)
            return EvaluationStatus::Refused;
    }

    out.scheme = options.scheme;
    out.folds = static_cast<int>(folds.size());
    out.trainPercent = options.trainPercent;
    out.seed = options.seed;
    out.tableTitle = tableTitle;
    // For each learner the fold outcomes are taken in fold order: confusion matrices are summed
    // through Add, counts are pooled, and per-fold rates and rule counts are summarized.
    for (int l = 0; l < learners; ++l) {
        LearnerEvaluation e;
        e.learner = options.learners[static_cast<size_t>(l)];
        std::vector<double> errorRates, unclassifiedRates, ruleCounts;
        for (int f = 0; f < out.folds; ++f) {
            FoldOutcome& o = tasks[static_cast<size_t>(f * learners + l)].outcome;
            errorRates.push_back(o.errorRate);
            unclassifiedRates.push_back(o.unclassifiedRate);
            ruleCounts.push_back(o.rules);
            e.confusion.Add(o.confusion);
            e.tested += o.testing;
            e.errors += o.errors;
            e.unclassified += o.unclassified;
            // The outcome is moved only after its confusion matrix and counts have been read.
            e.folds.push_back(std::move(o));
        }
        e.errorRate = Summarize(errorRates);
        e.unclassifiedRate = Summarize(unclassifiedRates);
        e.rules = Summarize(ruleCounts);
        out.learners.push_back(std::move(e));
    }
    // Only with exactly two learners and at least two folds. Learner 0's rates come first, so a
    // positive mean difference means learner 0 erred more.
    if (out.learners.size() == 2 && out.folds >= 2) {
        double testing = 0.0, training = 0.0;
        for (const FoldRows& fold : folds) {
            // The ratio is total testing rows over total training rows across the folds: ten dealt
            // folds of a 100-row table give 100 over 900, which is 1/9.
            testing += static_cast<double>(fold.testing.size());
            training += static_cast<double>(fold.training.size());
        }
        std::vector<double> a, b;
        for (int f = 0; f < out.folds; ++f) {
            a.push_back(out.learners[0].folds[static_cast<size_t>(f)].errorRate);
            b.push_back(out.learners[1].folds[static_cast<size_t>(f)].errorRate);
        }
        out.paired = CorrectedPairedTTest(a, b, training > 0.0 ? testing / training : 0.0);
    }
    return EvaluationStatus::Done;
}

// ---------------------------------------------------------------- texts

namespace {

// An undefined measure prints as "-".
std::string MeasureText(const Measure& m) { return m.defined ? Format("%.3f", m.value) : std::string("-"); }

std::string SchemeText(const CrossValidation& e)
{
    // Stratified breaks out to the final return.
    switch (e.scheme) {
    case FoldScheme::Split:
        return Format("%d splits of the table, %d percent for training", e.folds, e.trainPercent);
    case FoldScheme::Shuffled:
        return Format("%d folds, shuffled with seed %u", e.folds, e.seed);
    case FoldScheme::Stratified:
        break;
    }
    return Format("%d folds, stratified by the decision, seed %u", e.folds, e.seed);
}

// A cell of a CSV line: quoted when it holds a comma, a quote or a line break.
std::string CsvCell(const std::string& text)
{
    // Text without those characters is returned as is. Otherwise it is quoted and every quote is
    // doubled, so a"b,c becomes "a""b,c".
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string JsonString(const std::string& text)
{
    std::string s = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            s += '\\';
            s += static_cast<char>(c);
        } else if (c < 0x20) {
            s += Format("\\u%04x", c);
        } else {
            s += static_cast<char>(c);
        }
    }
    return s + "\"";
}

// Infinite or NaN values, which JSON cannot hold, become null; undefined measures become null too.
std::string JsonNumber(double v) { return std::isfinite(v) ? Format("%.6g", v) : std::string("null"); }
std::string JsonMeasure(const Measure& m) { return m.defined ? Format("%.6g", m.value) : std::string("null"); }

// The predicted list ends with an "unclassified" label, so it has one entry per cell column. Each
// real label is therefore followed by a comma.
std::string ConfusionJson(const ConfusionMatrix& matrix)
{
    std::string s = "{\"actual\": [";
    for (size_t i = 0; i < matrix.actual.size(); ++i)
        s += (i ? ", " : "") + JsonString(matrix.actual[i]);
    s += "], \"predicted\": [";
    for (size_t i = 0; i < matrix.predicted.size(); ++i)
        s += JsonString(matrix.predicted[i]) + ", ";
    s += "\"unclassified\"], \"cells\": [";
    for (int r = 0; r < static_cast<int>(matrix.actual.size()); ++r) {
        s += r ? ", [" : "[";
        for (int c = 0; c < matrix.columns(); ++c)
            s += Format(c ? ", %lld" : "%lld", static_cast<long long>(matrix.at(r, c)));
        s += "]";
    }
    s += "], \"classes\": [";
    const std::vector<ClassMeasures> measures = MeasuresOf(matrix);
    for (size_t i = 0; i < measures.size(); ++i) {
        const ClassMeasures& m = measures[i];
        s += (i ? ", " : "") + std::string("{\"class\": ") + JsonString(m.label) +
             ", \"precision\": " + JsonMeasure(m.precision) + ", \"recall\": " + JsonMeasure(m.recall) +
             ", \"f1\": " + JsonMeasure(m.f1) + Format(", \"support\": %lld}", static_cast<long long>(m.support));
    }
    return s + "]}";
}

}  // namespace

// Writes one line per fold with its sizes and error rate, then the learner's mean and standard
// deviation of the fold error rates.
std::string FoldLines(const LearnerEvaluation& learner)
{
    std::string out;
    for (size_t f = 0; f < learner.folds.size(); ++f) {
        const FoldOutcome& o = learner.folds[f];
        AppendFormat(out, "Fold %d: training %d, testing %d, error rate %4.3f percent\r\n", static_cast<int>(f) + 1,
                     o.training, o.testing, o.errorRate);
    }
    AppendFormat(out, "Mean error rate: %4.3f percent\r\n", learner.errorRate.mean);
    AppendFormat(out, "Standard deviation: %4.3f percent\r\n", learner.errorRate.deviation);
    return out;
}

std::string ConfusionText(const ConfusionMatrix& matrix)
{
    // Columns as wide as their longest label or count; labels left-aligned,
    // counts right-aligned.
    std::vector<std::string> head{"actual \\ predicted"};
    for (const std::string& label : matrix.predicted)
        head.push_back(label);
    head.push_back("unclassified");
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < static_cast<int>(matrix.actual.size()); ++r) {
        // Each row holds the actual label plus one count per column, the same number of cells as
        // head; the width loop below indexes both by the same column.
        std::vector<std::string> row{matrix.actual[static_cast<size_t>(r)]};
        for (int c = 0; c < matrix.columns(); ++c)
            row.push_back(std::to_string(matrix.at(r, c)));
        rows.push_back(row);
    }
    std::vector<size_t> width(head.size(), 0);
    for (size_t c = 0; c < head.size(); ++c) {
        width[c] = head[c].size();
        for (const auto& row : rows)
            width[c] = std::max(width[c], row[c].size());
    }
    // line captures width by reference, so reassigning width further down makes it lay out the
    // per-class table.
    const auto line = [&width](const std::vector<std::string>& cells) {
        std::string s;
        for (size_t c = 0; c < cells.size(); ++c) {
            const std::string pad(width[c] - cells[c].size(), ' ');
            s += c == 0 ? cells[c] + pad : "  " + pad + cells[c];
        }
        // Trailing padding is trimmed, so a line never ends in spaces.
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s + "\r\n";
    };
    std::string out = "Confusion matrix (rows: actual decision, columns: predicted decision)\r\n";
    out += line(head);
    for (const auto& row : rows)
        out += line(row);
    out += "\r\nPer class (\"-\": undefined, the class was never predicted or has no example)\r\n";
    std::vector<std::vector<std::string>> table{{"class", "precision", "recall", "F1", "support"}};
    for (const ClassMeasures& m : MeasuresOf(matrix))
        table.push_back({m.label, MeasureText(m.precision), MeasureText(m.recall), MeasureText(m.f1),
                         std::to_string(m.support)});
    std::vector<size_t> w(5, 0);
    for (const auto& row : table)
        for (size_t c = 0; c < 5; ++c)
            w[c] = std::max(w[c], row[c].size());
    // The per-class table gets its own five column widths.
    width = w;
    for (const auto& row : table)
        out += line(row);
    return out;
}

// Learner a's error rates are the minuend of the differences, matching the order
// CorrectedPairedTTest was given.
std::string PairedTestText(const PairedTest& test, Learner a, Learner b)
{
    std::string out = Format("Paired test of %s against %s (corrected resampled t-test, Nadeau and Bengio 2003)\r\n",
                             LearnerName(a), LearnerName(b));
    AppendFormat(out, "Mean difference of error rates: %4.3f percent\r\n", test.meanDifference);
    AppendFormat(out, "Standard deviation of the differences: %4.3f percent\r\n", test.deviation);
    if (test.tDefined)
        AppendFormat(out, "t = %.4f with %d degrees of freedom, p = %.4f\r\n", test.t, test.degreesOfFreedom,
                     test.pValue);
    else
        AppendFormat(out, "t undefined: the difference is the same on every fold (%d degrees of freedom)\r\n",
                     test.degreesOfFreedom);
    AppendFormat(out, "Critical value at 5 percent: %.4f\r\n", test.critical);
    out += test.significant ? "The difference is significant at 5 percent.\r\n"
                            : "The difference is not significant at 5 percent.\r\n";
    return out;
}

// Fixed-width columns, where %% prints a percent sign. The Total line's rates are over all pooled
// testing examples, which can differ from the mean of the fold rates when fold sizes differ.
std::string EvaluationText(const CrossValidation& e)
{
    std::string out = "Cross-validation of " + e.tableTitle + "\r\n" + SchemeText(e) + "\r\n";
    for (const LearnerEvaluation& l : e.learners) {
        AppendFormat(out, "\r\n%s\r\n", LearnerName(l.learner));
        out += "Fold  Training  Testing  Rules  Error rate  Unclassified rate\r\n";
        for (size_t f = 0; f < l.folds.size(); ++f) {
            const FoldOutcome& o = l.folds[f];
            AppendFormat(out, "%4d  %8d  %7d  %5d  %9.3f%%  %16.3f%%\r\n", static_cast<int>(f) + 1, o.training,
                         o.testing, o.rules, o.errorRate, o.unclassifiedRate);
        }
        AppendFormat(out, "Mean  %8s  %7s  %5.1f  %9.3f%%  %16.3f%%\r\n", "", "", l.rules.mean, l.errorRate.mean,
                     l.unclassifiedRate.mean);
        AppendFormat(out, "S.D.  %8s  %7s  %5.1f  %9.3f%%  %16.3f%%\r\n", "", "", l.rules.deviation,
                     l.errorRate.deviation, l.unclassifiedRate.deviation);
        AppendFormat(out, "Total: %lld tested, %lld errors (%.3f percent), %lld unclassified (%.3f percent)\r\n",
                     static_cast<long long>(l.tested), static_cast<long long>(l.errors),
                     l.tested > 0 ? static_cast<double>(l.errors) / static_cast<double>(l.tested) * 100.0 : 0.0,
                     static_cast<long long>(l.unclassified),
                     l.tested > 0 ? static_cast<double>(l.unclassified) / static_cast<double>(l.tested) * 100.0
                                  : 0.0);
        out += "\r\n" + ConfusionText(l.confusion);
    }
    // paired is set only when there are exactly two learners, so learners[0] and learners[1]
    // exist.
    if (e.paired)
        out += "\r\n" + PairedTestText(*e.paired, e.learners[0].learner, e.learners[1].learner);
    return out;
}

// Undefined measures are written as empty cells.
std::string ConfusionCsv(const ConfusionMatrix& matrix)
{
    std::string out = "actual";
    for (const std::string& label : matrix.predicted)
        out += "," + CsvCell(label);
    out += ",unclassified\r\n";
    for (int r = 0; r < static_cast<int>(matrix.actual.size()); ++r) {
        out += CsvCell(matrix.actual[static_cast<size_t>(r)]);
        for (int c = 0; c < matrix.columns(); ++c)
            out += "," + std::to_string(matrix.at(r, c));
        out += "\r\n";
    }
    out += "\r\nclass,precision,recall,f1,support\r\n";
    for (const ClassMeasures& m : MeasuresOf(matrix)) {
        const auto cell = [](const Measure& v) { return v.defined ? Format("%.6f", v.value) : std::string(); };
        out += CsvCell(m.label) + "," + cell(m.precision) + "," + cell(m.recall) + "," + cell(m.f1) + "," +
               std::to_string(m.support) + "\r\n";
    }
    return out;
}

std::string EvaluationCsv(const CrossValidation& e)
{
    std::string out = "learner,fold,training,testing,rules,errors,error_rate,unclassified,unclassified_rate\r\n";
    for (const LearnerEvaluation& l : e.learners) {
        for (size_t f = 0; f < l.folds.size(); ++f) {
            const FoldOutcome& o = l.folds[f];
            AppendFormat(out, "%s,%d,%d,%d,%d,%d,%.6f,%d,%.6f\r\n", LearnerName(l.learner), static_cast<int>(f) + 1,
                         o.training, o.testing, o.rules, o.errors, o.errorRate, o.unclassified, o.unclassifiedRate);
        }
        // The mean and sd lines leave the count columns empty and fill only rules, error_rate and
        // unclassified_rate.
        AppendFormat(out, "%s,mean,,,%.6f,,%.6f,,%.6f\r\n", LearnerName(l.learner), l.rules.mean, l.errorRate.mean,
                     l.unclassifiedRate.mean);
        AppendFormat(out, "%s,sd,,,%.6f,,%.6f,,%.6f\r\n", LearnerName(l.learner), l.rules.deviation,
                     l.errorRate.deviation, l.unclassifiedRate.deviation);
    }
    for (const LearnerEvaluation& l : e.learners)
        out += "\r\n" + std::string(LearnerName(l.learner)) + "\r\n" + ConfusionCsv(l.confusion);
    if (e.paired) {
        const PairedTest& p = *e.paired;
        out += "\r\nmean_difference,sd_difference,t,df,p,critical_5,significant\r\n";
        // The Format temporary lives until the end of the full expression, so its c_str stays
        // valid through AppendFormat; an undefined t becomes an empty cell.
        AppendFormat(out, "%.6f,%.6f,%s,%d,%.6f,%.6f,%s\r\n", p.meanDifference, p.deviation,
                     p.tDefined ? Format("%.6f", p.t).c_str() : "", p.degreesOfFreedom, p.pValue, p.critical,
                     p.significant ? "yes" : "no");
    }
    return out;
}

std::string EvaluationJson(const CrossValidation& e)
{
    // Indexed by the scheme's integer value, so the names follow the enum's order.
    static const char* const kSchemes[] = {"split", "shuffled", "stratified"};
    std::string s = "{\"table\": " + JsonString(e.tableTitle) + ", \"folds\": " + std::to_string(e.folds) +
                    ", \"scheme\": \"" + kSchemes[static_cast<int>(e.scheme)] + "\"";
    // Split writes its training percent; the dealt schemes write their seed instead.
    if (e.scheme == FoldScheme::Split)
        s += ", \"train_percent\": " + std::to_string(e.trainPercent);
    else
        s += ", \"seed\": " + std::to_string(e.seed);
    s += ", \"learners\": [";
    for (size_t i = 0; i < e.learners.size(); ++i) {
        const LearnerEvaluation& l = e.learners[i];
        s += (i ? ",\n  " : "\n  ") + std::string("{\"learner\": \"") + LearnerName(l.learner) + "\", \"folds\": [";
        for (size_t f = 0; f < l.folds.size(); ++f) {
            const FoldOutcome& o = l.folds[f];
            s += (f ? ", " : "") +
                 Format("{\"training\": %d, \"testing\": %d, \"rules\": %d, \"errors\": %d, \"error_rate\": %s, "
                        "\"unclassified\": %d, \"unclassified_rate\": %s}",
                        o.training, o.testing, o.rules, o.errors, JsonNumber(o.errorRate).c_str(), o.unclassified,
                        JsonNumber(o.unclassifiedRate).c_str());
        }
        s += "], \"error_rate\": {\"mean\": " + JsonNumber(l.errorRate.mean) +
             ", \"sd\": " + JsonNumber(l.errorRate.deviation) + "}";
        s += ", \"unclassified_rate\": {\"mean\": " + JsonNumber(l.unclassifiedRate.mean) +
             ", \"sd\": " + JsonNumber(l.unclassifiedRate.deviation) + "}";
        s += ", \"rules\": {\"mean\": " + JsonNumber(l.rules.mean) + ", \"sd\": " + JsonNumber(l.rules.deviation) +
             "}";
        s += ", \"confusion\": " + ConfusionJson(l.confusion) + "}";
    }
    s += "\n]";
    if (e.paired) {
        const PairedTest& p = *e.paired;
        s += ", \"paired_test\": {\"mean_difference\": " + JsonNumber(p.meanDifference) +
             ", \"sd_difference\": " + JsonNumber(p.deviation) +
             ", \"t\": " + (p.tDefined ? JsonNumber(p.t) : std::string("null")) +
             ", \"df\": " + std::to_string(p.degreesOfFreedom) + ", \"p\": " + JsonNumber(p.pValue) +
             ", \"critical_5\": " + JsonNumber(p.critical) +
             ", \"significant\": " + (p.significant ? "true" : "false") + "}";
    }
    return s + "}\n";
}

// A single test's report: the titles, then the confusion matrix with its per-class measures.
std::string SingleTestText(const ConfusionMatrix& matrix, const std::string& tableTitle,
                           const std::string& rulesTitle)
{
    return "Rules " + rulesTitle + " tested on " + tableTitle + "\r\n\r\n" + ConfusionText(matrix);
}

}  // namespace veltrane
