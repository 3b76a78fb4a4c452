/*
 * Maps learner names and command-line options onto the learning library's Learner and
 * LearnerOptions. LearnerOfName turns a name into an enum value, and LearnerOptionNames lists the
 * options in the form Args expects. ReadLearnerOptions reads them through the Args getters,
 * keeping each field's current value when its option is absent, then lets CheckLearnerOptions
 * judge the result.
 */
#include "cli/learners.h"

namespace veltrane::cli {

// Names match exactly, case included. unordered affects only cn2-standard.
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
    // Every learner option takes a value; the caller chooses the name of the seed option.
    return {{"significance", true}, {seedOption, true}, {"passes", true}, {"aq-significance", true}, {"negated", true},
            {"aq-noise", true}, {"aq-noise-seed", true}};
}

void ReadLearnerOptions(const Args& args, const std::string& seedOption, LearnerOptions& options)
{
    options.cn2Significance = args.getDouble("significance", options.cn2Significance);
    options.ripperSeed = args.getInt(seedOption, options.ripperSeed);
    options.ripperPasses = args.getInt("passes", options.ripperPasses);
    options.aqRuleSignificance = args.getDouble("aq-significance", options.aqRuleSignificance);
    options.negated = args.getOnOff("negated", options.negated);
    // "off" stores 0 and "auto" stores -1. Any other text must be at most seven digits, which
    // keeps std::stoi inside int (9999999 at most). A digit string such as "1" passes here, and
    // any range check is left to CheckLearnerOptions.
    if (args.has("aq-noise")) {
        const std::string noise = args.get("aq-noise");
        if (noise == "off")
            options.aqNoiseStrength = 0;
        else if (noise == "auto")
            options.aqNoiseStrength = -1;
        else if (noise.empty() || noise.find_first_not_of("0123456789") != std::string::npos || noise.size() > 7)
            throw UsageError{"option --aq-noise takes off, auto or a strength from 2 to 1000000, not '" + noise + "'"};
        else
            options.aqNoiseStrength = std::stoi(noise);
    }
    options.aqNoiseSeed = args.getInt("aq-noise-seed", options.aqNoiseSeed);
    // An empty string means the options are acceptable.
    const std::string problem = CheckLearnerOptions(options);
    if (!problem.empty())
        throw UsageError{problem};
}

}  // namespace veltrane::cli
