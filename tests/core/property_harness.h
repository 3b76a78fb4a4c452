// The runner of the property tests: each property is checked on a series of
// seeded random cases; the first failure is made smaller (rows, columns and
// rules taken away while it still fails) and reported with its seed.
//
// VELTRANE_LONG_TESTS=1 multiplies the number of cases (./test.sh --long);
// VELTRANE_SEED=n checks the one case of seed n, to replay a failure;
// VELTRANE_PROPERTY_TIMES=1 prints the cases that take long, for tuning.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "random_table.h"

namespace veltrane::property {

/// One case: a table, and for the properties that need one a rule set, as
/// rule lines.
struct Case {
    std::uint64_t seed = 0;
    Grid grid;
    std::vector<std::string> rules;

    std::string RuleText() const;
};

/// Draws the case of a seed.
using Generate = std::function<Case(std::uint64_t seed, Rng& rng)>;
/// Checks a case: empty when the property holds, else what differs. It may
/// draw further random choices from rng, which is seeded from the case's seed
/// on every call, so that a smaller case is checked the same way.
using Check = std::function<std::string(const Case& c, Rng& rng)>;

/// Whether this is the long run.
bool LongRun();

/// Checks property name on `cases` cases (many times more in the long run),
/// stopping at the first failure, which is shrunk and reported through
/// gtest. Returns the number of cases checked.
int CheckProperty(const std::string& name, int cases, const Generate& generate, const Check& check);

}  // namespace veltrane::property
