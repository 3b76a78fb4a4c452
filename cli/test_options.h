// The options of the Rule Accuracy Test on the command line, shared by test
// and crossval.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "veltrane/algorithms/checker.h"
#include "cli/cli.h"
#include "veltrane/model/ruleset.h"

namespace veltrane::cli {

/// --ordered, --unordered, --no-default-rule, --vote and --report.
std::map<std::string, bool> TestOptionNames();

/// The test options as given; the order stays open until the rules are known.
struct TestSettings {
    std::optional<bool> unordered;
    CheckerOptions options;
    /// --vote distribution (or another --vote), when given.
    std::optional<bool> distribution;

    /// The options of a run on rules: the given order, else the rules' own.
    CheckerOptions For(const RuleSet& rules) const
    {
        CheckerOptions o = options;
        o.treatAsUnordered = unordered ? *unordered : rules.unordered == 1;
        return o;
    }
};

/// Reads the test options; throws UsageError for a bad value.
TestSettings ReadTestSettings(const Args& args);

}  // namespace veltrane::cli
