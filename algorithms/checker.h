// The settings of one Rule Accuracy Test, as the Rule Checker Parameters
// dialog edits them.
#pragma once

#include "veltrane/model/ruleset.h"

namespace veltrane {

/// How a covering rule's vote is weighted in unordered classification.
enum class VoteFormula {
    Strength,                     ///< strength
    SpecificityStrength,          ///< specificity x strength
    SpecificityStrengthPerSpread  ///< (specificity x strength) / spread
};

/// The formula's text in the report header.
inline const char* VoteFormulaText(VoteFormula formula)
{
    switch (formula) {
    case VoteFormula::Strength:
        return "(strength)";
    case VoteFormula::SpecificityStrengthPerSpread:
        return "(specificity*strength)/spread";
    case VoteFormula::SpecificityStrength:
        break;
    }
    return "(specificity*strength)";
}

/// The settings of one run. The defaults are those a run starts from, except
/// treatAsUnordered, which follows the rule set (see InitialCheckerOptions),
/// and voteFormula, which a table document remembers between runs.
struct CheckerOptions {
    bool treatAsUnordered = false;
    bool allowDefaultRule = true;
    VoteFormula voteFormula = VoteFormula::SpecificityStrength;
    bool reportAttributes = false;
    bool reportConcepts = false;
    bool reportExamples = false;
};

/// The options a run starts from: unordered when the rule set is marked
/// unordered, the default rule allowed, no report sections, and the vote
/// formula the table document remembers (a new table starts with
/// SpecificityStrength).
inline CheckerOptions InitialCheckerOptions(const RuleSet& rules,
                                            VoteFormula remembered = VoteFormula::SpecificityStrength)
{
    CheckerOptions options;
    options.treatAsUnordered = rules.unordered == 1;
    options.voteFormula = remembered;
    return options;
}

}  // namespace veltrane
