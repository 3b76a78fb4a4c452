/*
 * Draws seeded random decision tables as grids of string tokens and turns those grids into loader
 * text. RandomGrid picks the example count first. It then picks a column count that keeps examples
 * times columns within maxCells, then a plan for each column. Finally it fills each row, either
 * fresh from the plans or as a copy of an earlier row, sometimes with a redrawn decision.
 * Grid::Text renders the flag line, the name line and one ';'-terminated line per row, and
 * LoadGrid feeds that text to dTable::LoadTable. WithoutRows and WithoutColumn return reduced
 * copies, so a failing grid can be cut down and loaded again.
 */
#include "random_table.h"

#include <algorithm>
#include <iterator>

namespace veltrane::property {

int Uniform(Rng& rng, int low, int high)
{
    // An empty or inverted range returns low without reaching the distribution, which needs low <=
    // high; Uniform(rng, 300, 200) gives 300.
    if (high <= low)
        return low;
    return std::uniform_int_distribution<int>(low, high)(rng);
}

// The draw lies in [0, 1), so p <= 0 is never true and p >= 1 is always true; RandomGrid relies on
// this when the duplicate and conflict shares are both 0.
bool Chance(Rng& rng, double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(rng) < p; }

namespace {

// Sizes around the 64-example words of the bit sets are where counting
// loops go wrong, so they are drawn often.
int ExampleCount(Rng& rng, const TableShape& shape)
{
    static const int kBoundaries[] = {1, 2, 63, 64, 65, 127, 128, 129, 130, 191, 192, 193, 255, 256, 257};
    int n = 0;
    // Four equally likely regimes: small tables, an exact word boundary, medium sizes, and sizes
    // from 300 up to maxExamples.
    switch (Uniform(rng, 0, 3)) {
    case 0:
        n = Uniform(rng, 1, 12);
        break;
    case 1:
        n = kBoundaries[Uniform(rng, 0, static_cast<int>(std::size(kBoundaries)) - 1)];
        break;
    case 2:
        n = Uniform(rng, 13, 300);
        break;
    default:
        // The max keeps this range from inverting when maxExamples is below 300; the clamp below
        // then pulls the result back into range.
        n = Uniform(rng, 300, std::max(300, shape.maxExamples));
        break;
    }
    // std::clamp requires minExamples <= maxExamples.
    return std::clamp(n, shape.minExamples, shape.maxExamples);
}

int ColumnCount(Rng& rng, const TableShape& shape, int examples)
{
    // Columns are capped so that examples times columns stays within maxCells. With 3000 examples
    // and 150000 cells, fit is 50, below maxColumns of 200, and at least one column always fits.
    const int fit = std::max(1, std::min(shape.maxColumns, shape.maxCells / std::max(1, examples)));
    // Two draws in five keep tables narrow (up to 6 columns), two in five go up to 30, and one in
    // five goes up to the full fit.
    switch (Uniform(rng, 0, 4)) {
    case 0:
    case 1:
        return Uniform(rng, 1, std::min(fit, 6));
    case 2:
    case 3:
        return Uniform(rng, 1, std::min(fit, 30));
    default:
        return Uniform(rng, 1, fit);
    }
}

// How the values of one column are drawn.
struct ColumnPlan {
    int values = 1;
    int style = 0;  // 0 even, 1 one value dominates, 2 nearly every row its own value
    // The probability that a cell of this column is '?'; at 0, Value skips the unknown draw
    // entirely.
    double unknown = 0;
};

ColumnPlan PlanColumn(Rng& rng, const TableShape& shape, int examples)
{
    ColumnPlan plan;
    const int limit = std::max(1, shape.maxValues);
    switch (Uniform(rng, 0, 3)) {
    case 0:
    case 1:
        plan.values = Uniform(rng, 1, std::min(limit, 5));
        break;
    case 2:
        plan.values = Uniform(rng, 1, std::min(limit, 64));
        break;
    default:
        // Many values, more than a word of bit sets holds when the rows allow.
        plan.values = Uniform(rng, std::min(limit, 65), limit);
        break;
    }
    // Style 1 has probability 1/4 and style 2 has 3/16, coming from a second 1/4 draw after the
    // first fails; style 0 takes the rest.
    plan.style = Uniform(rng, 0, 3) == 0 ? 1 : Uniform(rng, 0, 3) == 0 ? 2 : 0;
    // Style 2 uses row % values, so values is raised to the row count, capped by limit, to let
    // most rows differ. With 40 examples and limit 300, values becomes at least 40.
    if (plan.style == 2)
        plan.values = std::max(plan.values, std::min(limit, examples));
    if (shape.unknowns) {
        // Of 20 outcomes, 1 makes the column entirely unknown, 2 give a rate in [0.5, 0.95), 5
        // give a rate in [0.01, 0.31), and the other 12 leave it fully known.
        switch (Uniform(rng, 0, 19)) {
        case 0:
            plan.unknown = 1.0;
            break;
        case 1:
        case 2:
            plan.unknown = 0.5 + 0.45 * std::uniform_real_distribution<double>(0, 1)(rng);
            break;
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
            plan.unknown = 0.01 + 0.3 * std::uniform_real_distribution<double>(0, 1)(rng);
            break;
        default:
            break;
        }
    }
    return plan;
}

std::string Value(Rng& rng, const ColumnPlan& plan, int row, char prefix)
{
    if (plan.unknown > 0 && Chance(rng, plan.unknown))
        return "?";
    int v = 0;
    // Style 1 returns 0 in 80% of rows and otherwise any value, 0 included, so 0 dominates; style
    // 2 mostly follows the row index.
    if (plan.style == 1)
        v = Chance(rng, 0.8) ? 0 : Uniform(rng, 0, plan.values - 1);
    else if (plan.style == 2)
        v = Chance(rng, 0.9) ? row % plan.values : Uniform(rng, 0, plan.values - 1);
    else
        v = Uniform(rng, 0, plan.values - 1);
    // Tokens look like v3 for conditions and k1 for decisions, so a condition value and a decision
    // value never share a token.
    return prefix + std::to_string(v);
}

}  // namespace

Grid RandomGrid(Rng& rng, const TableShape& shape)
{
    Grid g;
    const int examples = ExampleCount(rng, shape);
    const int columns = ColumnCount(rng, shape, examples);
    // The decision index is drawn after the column count, so it is always a valid column.
    g.decision = Uniform(rng, 0, columns - 1);
    g.maxStar = Uniform(rng, -1, 15);
    std::vector<ColumnPlan> plans(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) {
        g.names.push_back(c == g.decision ? "class" : "a" + std::to_string(c));
        // The decision plan is built here instead of by PlanColumn. It is never style 2, and its
        // class count comes from maxClasses (2 to 8 with the defaults, 1 a tenth of the time). It
        // has unknowns only when unknownDecisions is set, and then at a fixed 5%.
        if (c == g.decision) {
            ColumnPlan& plan = plans[static_cast<size_t>(c)];
            // One decision alone now and then; mostly a few.
            plan.values = Chance(rng, 0.1) ? 1 : Uniform(rng, std::min(2, shape.maxClasses), std::max(1, shape.maxClasses));
            plan.style = Uniform(rng, 0, 3) == 0 ? 1 : 0;
            if (shape.unknownDecisions && Chance(rng, 0.2))
                plan.unknown = 0.05;
        } else {
            plans[static_cast<size_t>(c)] = PlanColumn(rng, shape, examples);
        }
    }
    // Half the time a table gets no copied rows at all; otherwise each share is scaled by a draw
    // in [0, 1), so 0.3 with a draw of 0.5 gives 0.15.
    const double duplicates = Chance(rng, 0.5) ? 0 : shape.duplicates * std::uniform_real_distribution<double>(0, 1)(rng);
    const double conflicts = Chance(rng, 0.5) ? 0 : shape.conflicts * std::uniform_real_distribution<double>(0, 1)(rng);
    g.rows.reserve(static_cast<size_t>(examples));
    for (int k = 0; k < examples; ++k) {
        // Row 0 is never a copy. When both shares are 0, Chance returns false, so the division in
        // the next check is only reached with a positive sum.
        if (k > 0 && Chance(rng, duplicates + conflicts)) {
            std::vector<std::string> copy = g.rows[static_cast<size_t>(Uniform(rng, 0, k - 1))];
            // A redrawn decision may land on the same value, so a conflicting copy is sometimes an
            // exact duplicate.
            if (Chance(rng, conflicts / (duplicates + conflicts)))
                copy[static_cast<size_t>(g.decision)] = Value(rng, plans[static_cast<size_t>(g.decision)], k, 'k');
            g.rows.push_back(std::move(copy));
            continue;
        }
        std::vector<std::string> row(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c)
            row[static_cast<size_t>(c)] = Value(rng, plans[static_cast<size_t>(c)], k, c == g.decision ? 'k' : 'v');
        g.rows.push_back(std::move(row));
    }
    return g;
}

std::string TableHeader(int columns, int decision)
{
    // Unlike Grid::Text, this puts flags and names on one line and names the columns n0, n1, ...
    // in place of a grid's own names.
    std::string text = "<";
    for (int c = 0; c < columns; ++c)
        text += c == decision ? " d" : " a";
    text += " > [";
    for (int c = 0; c < columns; ++c)
        text += " n" + std::to_string(c);
    text += " ]\n";
    return text;
}

std::string Grid::Text() const
{
    std::string text = "<";
    for (int c = 0; c < columns(); ++c)
        text += c == decision ? " d" : " a";
    text += " >\n[";
    for (const std::string& name : names)
        text += " " + name;
    text += " ]\n";
    // Each value is followed by a space and each row ends with ';' and a line end, so the row v0,
    // k1 becomes v0 k1 ;.
    for (const auto& row : rows) {
        for (const std::string& value : row)
            text += value + " ";
        text += ";\n";
    }
    return text;
}

Grid Grid::WithoutRows(int from, int count) const
{
    Grid g = *this;
    // Requires from + count <= examples(); the erased range is [from, from + count).
    g.rows.erase(g.rows.begin() + from, g.rows.begin() + from + count);
    return g;
}

Grid Grid::WithoutColumn(int c) const
{
    Grid g = *this;
    g.names.erase(g.names.begin() + c);
    for (auto& row : g.rows)
        row.erase(row.begin() + c);
    // Removing a column before the decision shifts the decision left, so decision 3 with c = 1
    // becomes 2; c must differ from the decision.
    if (c < g.decision)
        --g.decision;
    return g;
}

bool LoadGrid(const Grid& grid, dTable& table, std::string* error)
{
    RecordingSink sink;
    // Loader messages go to a local RecordingSink. Only the first one is passed back, and a fixed
    // text is used when the loader refused without a message.
    const bool ok = table.LoadTable(grid.Text(), sink);
    if (!ok && error)
        *error = sink.shown.empty() ? "the loader refused the table" : sink.shown[0].text;
    return ok;
}

}  // namespace veltrane::property
