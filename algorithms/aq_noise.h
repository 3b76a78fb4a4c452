// AQ's noise tolerance, a step around the AQ procedure (off by default, so
// that AQ's own results stay as they are). AQ makes every rule consistent
// with every example it learns from, so a mislabelled example forces the
// rules of its surroundings to split around it and leaves a light rule that
// speaks for it alone. The step learns once, sets aside the examples that no
// rule covering at least a given number of examples explains (and, in a
// table with conflicting examples, every example outvoted by identical
// ones), and learns again from the rest, whose rules need no longer avoid
// them. Strengths and spreads are counted over the whole table.
#pragma once

#include <vector>

#include "veltrane/algorithms/dataset.h"
#include "veltrane/model/coded.h"
#include "veltrane/model/messages.h"
#include "veltrane/model/progress.h"
#include "veltrane/model/table_options.h"

namespace veltrane {

/// The examples of data that remain once conflicts are settled: among
/// examples identical in every column but the decision, those of the decision
/// most of them hold (the first met among equals); ascending.
std::vector<int> ExamplesWithoutConflicts(const Dataset& data);

/// The examples of rows (of data) that no rule of strength minStrength or
/// more explains (covers with its own decision), ascending.
std::vector<int> NoiseExamples(const Dataset& data, const std::vector<int>& rows, const RuleList& rules,
                               int minStrength);

/// The errors of AQ's vote (specificity x strength; an example no rule
/// covers is an error) of rules on the rows heldOut of data.
int HeldOutErrors(const Dataset& data, const std::vector<int>& heldOut, const RuleList& rules);

/// The strength a rule needs to vouch for its examples, chosen for data:
/// AQ learns from two thirds of it (stratified, drawn by
/// options.learners.aqNoiseSeed), and of the strengths 2, 3, 4, 6, 9, ...
/// (as long as less than half of the examples are set aside) the largest
/// whose rules err least on the other third wins; 0 when learning without
/// the step errs less.
int ChooseNoiseStrength(const Dataset& data, const TableOptions& options, Progress* progress = nullptr);

/// Whether every condition column with an unknown value of data also holds
/// a known one, so that noise-tolerant AQ can fill its unknown values.
bool CanFillUnknowns(const Dataset& data);

/// AQ with noise tolerance (options.learners.aqNoiseStrength: the strength
/// a rule needs to vouch for its examples, or -1 to choose it with
/// ChooseNoiseStrength): conflicts settled, the learning, the setting aside
/// and the second learning described above (not when it would set aside
/// every example: the first rules are kept then). A table with unknown values
/// (CanFillUnknowns) is learned without its examples of unknown decision and
/// with every other unknown value replaced by its column's most frequent
/// one; the rules' strengths and spreads count over data as it is, where an
/// unknown value satisfies no condition. Messages of the AQ procedure go
/// to sink; a stopped run returns no rules and marks progress stopped.
RuleList LearnAqNoiseTolerant(const Dataset& data, const TableOptions& options, MessageSink& sink,
                              Progress* progress = nullptr);

}  // namespace veltrane
