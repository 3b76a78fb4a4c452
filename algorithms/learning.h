// The learning frame shared by AQ and CN2: the preconditions, the timed
// comment lines, the procedure, absorption and the rule set text.
#pragma once

#include <functional>
#include <string>

#include "veltrane/model/messages.h"
#include "veltrane/model/progress.h"
#include "veltrane/model/table.h"
#include "veltrane/model/table_options.h"

namespace veltrane {

/// AQ and CN2 as they have always been, and the learners beside them: CN2
/// with the likelihood-ratio test (an ordered list or an unordered set) and
/// the RIPPER-style learner (see rule_learners.h).
enum class Learner { Aq, Cn2, Cn2Standard, Cn2StandardUnordered, Ripper };

/// The outcome of a learning command: ok is false when a precondition
/// refused the table (its message has been shown); text is the new rule set
/// document's text.
struct LearningResult {
    bool ok = false;
    /// The run saw progress's stop request: no text, ok false.
    bool stopped = false;
    std::string text;
};

/// Takes a loaded table. Preconditions in order, each refusal shown through sink: a table with unknown values
/// (error), an empty table (error), for AQ only a table with conflicting examples (warning), then a rule text check (CanWriteRulesOf); then "! Start Time: " + clock() + "\r\n", the procedure, absorption (unordered for AQ, last rule
/// protected for CN2), "! Stop Time: " + clock() + "\r\n", and the WriteCodedRules text. clock defaults
/// to the local time of day as HH:MM:SS. maxStar comes from options.maxStar (below 1 treated as 1).
/// progress follows the procedure, then absorption; a stop leaves stopped set and no text.
/// The learners beside AQ and CN2 go through RunRuleLearner, which refuses only an empty table or one without examples.
LearningResult RunLearningCommand(Learner learner, const dTable& table, const TableOptions& options,
                                  MessageSink& sink, const std::function<std::string()>& clock = {},
                                  Progress* progress = nullptr);

/// Whether every attribute name and value of the table can be written into
/// rule set text and read back as itself (see RuleNameFault and
/// RuleValueFault; negation: condition values may be written negated).
/// Otherwise shows, with the error icon, which name or value cannot, and
/// returns false.
bool CanWriteRulesOf(const dTable& table, bool negation, MessageSink& sink);

/// The local time of day as HH:MM:SS (24-hour clock).
std::string LocalTimeOfDay();

}  // namespace veltrane
