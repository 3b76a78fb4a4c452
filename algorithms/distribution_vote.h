// Classification by summed class distributions, the way an unordered CN2
// rule set is meant to be read: every rule that covers an example adds the
// number of training examples of each class that it covers, and the class
// with the largest sum wins. The rule set stays an ordinary one; the
// distributions are counted on the training examples (a table's rows or a
// dataset's, read in place) when the test runs.
#pragma once

#include <string>
#include <vector>

#include "veltrane/algorithms/checker.h"
#include "veltrane/algorithms/classify.h"
#include "veltrane/model/messages.h"
#include "veltrane/model/progress.h"
#include "veltrane/model/ruleset.h"
#include "veltrane/model/table.h"
#include "veltrane/model/text_out.h"

namespace veltrane {

/// The formula text of the report header for this vote.
inline constexpr const char* kDistributionVoteText = "(class distribution in training)";

/// The class distribution of every rule over training: entry [rule][j] is
/// the number of training examples with decision code j (1-based; entry 0
/// unused) that the rule covers. A rule that names a column training lacks
/// covers nothing. TestRows(dataset) counts on a dataset or a view of one.
std::vector<std::vector<int>> RuleDistributions(const RuleSet& rules, const dTable& training);
std::vector<std::vector<int>> RuleDistributions(const RuleSet& rules, const TestRows& training);

/// Re-decides a finished unordered classification of testing: each
/// example takes the class whose summed distribution over the rules that
/// cover it is largest (the lowest training code among equals), its score
/// being that sum; each rule's weight shows the number of training examples
/// it covers. An example no rule covers takes the most frequent class of
/// training (the lowest code among equals) when allowDefault is set and
/// stays unclassified otherwise. Classes are matched by their value text;
/// a training class that neither testing nor the rules know is never chosen.
void RedecideBySummedDistributions(const RuleSet& rules, const dTable& training, const dTable& testing,
                                   bool allowDefault, Classification& result);
void RedecideBySummedDistributions(const RuleSet& rules, const TestRows& training, const TestRows& testing,
                                   bool allowDefault, Classification& result);

/// The Rule Accuracy Test of rules on testing with that vote: the checks
/// and refusals of the unordered test (a rule set with a default rule that
/// is not marked unordered is refused), then the statistics report, whose
/// header names this vote. options' order and vote formula are not used.
AccuracyRun RunDistributionAccuracyTest(const dTable& testing, const std::string& tableTitle, const RuleSet& rules,
                                        const std::string& rulesTitle, const dTable& training,
                                        const CheckerOptions& options, MessageSink& sink,
                                        Progress* progress = nullptr);

/// The same test with the report written into report, which may hand it on
/// in pieces, instead of into the run's own report (which stays empty).
/// Nothing is written to report when the test is refused.
AccuracyRun RunDistributionAccuracyTest(const dTable& testing, const std::string& tableTitle, const RuleSet& rules,
                                        const std::string& rulesTitle, const dTable& training,
                                        const CheckerOptions& options, MessageSink& sink, TextOut& report,
                                        Progress* progress = nullptr);

/// The same vote on the given rows of a table, trained on other rows of it:
/// the unordered test's checks and refusals, the classification and the
/// counts, without the statistics report (ClassifyRows).
AccuracyRun ClassifyRowsByDistributions(const TestRows& testing, const RuleSet& rules, const TestRows& training,
                                        const CheckerOptions& options, MessageSink& sink,
                                        Progress* progress = nullptr);

}  // namespace veltrane
