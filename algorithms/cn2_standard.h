// CN2 as its authors describe it: a beam search for the complex with the
// best Laplace accuracy among those whose class distribution differs
// significantly (likelihood-ratio test on counts) from that of the examples
// still to explain. Two forms: an ordered decision list whose rules take the
// majority class of the examples they newly cover and which ends with a
// default rule, and an unordered rule set learned class by class.
#pragma once

#include <optional>
#include <vector>

#include "veltrane/model/coded.h"
#include "veltrane/model/progress.h"
#include "veltrane/algorithms/dataset.h"
#include "veltrane/model/table.h"
#include "veltrane/model/table_options.h"

namespace veltrane {

/// Learns CN2 rules from data. The beam width is the table's MAXSTAR (below
/// 1 counts as 1); the significance level is options.learners.cn2Significance.
/// Ordered: rule after rule, the examples a rule covers are set aside, and
/// a last "( TRUE )" rule takes the majority class of the examples no rule
/// covers (of the whole dataset when none is left). Unordered: for each class
/// in ascending code, rules are learned until no significant complex better
/// than the class's own rate remains, setting aside only the covered
/// examples of that class; no default rule. Examples with an unknown
/// decision are not learned from; an unknown value satisfies no selector.
/// Strengths and spreads count over the whole dataset. nullopt when stopped.
std::optional<RuleList> LearnCn2Standard(const Dataset& data, const TableOptions& options, bool unordered,
                                         Progress* progress = nullptr);

/// Classifies every example of testing by the rules as the unordered form
/// is meant to be read: the class distributions (over training) of all rules
/// that cover the example are summed and the largest sum wins (the lowest
/// code among equals); an example no rule covers takes the most frequent
/// class of training. testing must share training's value codes (a subset
/// of its rows, for instance). Returns a decision code per example.
std::vector<int> ClassifyBySummedDistributions(const RuleList& rules, const dTable& training, const dTable& testing);

}  // namespace veltrane
