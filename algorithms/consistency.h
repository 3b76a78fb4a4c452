// The consistency check: pairs of examples that agree on their attribute
// values but carry different decisions.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "veltrane/model/progress.h"
#include "veltrane/model/table.h"

namespace veltrane {

class Dataset;

struct ConsistencyResult {
    /// One mark per example, 1 when it takes part in a conflict.
    std::vector<int> conflicts;
    /// The conflicting pairs (0-based, first < second) in the order they are reported.
    std::vector<std::pair<int, int>> pairs;
    /// The comment block put in front of the table's text.
    std::string block;
    /// The check saw its hook's stop request: nothing found, the table's flag as it was.
    bool stopped = false;
    bool inconsistent() const { return !pairs.empty(); }
};

/// Finds the conflicting pairs of a loaded table. Example i conflicts with a
/// later example j when i covers j as a rule would (i's unknown values match
/// anything), i has a known attribute value, and the decisions differ.
/// Sets the table's `inconsistent` flag.
ConsistencyResult CheckConsistency(dTable& table, Progress* progress = nullptr);
/// The same check on the rows of a dataset (or a view), read column by
/// column where the codes lie: the same pairs, marks and block as the check
/// of the table of those rows.
ConsistencyResult CheckConsistency(const Dataset& data, Progress* progress = nullptr);
/// Whether the dataset holds a conflicting pair; the check stops at the first.
bool HasConflicts(const Dataset& data);

/// The table's text without the examples marked in conflicts, and without
/// comments: the header as TableText writes it, then every kept example with
/// its separator and line end. Empty when stopped (progress is then marked stopped).
std::string ConflictFreeText(const dTable& table, const std::vector<int>& conflicts, Progress* progress = nullptr);
/// The same text into out, which may hand it on in pieces. False when stopped.
bool WriteConflictFreeText(TextOut& out, const dTable& table, const std::vector<int>& conflicts,
                           Progress* progress = nullptr);

}  // namespace veltrane
