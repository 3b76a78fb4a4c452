// Evaluation of learned rules on examples they were not learned from:
// folds (the Split walk, seeded shuffled folds, stratified folds), the
// confusion matrix with its per-class measures, cross-validation of one or
// two learners on the same folds, and the corrected resampled paired t-test
// of Nadeau and Bengio (2003) between two learners.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "veltrane/algorithms/checker.h"
#include "veltrane/algorithms/classify.h"
#include "veltrane/algorithms/dataset.h"
#include "veltrane/algorithms/learning.h"
#include "veltrane/model/messages.h"
#include "veltrane/model/progress.h"
#include "veltrane/model/ruleset.h"
#include "veltrane/model/table.h"
#include "veltrane/model/table_options.h"

namespace veltrane {

/// The pseudo-random generator of the folds: SplitMix64, whose draws are
/// fixed by the seed alone, so that a seed deals the same folds on every
/// platform and with every standard library.
class FoldRandom {
public:
    explicit FoldRandom(uint64_t seed) : state_(seed) {}
    uint64_t Next();
    /// A number from 0 to bound - 1 (bound > 0), without modulo bias.
    uint32_t Below(uint32_t bound);

private:
    uint64_t state_;
};

/// How the examples are dealt into folds.
enum class FoldScheme {
    /// The Split command's cyclic walk: K splits, trainPercent for training.
    Split,
    /// A seeded shuffle dealt into K folds whose sizes differ by one at most.
    Shuffled,
    /// Per decision value a seeded shuffle, dealt on from where the previous
    /// value stopped: every fold holds each value's count / K examples of it,
    /// rounded up or down.
    Stratified,
};

/// The examples of one fold by their row numbers in the dataset: in its
/// order, except for the Split walk, whose parts keep its cyclic order.
struct FoldRows {
    std::vector<int> training;
    std::vector<int> testing;
};

/// The folds of data under scheme: k folds (Split: k splits of trainPercent
/// percent for training). Expects 1 <= k <= data.rows().
std::vector<FoldRows> MakeFolds(const Dataset& data, FoldScheme scheme, int k, int trainPercent, uint32_t seed);

/// A confusion matrix: one row per decision value of the table (the actual
/// class), one column per predicted decision value and a last column for the
/// examples no rule classified. Examples whose own decision is unknown are
/// left out.
struct ConfusionMatrix {
    /// Row labels: the table's decision values.
    std::vector<std::string> actual;
    /// Column labels: the table's decision values, then those that only the
    /// rules name; the "unclassified" column comes after them.
    std::vector<std::string> predicted;
    /// actual.size() rows of predicted.size() + 1 cells, row after row.
    std::vector<int64_t> cells;

