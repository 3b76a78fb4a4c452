// The per-table settings that the Defaults dialog edits and the algorithms read.
#pragma once

#include "veltrane/model/learner_options.h"

namespace veltrane {

/// Settings of one table document (besides the spelling of unknown values,
/// which the table's text carries).
struct TableOptions {
    /// The star (AQ) and beam (CN2) width; below 1 counts as 1.
    int maxStar = 15;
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

/// Checks the settings against the ranges that the Defaults dialog accepts,
/// in the dialog's order: the significance threshold lies in 0.1..1.0, the
/// training and testing percentages total 100 and are both at least 1.
/// Returns the dialog's message for the first one out of range, or null.
/// (MAXSTAR and the sub-table count have no range here: the learners treat a
/// MAXSTAR below 1 as 1, and Split checks the count against the table.)
const char* Validate(const TableOptions& options);

}  // namespace veltrane
