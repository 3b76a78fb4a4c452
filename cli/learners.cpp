#include "cli/learners.h"

namespace veltrane::cli {

Learner LearnerOfName(const std::string& name, bool unordered)
{
    if (name == "aq")
        return Learner::Aq;
    if (name == "cn2")
        return Learner::Cn2;
    if (name == "cn2-standard")
        return unordered ? Learner::Cn2StandardUnordered : Learner::Cn2Standard;
    if (name == "ripper")
        return Learner::Ripper;
    throw UsageError{"unknown learner '" + name + "' (use " + kLearnerNames + ")"};
}

std::map<std::string, bool> LearnerOptionNames(const std::string& seedOption)
{
    return {{"significance", true}, {seedOption, true}, {"passes", true}, {"aq-significance", true}, {"negated", true}};
}

void ReadLearnerOptions(const Args& args, const std::string& seedOption, LearnerOptions& options)
{
    options.cn2Significance = args.getDouble("significance", options.cn2Significance);
    options.ripperSeed = args.getInt(seedOption, options.ripperSeed);
    options.ripperPasses = args.getInt("passes", options.ripperPasses);
    options.aqRuleSignificance = args.getDouble("aq-significance", options.aqRuleSignificance);
    options.negated = args.getOnOff("negated", options.negated);
    const std::string problem = CheckLearnerOptions(options);
    if (!problem.empty())
        throw UsageError{problem};
}

}  // namespace veltrane::cli
