// The learning frame shared by AQ and CN2: the preconditions, the timed
// comment lines, the procedure, absorption and the rule set text.
#pragma once

#include <functional>
#include <string>

#include "model/messages.h"
#include "model/progress.h"
#include "model/table.h"
#include "model/table_options.h"

namespace veltrane {

enum class Learner { Aq, Cn2 };

/// The outcome of a learning command: ok is false when a precondition
/// refused the table (its message has been shown); text is the new rule set
/// document's text.
struct LearningResult {
    bool ok = false;
    /// The run saw progress's stop request: no text, ok false.
    bool stopped = false;
    std::string text;
};

/// Preconditions in order (57700 error icon, 57693 error icon, AQ only 57703 warning icon), shown through
/// sink; then "! Start Time: " + clock() + "\r\n", the procedure, absorption (unordered for AQ, last rule
/// protected for CN2), "! Stop Time: " + clock() + "\r\n", and the WriteCodedRules text. clock defaults
/// to the local time of day as HH:MM:SS. maxStar comes from table.maxStar (below 1 treated as 1).
/// progress follows the procedure, then absorption; a stop leaves stopped set and no text.
LearningResult RunLearningCommand(Learner learner, const dTable& table, const TableOptions& options,
                                  MessageSink& sink, const std::function<std::string()>& clock = {},
                                  Progress* progress = nullptr);

/// The local time of day as HH:MM:SS (24-hour clock).
std::string LocalTimeOfDay();

}  // namespace veltrane
