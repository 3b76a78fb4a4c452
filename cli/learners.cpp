#include "cli/learners.h"

namespace veltrane::cli {

std::map<std::string, bool> LearnerOptionNames()
{
    return {{"significance", true}, {"seed", true}, {"passes", true}, {"aq-significance", true}, {"unordered", false}, {"negated", true}};
}

void ReadLearnerOptions(const Args& args, LearnerOptions& options)
{
    options.cn2Significance = args.getDouble("significance", options.cn2Significance);
    options.ripperSeed = args.getInt("seed", options.ripperSeed);
    options.ripperPasses = args.getInt("passes", options.ripperPasses);
    options.aqRuleSignificance = args.getDouble("aq-significance", options.aqRuleSignificance);
    options.negated = args.getOnOff("negated", options.negated);
    const std::string problem = CheckLearnerOptions(options);
    if (!problem.empty())
        throw UsageError{problem};
}

ChosenLearner ChooseLearner(const std::string& name, bool unordered)
{
    ChosenLearner c;
    if (name == "aq" || name == "cn2") {
        c.learner = name == "aq" ? Learner::Aq : Learner::Cn2;
    } else if (name == "cn2-standard") {
        c.classic = false;
        c.rule = unordered ? RuleLearner::Cn2Unordered : RuleLearner::Cn2Ordered;
    } else if (name == "ripper") {
        c.classic = false;
        c.rule = RuleLearner::Ripper;
    } else {
        throw UsageError{"unknown learner '" + name + "' (use " + kLearnerNames + ")"};
    }
    return c;
}

LearningResult RunChosenLearner(const ChosenLearner& chosen, const dTable& table, const TableOptions& options,
                                MessageSink& sink, const std::function<std::string()>& clock)
{
    if (chosen.classic)
        return RunLearningCommand(chosen.learner, table, options, sink, clock);
    RuleLearnerResult r = RunRuleLearner(chosen.rule, table, options, sink, clock);
    LearningResult result;
    result.ok = r.ok;
    result.text = std::move(r.text);
    return result;
}

}  // namespace veltrane::cli
