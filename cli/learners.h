// The learners that learn and crossval offer by name, and the options of the
// learners beside AQ and CN2.
#pragma once

#include <map>
#include <string>

#include "veltrane/algorithms/learning.h"
#include "cli/cli.h"

namespace veltrane::cli {

/// The learner names as usage texts list them.
inline constexpr const char* kLearnerNames = "aq, cn2, cn2-standard or ripper";

/// The learner of a name; unordered picks the unordered form of
/// cn2-standard. Throws UsageError for an unknown name.
Learner LearnerOfName(const std::string& name, bool unordered);

/// --significance X, --passes K, --aq-significance X, --negated on|off and
/// the RIPPER seed under seedOption (learn: "seed"; crossval, whose --seed
/// shuffles the folds: "ripper-seed").
std::map<std::string, bool> LearnerOptionNames(const std::string& seedOption);

/// Reads the learner options into options; throws UsageError for a value out
/// of range (with the range in the message).
void ReadLearnerOptions(const Args& args, const std::string& seedOption, LearnerOptions& options);

}  // namespace veltrane::cli
