// Discretization: numeric columns become intervals, so that rule learners see
// a few values per column instead of one per number.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "veltrane/model/messages.h"
#include "veltrane/model/progress.h"
#include "veltrane/model/table.h"

namespace veltrane {

enum class DiscretizeMethod {
    EqualWidth,      ///< K intervals of the same width between the least and the greatest value
    EqualFrequency,  ///< K intervals holding about the same number of examples
    Mdl,             ///< entropy cuts with the MDL stopping rule (Fayyad and Irani, 1993)
};

/// "width", "frequency" or "mdl".
const char* MethodName(DiscretizeMethod method);

struct DiscretizeOptions {
    DiscretizeMethod method = DiscretizeMethod::Mdl;
    int bins = 10;  ///< K, for the equal width and equal frequency methods
    /// The columns to cut, by name; empty means every column, the decision
    /// aside, whose known values are all numbers.
    std::vector<std::string> columns;
};

/// The cut points of one column, ascending, as written. An example whose
/// value is at most the first cut falls in the first interval, and so on.
struct ColumnCuts {
    std::string name;
    std::vector<std::string> cuts;
};

/// The cuts of a table, in column order, and how they were found.
struct CutSet {
    std::string origin;  ///< "mdl", "width 10", "frequency 4", or where they were read
    std::vector<ColumnCuts> columns;
};

/// The columns that are cut when none are named: every column but the
/// decision that has a known value and whose known values are all numbers.
std::vector<int> NumericColumns(const dTable& table);

/// Finds the cut points of the chosen columns of a loaded table. Refuses (one
/// error message, false) for an empty table (the front ends refuse a table in
/// error with the same message), a named column that is
/// missing, is the decision or holds a value that is not a number, and for a
/// table without a numeric column. Returns false without a message when
/// progress asked to stop.
bool FindCuts(const dTable& table, const DiscretizeOptions& options, MessageSink& sink, CutSet& cuts,
              Progress* progress = nullptr);

/// The text of the table with the columns of cuts replaced by their
/// intervals: the cuts as a comment block, then the table text. Unknown
/// values stay unknown. Takes a loaded table; refuses (one error message,
/// false) an empty table as FindCuts does, and when a column of
/// cuts is missing, is the decision or holds a value that is not a number.
bool ApplyCuts(const dTable& table, const CutSet& cuts, MessageSink& sink, std::string& text,
               Progress* progress = nullptr);

/// The comment block that keeps the cuts with a table: one line
/// "! Cuts: NAME CUT CUT ..." per column, after a line naming the origin.
std::string CutsComment(const CutSet& cuts);

/// Reads the "! Cuts:" lines of a table text or a cuts file. Refuses (one
/// error naming fileName and the line, false) for a cut that is not a number
/// or cuts out of order, and for a text without cuts.
bool ReadCuts(std::string_view text, const std::string& fileName, MessageSink& sink, CutSet& cuts);

/// The shortest decimal text of a cut near target between the neighbouring
/// values below and above (below < above): the target rounded to the fewest
/// decimals that still leave below on the lower side (below itself allowed
/// when lowInclusive) and above on the upper side.
std::string CutText(double target, double below, double above, bool lowInclusive);

/// The interval between two cut texts: "(-inf-5.15]", "(5.15-6.35]",
/// "(6.35-inf]"; an empty text stands for the infinite end. Every interval is
/// open below and closed above, so all of them read alike; a column without
/// cuts is the single interval "(-inf-inf]".
std::string IntervalText(const std::string& low, const std::string& high);

}  // namespace veltrane
