// Rule simplification: dropping conditions, absorption, and the two commands
// that apply them to a rule set against a table.
#pragma once

#include <string>

#include "veltrane/model/coded.h"
#include "veltrane/model/messages.h"
#include "veltrane/model/progress.h"
#include "veltrane/model/ruleset.h"
#include "veltrane/model/table.h"

namespace veltrane {

/// Removes the conditions of rule that do not change which examples of table
/// it covers; returns the number of conditions left. Indexes the table for
/// the one rule: for many rules, index it once (CoverageIndex::DropConditions).
int DropConditions(int* rule, const dTable& table);

/// Removes from rules every rule that another rule of the list covers (the
/// more general survives; of equals, the earlier). Rules are compared with
/// rules alone: decisionColumn says which of their entries is the decision.
/// With protectLast the last rule takes part in no comparison. Returns the
/// kept rules in order, with their own statistics. A stopped run returns no
/// rules and marks progress stopped.
RuleList Absorb(const RuleList& rules, int decisionColumn, bool protectLast, Progress* progress = nullptr);

/// The text of the Rule Info box for a rule set, typed by its `unordered` option.
std::string RuleInfoText(const RuleSet& rules);

/// The outcome of a simplification command.
struct SimplifyResult {
    bool produced = false;   ///< a new rule set was made
    std::string text;        ///< its text
    int removed = 0;         ///< rules or conditions removed
    std::string doneMessage; ///< "%d rule(s) removed." or "%d complex(es) removed."
    bool stopped = false;    ///< the run saw its hook's stop request: nothing produced
};

/// The checks shared by the commands that combine a rule set with a table:
/// an empty table (not loaded yet), then the rule set's state. Shows the
/// first failure's message (warning icon) and returns false. The front ends
/// refuse a table in error before, with its own message.
bool CheckCombinable(const dTable& table, const RuleSet& rules, MessageSink& sink);

/// Absorption of a rule set against a table: the checks, coding, absorbing
/// (the last rule protected when the set is ordered) and the new text.
/// Refusals are shown through sink; the done message is left to the caller.
SimplifyResult ApplyAbsorption(const dTable& table, const RuleSet& rules, bool ordered, MessageSink& sink,
                               Progress* progress = nullptr);

/// Dropping conditions of every rule of a rule set against a table.
SimplifyResult ApplyDroppingConditions(const dTable& table, const RuleSet& rules, MessageSink& sink,
                                       Progress* progress = nullptr);

}  // namespace veltrane