    int columns() const { return static_cast<int>(predicted.size()) + 1; }
    int64_t at(int row, int column) const
    {
        return cells[static_cast<size_t>(row) * static_cast<size_t>(columns()) + static_cast<size_t>(column)];
    }
    int64_t unclassified(int row) const { return at(row, columns() - 1); }
    int64_t RowTotal(int row) const;
    int64_t ColumnTotal(int column) const;
    int64_t Total() const;
    /// Adds the cells of other, which has the same labels.
    void Add(const ConfusionMatrix& other);
};

/// The matrix of one classification of table: predicted holds per example the
/// decision code assigned (0 when none); labels are the decision values the
/// codes name (FittedRules::decisionValues).
ConfusionMatrix ConfusionOf(const dTable& table, const ValueList& labels, const std::vector<int>& predicted);
ConfusionMatrix ConfusionOf(const TestRows& rows, const ValueList& labels, const std::vector<int>& predicted);

/// The matrix of one Rule Accuracy Test run of rules on table with options.
ConfusionMatrix ConfusionOfRun(const dTable& table, const RuleSet& rules, const CheckerOptions& options,
                               const AccuracyRun& run);
ConfusionMatrix ConfusionOfRun(const TestRows& rows, const RuleSet& rules, const CheckerOptions& options,
                               const AccuracyRun& run);

/// A measure that may be undefined (a division by zero); the texts show an
/// undefined measure as "-".
struct Measure {
    bool defined = false;
    double value = 0.0;
};

/// The measures of one actual class: precision = correct / predicted as the
/// class (undefined when the class is never predicted), recall = correct /
/// support (undefined when the class has no example), F1 their harmonic mean
/// (undefined when either is, 0 when both are 0).
struct ClassMeasures {
    std::string label;
    Measure precision;
    Measure recall;
    Measure f1;
    int64_t support = 0;
};

std::vector<ClassMeasures> MeasuresOf(const ConfusionMatrix& matrix);

/// Mean and standard deviation of per-fold figures: the left-to-right sum
/// divided by the count, and the population deviation.
struct Summary {
    double mean = 0.0;
    double deviation = 0.0;
};
Summary Summarize(const std::vector<double>& values);

/// The outcome of one learner on one fold.
struct FoldOutcome {
    int training = 0;
    int testing = 0;
    int rules = 0;
    /// Examples not classified or wrongly classified (the report's error count).
    int errors = 0;
    int unclassified = 0;
    /// errors and unclassified per testing example, in percent (100 for an
    /// empty testing part, as in the report).
    double errorRate = 100.0;
    double unclassifiedRate = 0.0;
    ConfusionMatrix confusion;
};

/// One learner over every fold.
struct LearnerEvaluation {
    Learner learner = Learner::Aq;
    std::vector<FoldOutcome> folds;
    ConfusionMatrix confusion;  ///< the sum over the folds
    Summary errorRate;
    Summary unclassifiedRate;
    Summary rules;
    int64_t tested = 0;
    int64_t errors = 0;
    int64_t unclassified = 0;
};

/// The corrected resampled t-test of two learners on the same folds:
/// d_j = error A - error B on fold j, t = mean(d) / sqrt((1/k + n2/n1) s^2)
/// with s^2 the sample variance of d and n2/n1 the testing to training size
/// ratio, k - 1 degrees of freedom, two-sided.
struct PairedTest {
    double meanDifference = 0.0;
    double deviation = 0.0;  ///< sample standard deviation of the differences
    /// false when the differences do not vary (t has no value); the
    /// difference then counts as significant when it is not 0.
    bool tDefined = false;
    double t = 0.0;
    int degreesOfFreedom = 0;
    double pValue = 1.0;
    double critical = 0.0;  ///< the two-sided 5% quantile of t
    bool significant = false;
};

/// The test of the per-fold error rates a and b (same length, 2 or more);
/// testTrainRatio is n2 / n1.
PairedTest CorrectedPairedTTest(const std::vector<double>& a, const std::vector<double>& b, double testTrainRatio);

/// Student's t distribution: P(T <= t) with df degrees of freedom.
double StudentTCdf(double t, int df);
/// The quantile: the t with StudentTCdf(t, df) = p, for 0 < p < 1.
double StudentTQuantile(double p, int df);

/// What one rule does in a classification: the examples it covers (ordered,
/// those it classifies as the first covering rule; unordered, every example
/// it covers) and, of these, those whose own decision is another.
struct RuleCoverage {
    int conditions = 0;
    std::vector<int> covered;
    std::vector<int> misclassified;
    int correct() const { return static_cast<int>(covered.size() - misclassified.size()); }
    /// correct / covered; undefined for a rule that covers nothing.
    Measure accuracy() const
    {
        return covered.empty() ? Measure{}
                               : Measure{true, static_cast<double>(correct()) / static_cast<double>(covered.size())};
    }
};

/// The coverage of every rule of rules in a classification made of them.
std::vector<RuleCoverage> CoverageOfRules(const RuleSet& rules, const Classification& classification);

/// What a cross-validation is asked to do.
struct CrossValidationOptions {
    std::vector<Learner> learners{Learner::Aq};
    FoldScheme scheme = FoldScheme::Stratified;
    int folds = 10;
    int trainPercent = 90;  ///< the Split walk only
    uint32_t seed = 1;
    /// Worker threads; 0 takes the hardware's count. The figures do not depend on it.
    int threads = 0;
    /// The learning settings (the Defaults dialog's).
    TableOptions learning;
    /// The test's order: the given one, else each learned rule set's own.
    std::optional<bool> unordered;
    CheckerOptions checker;
    /// Whether the test classifies by summed class distributions over the
    /// fold's training part (see distribution_vote.h), whatever the order;
    /// unset: only for the unordered likelihood-ratio CN2, whose rules are
    /// meant to be read so.
    std::optional<bool> distributionVote;
};

struct CrossValidation {
    FoldScheme scheme = FoldScheme::Stratified;
    int folds = 0;
    int trainPercent = 0;
    uint32_t seed = 0;
    std::string tableTitle;
    std::vector<LearnerEvaluation> learners;
    /// With two learners: the first against the second.
    std::optional<PairedTest> paired;
};

enum class EvaluationStatus { Done, Refused, Stopped };

/// Learns with each learner on the training part of each fold and runs the
/// Rule Accuracy Test of the rules on its testing part. Takes a loaded table.
/// Refusals (an empty table, with the message the front ends give a table in
/// error; a table that Split refuses for too few examples or a bad count;
/// then the learning and test refusals of the first fold that has one, in
/// fold order) go to sink. Folds
/// run on options.threads threads; a stopped run yields no result.
EvaluationStatus CrossValidate(const dTable& table, const std::string& tableTitle,
                               const CrossValidationOptions& options, MessageSink& sink, CrossValidation& out,
                               Progress* progress = nullptr);
/// The same on a dataset (its facts as the learners take them), with the
/// same refusals: no columns, fewer examples than folds, a fold count of 0
/// or less.
EvaluationStatus CrossValidate(const Dataset& data, const std::string& tableTitle,
                               const CrossValidationOptions& options, MessageSink& sink, CrossValidation& out,
                               Progress* progress = nullptr);

/// "AQ" or "CN2".
const char* LearnerName(Learner learner);

/// The fold lines of one learner, then "Mean error rate" and "Standard
/// deviation", in the command line's crossval format.
std::string FoldLines(const LearnerEvaluation& learner);

/// The confusion matrix and the per-class measures as readable text.
std::string ConfusionText(const ConfusionMatrix& matrix);

/// The paired test as readable text.
std::string PairedTestText(const PairedTest& test, Learner a, Learner b);

/// The whole evaluation as readable text, as CSV (blocks separated by an empty
/// line) and as JSON.
std::string EvaluationText(const CrossValidation& evaluation);
std::string EvaluationCsv(const CrossValidation& evaluation);
std::string EvaluationJson(const CrossValidation& evaluation);

/// One test's matrix and measures as readable text, CSV and JSON.
std::string SingleTestText(const ConfusionMatrix& matrix, const std::string& tableTitle,
                           const std::string& rulesTitle);
std::string ConfusionCsv(const ConfusionMatrix& matrix);

}  // namespace veltrane
