// Settings of the learners that stand beside AQ and CN2 (the likelihood-ratio
// CN2, the RIPPER-style learner) and AQ's noise filter, kept with a table's
// other settings so that the Defaults dialog and the command line edit them.
#pragma once

#include <string>

namespace veltrane {

struct LearnerOptions {
    /// Confidence level of the likelihood-ratio test that a CN2 rule must
    /// pass (0 accepts every rule that covers an example).
    double cn2Significance = 0.95;
    /// Whether those two learners may also use negated selectors ("known
    /// and different from v") on columns with more than two values; on
    /// columns cut into ordered bins they stand for ranges.
    bool negated = false;
    /// Seed of the RIPPER-style learner's random grow/prune splits.
    int ripperSeed = 1;
    /// Number of optimization passes over each class's rules.
    int ripperPasses = 2;
    /// AQ's noise filter: a learned rule is kept only when its
    /// likelihood-ratio test on the table reaches this confidence level.
    /// 0 (the default) keeps every rule, so AQ's output stays as it was.
    double aqRuleSignificance = 0.0;
    /// AQ's noise tolerance: the strength a learned rule needs to vouch
    /// for the examples it covers; the examples no such rule covers are set
    /// aside and AQ learns again without them. 0 (the default) is off, -1
    /// chooses the strength on a held-out third of the table.
    int aqNoiseStrength = 0;
    /// Seed of that held-out third.
    int aqNoiseSeed = 1;
};

/// The text of the first setting out of range, empty when all are valid.
inline std::string CheckLearnerOptions(const LearnerOptions& o)
{
    if (!(o.cn2Significance >= 0.0 && o.cn2Significance <= 0.999))
        return "The CN2 significance level must be between 0 and 0.999.";
    if (o.ripperSeed < 0)
        return "The RIPPER seed must be 0 or more.";
    if (o.ripperPasses < 0 || o.ripperPasses > 10)
        return "The number of RIPPER optimization passes must be between 0 and 10.";
    if (!(o.aqRuleSignificance == 0.0 || (o.aqRuleSignificance >= 0.5 && o.aqRuleSignificance <= 0.999)))
        return "The AQ rule significance must be 0 (off) or between 0.5 and 0.999.";
    if (o.aqNoiseStrength != 0 && o.aqNoiseStrength != -1 && (o.aqNoiseStrength < 2 || o.aqNoiseStrength > 1000000))
        return "The AQ noise strength must be off (0), auto (-1) or between 2 and 1000000.";
    if (o.aqNoiseSeed < 0)
        return "The AQ noise seed must be 0 or more.";
    return std::string();
}

}  // namespace veltrane
