// The per-table settings that the Defaults dialog edits and the algorithms read.
#pragma once

#include "model/learner_options.h"

namespace veltrane {

/// Settings of one table document besides the two the model carries itself
/// (`unknownChar` and `maxStar` live in dTable so that copies take them along).
struct TableOptions {
    double significanceThreshold = 0.99;
    int subTableCount = 10;
    int trainPercent = 90;
    int testPercent = 10;
    bool dropDuringGeneration = true;
    bool absorption = true;
    bool allowNegation = true;
    bool dropAfterGeneration = false;
    LearnerOptions learners;
};

}  // namespace veltrane
