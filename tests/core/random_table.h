// Seeded random decision tables for the property tests. A table is kept as a
// grid of value tokens, so that a failing case can be made smaller row by
// row and column by column and printed as table text.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "veltrane/model/table.h"

namespace veltrane::property {

using Rng = std::mt19937_64;

/// A number in [low, high].
int Uniform(Rng& rng, int low, int high);
/// True with probability p.
bool Chance(Rng& rng, double p);

/// The bounds a random table is drawn within.
struct TableShape {
    int minExamples = 1;
    int maxExamples = 3000;
    int maxColumns = 200;  ///< the decision column included
    int maxValues = 300;   ///< distinct values of a condition column
    int maxClasses = 8;
    int maxCells = 150000;
    bool unknowns = true;           ///< unknown values in condition columns
    bool unknownDecisions = false;  ///< and now and then in the decision column
    double duplicates = 0.3;        ///< the largest share of copied rows
    double conflicts = 0.2;         ///< the largest share of rows copied with another decision
};

/// The flag and name lines of a table of `columns` columns named n0, n1, ...,
/// the decision at `decision`: "< a d > [ n0 n1 ]" and a line end.
std::string TableHeader(int columns, int decision);

/// A decision table as tokens: "?" is the unknown value.
struct Grid {
    int decision = 0;
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> rows;
    /// The star width a learner takes the table with.
    int maxStar = 15;

    int columns() const { return static_cast<int>(names.size()); }
    int examples() const { return static_cast<int>(rows.size()); }
    /// The table text the loader reads.
    std::string Text() const;
    /// The grid without row r / without column c (c is not the decision).
    Grid WithoutRows(int from, int count) const;
    Grid WithoutColumn(int c) const;
};

/// A random table within shape: condition columns of few or many values
/// (up to maxValues, often beyond 64), spread evenly, dominated by one value
/// or nearly all distinct, with unknown values at various rates; copied and
/// conflicting rows; the decision column anywhere.
Grid RandomGrid(Rng& rng, const TableShape& shape);

/// Loads grid into table; false (with the loader's message in error) when
/// the loader refuses it.
bool LoadGrid(const Grid& grid, dTable& table, std::string* error = nullptr);

}  // namespace veltrane::property
