// The learners that learn and crossval offer by name, and the options of the
// learners beside AQ and CN2.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "algorithms/learning.h"
#include "algorithms/rule_learners.h"
#include "cli/cli.h"

namespace veltrane::cli {

/// The learner names in the order usage texts list them.
inline constexpr const char* kLearnerNames = "aq, cn2, cn2-standard or ripper";

/// --significance X, --seed S, --passes K, --aq-significance X, --unordered, --negated on|off.
std::map<std::string, bool> LearnerOptionNames();

/// Reads the learner options into options; throws UsageError for a value out
/// of range (with the range in the message).
void ReadLearnerOptions(const Args& args, LearnerOptions& options);

/// A learner chosen by name; unordered picks the unordered form of cn2-standard.
struct ChosenLearner {
    bool classic = true;  ///< AQ or CN2 through their own frame
    Learner learner = Learner::Aq;
    RuleLearner rule = RuleLearner::Cn2Ordered;
};
/// Throws UsageError for an unknown name.
ChosenLearner ChooseLearner(const std::string& name, bool unordered);

/// Runs the chosen learner as the learn command does; ok false when refused.
LearningResult RunChosenLearner(const ChosenLearner& chosen, const dTable& table, const TableOptions& options,
                                MessageSink& sink, const std::function<std::string()>& clock = {});

}  // namespace veltrane::cli
