// The statistics report of the Rule Accuracy Test.
#pragma once

#include <string>

#include "veltrane/algorithms/checker.h"
#include "veltrane/algorithms/classify.h"
#include "veltrane/model/progress.h"
#include "veltrane/model/ruleset.h"
#include "veltrane/model/table.h"

namespace veltrane {

/// Replaces out with the statistics report of one classification run: the
/// header, the general statistics, and the sections options asks for (the
/// attributes and decision, the concepts, the examples by concept). The
/// procedure, vote formula and default-rule choice are those of result.
/// Lines end with CR LF. progress follows the examples section; a stopped
/// run leaves out empty and marks progress stopped.
void WriteStatisticsReport(std::string& out, const dTable& table, const std::string& tableTitle,
                           const RuleSet& rules, const std::string& rulesTitle, const Classification& result,
                           const OutcomeCounts& counts, const CheckerOptions& options, Progress* progress = nullptr);

/// The same report into out, which may hand it on in pieces; a stopped run
/// returns false (the pieces already handed over stay handed over).
bool WriteStatisticsReport(TextOut& out, const dTable& table, const std::string& tableTitle,
                           const RuleSet& rules, const std::string& rulesTitle, const Classification& result,
                           const OutcomeCounts& counts, const CheckerOptions& options, Progress* progress = nullptr);

/// The same, counting the outcomes itself.
void WriteStatisticsReport(std::string& out, const dTable& table, const std::string& tableTitle,
                           const RuleSet& rules, const std::string& rulesTitle, const Classification& result,
                           const CheckerOptions& options, Progress* progress = nullptr);

/// The average number of values per attribute over the columns besides the
/// decision (0 when there is none).
double AverageValuesPerAttribute(const dTable& table);

}  // namespace veltrane
