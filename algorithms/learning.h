// The learning command: the typed learning procedure (api.h) framed as the
// windows and the CLI show it, with refusals through a sink, the timed
// comment lines and the rule set text; and the check that a table's names
// and values can be written as rule text.
#pragma once

#include <functional>
#include <string>

#include "veltrane/algorithms/api.h"
#include "veltrane/algorithms/dataset.h"
#include "veltrane/model/messages.h"
#include "veltrane/model/progress.h"
#include "veltrane/model/table.h"
#include "veltrane/model/table_options.h"

namespace veltrane {

/// The outcome of a learning command: ok is false when a precondition
/// refused the table (its message has been shown); text is the new rule set
/// document's text.
struct LearningResult {
    bool ok = false;
    /// The run saw progress's stop request: no text, ok false.
    bool stopped = false;
    std::string text;
};

/// The learning command: Learn (api.h) on data, framed as the command shows
/// it: the refusal, or
/// the notes in order, through sink; the text "! Start Time: " + clock() +
/// "\r\n" (taken once the refusals are past), "! Stop Time: " + clock() +
/// "\r\n" and the rules as WriteRules writes them. clock defaults to the
/// local time of day as HH:MM:SS. An empty table is refused as holding
/// errors (after unknown values, for AQ and CN2). A stop seen through
/// progress leaves stopped set and no text.
LearningResult RunLearningCommand(Learner learner, const Dataset& data, const TableOptions& options,
                                  MessageSink& sink, const std::function<std::string()>& clock = {},
                                  Progress* progress = nullptr);
/// The learning command on a loaded table: on its rows made a dataset once,
/// with the table's flags as the facts.
LearningResult RunLearningCommand(Learner learner, const dTable& table, const TableOptions& options,
                                  MessageSink& sink, const std::function<std::string()>& clock = {},
                                  Progress* progress = nullptr);

/// Whether every column name and value of a dataset can be written into
/// rule set text and read back as itself (see RuleNameFault and
/// RuleValueFault; negation: condition values may be written negated).
/// Otherwise shows, with the error icon, which name or value cannot, and
/// returns false.
bool CanWriteRulesOf(const Schema& schema, bool negation, MessageSink& sink);

/// The local time of day as HH:MM:SS (24-hour clock).
std::string LocalTimeOfDay();

}  // namespace veltrane
