// A RIPPER-style learner: for each class from the rarest to the second most
// frequent, rules are grown by information gain on two thirds of the
// examples and pruned on the other third, rule after rule until the
// description length of the rules and their errors grows too far past its
// best; then optimization passes replace or revise each rule where that
// shortens the description. The most frequent class becomes the default rule.
#pragma once

#include <cstdint>
#include <optional>

#include "veltrane/model/coded.h"
#include "veltrane/model/progress.h"
#include "veltrane/algorithms/dataset.h"
#include "veltrane/model/table_options.h"

namespace veltrane {

/// A small deterministic generator (splitmix64) for the learners' samples:
/// the same seed gives the same draws on every platform.
class SampleGenerator {
public:
    explicit SampleGenerator(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next()
    {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    /// A number from 0 to bound - 1 (bound >= 1).
    int Below(int bound) { return static_cast<int>(Next() % static_cast<std::uint64_t>(bound)); }

private:
    std::uint64_t state_;
};

/// The description length in bits of a rule with k conditions chosen among
/// n possible ones: half of log2(k + 1) + k log2(n / k) + (n - k) log2(n / (n - k)).
double RuleDescriptionBits(int k, int n);

/// The bits that name the errors of a rule set: fp false positives among
/// the covered examples, fn false negatives among the uncovered ones. The
/// count of errors is sent first (log2(total + 1) bits), then each example's
/// error flag at the overall error rate r = (fp + fn) / total:
/// -(fp + fn) log2 r - (total - fp - fn) log2 (1 - r).
double ExceptionBits(int covered, int fp, int uncovered, int fn);

/// The FOIL information gain of narrowing a rule that covers p0 positive and
/// n0 negative examples to one that covers p1 and n1.
double FoilGain(int p0, int n0, int p1, int n1);

/// Learns an ordered rule list from data: the rules of each class in turn
/// (rarest first), then "( TRUE )" for the most frequent class. Seeded by
/// options.learners.ripperSeed with options.learners.ripperPasses
/// optimization passes; the same data and settings give the same rules.
/// Unknown values satisfy no condition; examples with an unknown decision
/// are not learned from. nullopt when stopped.
std::optional<RuleList> LearnRipper(const Dataset& data, const TableOptions& options, Progress* progress = nullptr);

}  // namespace veltrane
