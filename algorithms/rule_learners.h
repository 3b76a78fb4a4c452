// The learners that stand beside AQ and CN2: CN2 with the likelihood-ratio
// test and the Laplace estimate (an ordered decision list, or unordered rules
// learned class by class), and a RIPPER-style learner. This file holds what
// they share: the statistics, a flat tally of (column, value, category)
// counts, and the one entry that runs a learner.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "veltrane/algorithms/coverage.h"
#include "veltrane/algorithms/api.h"
#include "veltrane/model/coded.h"
#include "veltrane/model/messages.h"
#include "veltrane/model/progress.h"
#include "veltrane/model/table_options.h"

namespace veltrane {

/// The likelihood-ratio statistic 2 * sum of f * ln(f / e) of observed counts
/// f against expected counts e = n * prior / priorTotal, n being the sum of
/// the observed counts. Categories with f = 0 add nothing; 0 when n or
/// priorTotal is 0. observed and prior are indexed alike.
double LikelihoodRatio(const std::vector<int>& observed, const std::vector<int>& prior);

/// The value x with P(X <= x) = confidence for a chi-square variable X with
/// dof degrees of freedom (dof >= 1, 0 <= confidence < 1).
double ChiSquareQuantile(double confidence, int dof);

/// The logarithm of the gamma function's magnitude, as std::lgamma gives it,
/// without writing the sign to the global that std::lgamma sets, so that
/// threads may call it at once.
double LogGamma(double x);

/// The Laplace accuracy estimate (correct + 1) / (covered + classes).
inline double LaplaceAccuracy(int correct, int covered, int classes)
{
    return (correct + 1.0) / (covered + static_cast<double>(classes));
}

/// Counts per (column, value, category) of a list of examples, in one flat
/// array, filled column by column from the index's codes. Unknown values
/// (code 0) are not counted.
class ValueTally {
public:
    /// Sizes the tally for the examples of index and categories 0 .. categories-1.
    ValueTally(const CoverageIndex& index, int categories);

    int categories() const { return categories_; }
    /// The largest value code of column a.
    int valueCount(int a) const { return valueCounts_[static_cast<size_t>(a)]; }

    /// Sets every count to 0, then counts each listed example k of category
    /// category[k] (a negative category skips the example) in every column
    /// whose skip entry is 0.
    void Fill(const std::vector<int>& examples, const std::vector<int>& category, const std::vector<char>& skip);

    int at(int a, int v, int cat) const
    {
        return counts_[static_cast<size_t>(offsets_[static_cast<size_t>(a)] + v * categories_ + cat)];
    }
    const int* cell(int a, int v) const { return &counts_[static_cast<size_t>(offsets_[static_cast<size_t>(a)] + v * categories_)]; }

private:
    const CoverageIndex& index_;
    int categories_ = 1;
    std::vector<int> valueCounts_;
    std::vector<int> offsets_;
    std::vector<int> counts_;
    std::vector<int> listed_, listedCategory_;  // Fill's examples that count, and their categories
};

/// A learned rule before it is stored: the complex as a coded rule and its decision.
struct LearnedRule {
    std::vector<int> complex;
    int decision = 0;
};

/// The rule list of learned rules: each gets its strength (covered examples
/// of its decision) and spread (covered examples) over the index's examples.
RuleList StoreRules(const std::vector<LearnedRule>& learned, const CoverageIndex& index);

/// The decision code of every example, -1 for an unknown decision.
std::vector<int> DecisionCodes(const Dataset& data);

/// The rules of learner (Cn2Standard, Cn2StandardUnordered or Ripper) from
/// data, which they take with its unknown values and conflicting examples;
/// the settings must be valid (CheckLearnerOptions). nullopt when stopped
/// (progress is then marked stopped). Learn (api.h) frames them.
std::optional<RuleList> LearnRules(Learner learner, const Dataset& data, const TableOptions& options,
                                   Progress* progress = nullptr);

}  // namespace veltrane
