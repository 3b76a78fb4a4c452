/*
 * Converts decision tables, whose codes lie row by row, into datasets that share one
 * column-by-column copy of the codes and a schema, and converts them back. A dataset made by Rows
 * keeps the parent's codes and, unless its rows are 0, 1, 2 … in order, a map from its rows to
 * theirs. Each constructor then settles the two facts, unknown values and conflicts, as its Facts
 * argument asks. Rule models are turned into rule sets or rule text through the schema's empty
 * table.
 */
#include "veltrane/algorithms/dataset.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "veltrane/algorithms/consistency.h"
#include "veltrane/model/text_out.h"

namespace veltrane {

dTable Schema::Shell() const
{
    // A table with the schema's names, flags and values but no examples; valueTotal sums the sizes
    // of every value list.
    dTable t;
    t.attributeCount = columns();
    t.decisionIndex = decision;
    t.attributeNames = names;
    t.flagLetters = flagLetters;
    t.valueLists = values;
    t.unknownChar = unknownChar;
    for (const ValueList& list : values) {
        t.valueTotal += list.size();
        if (list.size() > 2)
            t.notBinary = true;
    }
    // decisionValueCount stays at its default when decision lies outside the columns.
    if (decision >= 0 && decision < columns())
        t.decisionValueCount = values[static_cast<size_t>(decision)].size();
    return t;
}

Schema Schema::Of(const dTable& table)
{
    Schema schema;
    schema.names = table.attributeNames;
    schema.flagLetters = table.flagLetters;
    schema.values = table.valueLists;
    schema.decision = table.decisionIndex;
    schema.unknownChar = table.unknownChar;
    return schema;
}

// Moves names, flags and value lists out of table, so the caller must not read those afterwards.
Schema Schema::Of(dTable&& table)
{
    Schema schema;
    schema.names = std::move(table.attributeNames);
    schema.flagLetters = std::move(table.flagLetters);
    schema.values = std::move(table.valueLists);
    schema.decision = table.decisionIndex;
    schema.unknownChar = table.unknownChar;
    return schema;
}

namespace {

// Rows x columns codes lying row by row, from source, into one vector per
// column. The rows go a block at a time through a buffer small enough to
// stay in the cache, so that the source is read once, in order. With
// release the source's pages are given back as soon as their rows are
// moved. The columns are reserved in full but filled block by block: pages
// not yet written take no memory.
std::vector<std::vector<int>> CodesByColumn(const int* source, size_t rows, size_t columns, bool release)
{
    std::vector<std::vector<int>> codes(columns);
    if (columns == 0)
        return codes;
    for (std::vector<int>& column : codes)
        column.reserve(rows);
    constexpr size_t kBlockCells = size_t{1} << 16;
    // With 10 columns a block holds 65536 / 10 = 6553 rows; a row wider than 65536 codes still
    // makes a block of one row.
    const size_t blockRows = std::max<size_t>(kBlockCells / std::max<size_t>(columns, 1), 1);
    std::vector<int> block(std::min(rows, blockRows) * columns);
    // Where the part of the source not yet given back begins: the start of
    // the page that the last block ended in, whose rest is still to be read.
    const char* kept = reinterpret_cast<const char*>(source);
    for (size_t begin = 0; begin < rows; begin += blockRows) {
        const size_t count = std::min(blockRows, rows - begin);
        const int* in = source + begin * columns;
        // Transposes the block so that each column's share lies in one piece and is appended with
        // a single insert.
        for (size_t r = 0; r < count; ++r)
            for (size_t c = 0; c < columns; ++c)
                block[c * count + r] = in[r * columns + c];
        for (size_t c = 0; c < columns; ++c)
            codes[c].insert(codes[c].end(), block.data() + c * count, block.data() + (c + 1) * count);
        // Gives back everything from kept to the end of this block, then moves kept to the start
        // of the page the block ended in, since that page still holds rows of the next block. For
        // example, an end at 0x12345 gives the page 0x12000.
        if (release) {
            const char* end = reinterpret_cast<const char*>(in + count * columns);
            ReleasePages(kept, static_cast<size_t>(end - kept));
            constexpr std::uintptr_t kPage = 4096;
            const char* page = reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(end) & ~(kPage - 1));
            // max keeps kept from moving back when a whole block ends in the page it began in.
            kept = std::max(kept, page);
        }
    }
    return codes;
}

}  // namespace

Dataset Dataset::FromTable(const dTable& table, Facts facts)
{
    Dataset d;
    d.schema_ = std::make_shared<const Schema>(Schema::Of(table));
    const size_t rows = static_cast<size_t>(std::max(table.exampleCount, 0));
    d.codes_ = std::make_shared<const std::vector<std::vector<int>>>(
        CodesByColumn(table.examples.data(), rows, static_cast<size_t>(std::max(table.attributeCount, 0)), false));
    d.count_ = static_cast<int>(rows);
    d.inOrder_ = true;
    d.SettleFacts(facts, table.hasUnknowns, table.inconsistent);
    return d;
}

Dataset Dataset::FromTable(dTable&& table, Facts facts)
{
    Dataset d;
    const size_t rows = static_cast<size_t>(std::max(table.exampleCount, 0));
    const size_t columns = static_cast<size_t>(std::max(table.attributeCount, 0));
    // Read before the table is moved from and cleared.
    const bool sourceUnknowns = table.hasUnknowns;
    const bool sourceInconsistent = table.inconsistent;
    // The codes are moved out before the schema takes the table, and the examples vector is then
    // swapped with an empty one so its memory is freed at once.
    d.codes_ = std::make_shared<const std::vector<std::vector<int>>>(
        CodesByColumn(table.examples.data(), rows, columns, true));
    std::vector<int>().swap(table.examples);
    d.schema_ = std::make_shared<const Schema>(Schema::Of(std::move(table)));
    table.ClearTable();
    d.count_ = static_cast<int>(rows);
    d.inOrder_ = true;
    d.SettleFacts(facts, sourceUnknowns, sourceInconsistent);
    return d;
}

// columns must already hold exampleCount codes per column in row order, since the dataset is
// marked in order and reads column[r] directly.
Dataset Dataset::FromColumns(dTable&& table, std::vector<std::vector<int>> columns, Facts facts)
{
    Dataset d;
    const bool sourceUnknowns = table.hasUnknowns;
    const bool sourceInconsistent = table.inconsistent;
    d.count_ = std::max(table.exampleCount, 0);
    d.inOrder_ = true;
    d.codes_ = std::make_shared<const std::vector<std::vector<int>>>(std::move(columns));
    d.schema_ = std::make_shared<const Schema>(Schema::Of(std::move(table)));
    table.ClearTable();
    // With Own, the unknown flag is taken from the source instead of scanning the columns; only
    // conflicts are computed.
    if (facts == Facts::Own) {
        d.hasUnknowns_ = sourceUnknowns;
        d.FindConflicts();
    } else {
        d.SettleFacts(facts, sourceUnknowns, sourceInconsistent);
    }
    return d;
}

Dataset Dataset::Rows(std::vector<int> rows, Facts facts) const
{
    Dataset d;
    d.schema_ = schema_;
    d.codes_ = codes_;
    d.count_ = static_cast<int>(rows.size());
    d.inOrder_ = true;
    for (size_t k = 0; k < rows.size(); ++k) {
        // Each row is mapped through this dataset's own map, so a subset of a subset points
        // straight into the shared codes. The result stays in order only when each rows[k] equals
        // k; e.g. {0, 1, 2} over an in-order parent keeps no map.
        rows[k] = static_cast<int>(source(rows[k]));
        d.inOrder_ = d.inOrder_ && rows[k] == static_cast<int>(k);
    }
    if (!d.inOrder_)
        d.rows_ = std::move(rows);
    // ofSource copies the parent's facts, which may be loose for a subset: its rows may have no
    // unknown value or no conflict.
    d.SettleFacts(facts, hasUnknowns_, inconsistent_);
    return d;
}

Dataset Dataset::WithCodes(std::vector<std::vector<int>> columns, Facts facts) const
{
    Dataset d;
    d.schema_ = schema_;
    d.codes_ = std::make_shared<const std::vector<std::vector<int>>>(std::move(columns));
    d.count_ = count_;
    d.inOrder_ = true;
    d.SettleFacts(facts, hasUnknowns_, inconsistent_);
    return d;
}

std::vector<int> Dataset::row(int r) const
{
    std::vector<int> out(static_cast<size_t>(columns()));
    for (int c = 0; c < columns(); ++c)
        out[static_cast<size_t>(c)] = code(r, c);
    return out;
}

void Dataset::CopyColumn(int c, int* out) const
{
    // Reads through source(r), so rows come out in this dataset's order, not in the shared
    // columns' order.
    const std::vector<int>& column = (*codes_)[static_cast<size_t>(c)];
    for (int r = 0; r < count_; ++r)
        *out++ = column[source(r)];
}

std::vector<int> Dataset::RowCodes() const
{
    const size_t columns = static_cast<size_t>(this->columns());
    const size_t rows = static_cast<size_t>(count_);
    std::vector<int> out(rows * columns);
    // The column-by-column codes are put back row by row: code (r, c) goes to out[r * columns +
    // c].
    for (size_t c = 0; c < columns; ++c) {
        const std::vector<int>& column = (*codes_)[c];
        for (size_t r = 0; r < rows; ++r)
            out[r * columns + c] = column[source(static_cast<int>(r))];
    }
    return out;
}

dTable Dataset::ToTable() const
{
    // A default-built dataset has no schema and gives an empty table.
    if (!schema_)
        return dTable();
    dTable t = schema_->Shell();
    t.exampleCount = rows();
    t.examples = RowCodes();
    t.hasUnknowns = hasUnknowns_;
    t.inconsistent = inconsistent_;
    return t;
}

void Dataset::SettleFacts(Facts facts, bool sourceUnknowns, bool sourceInconsistent)
{
    // Any other Facts value leaves both facts as they already are.
    if (facts == Facts::Own) {
        ComputeFacts();
    } else if (facts == Facts::ofSource) {
        hasUnknowns_ = sourceUnknowns;
        inconsistent_ = sourceInconsistent;
    }
}

void Dataset::ComputeFacts()
{
    hasUnknowns_ = false;
    for (size_t c = 0; c < codes_->size() && !hasUnknowns_; ++c) {
        const int* column = (*codes_)[c].data();
        // A row map means the rows are scattered, so each mapped code is tested and the column is
        // left at the first unknown (code 0).
        if (!inOrder_) {
            for (int r : rows_)
                if (column[static_cast<size_t>(r)] == 0) {
                    hasUnknowns_ = true;
                    break;
                }
            continue;
        }
        // The codes lie in one piece: a stretch at a time, without a branch per code.
        constexpr size_t kStretch = 4096;
        const size_t rows = static_cast<size_t>(count_);
        // Each stretch of 4096 codes is scanned in full and the result checked only after it, so
        // at most one stretch is read past the first unknown.
        for (size_t r = 0; r < rows && !hasUnknowns_; r += kStretch) {
            const size_t end = std::min(rows, r + kStretch);
            bool zero = false;
            for (size_t k = r; k < end; ++k)
                zero |= column[k] == 0;
            hasUnknowns_ = zero;
        }
    }
    // Conflicts are looked for whether or not an unknown was found.
    FindConflicts();
}

void Dataset::FindConflicts()
{
    // The one definition of a conflict is the consistency check's, which
    // reads the columns in place.
    inconsistent_ = count_ > 0 && HasConflicts(*this);
}

// True only when every rule has at least one condition, so a rule list that is empty also gives
// true.
bool UnorderedAsWritten(const RuleList& rules, int decisionColumn)
{
    for (int i = 0; i < rules.size(); ++i)
        if (ConditionCount(rules.row(i), rules.columns(), decisionColumn) == 0)
            return false;
    return true;
}

RuleSet ToRuleSet(const RuleModel& model)
{
    RuleSet set;
    // A model without a schema gives an empty rule set.
    if (!model.schema)
        return set;
    const Schema& schema = *model.schema;
    const dTable shell = schema.Shell();
    const int columns = schema.columns();
    const int decision = schema.decision;
    const size_t n = static_cast<size_t>(model.rules.size());
    set.ruleCount = model.rules.size();
    set.unordered = model.unordered ? 1 : 0;
    set.decisions.resize(n);
    set.conditions.resize(n);
    set.conditionCounts.resize(n);
    // Copies the first n strengths and spreads, one per rule.
    set.strengths = std::vector<int>(model.rules.strengths.begin(), model.rules.strengths.begin() + static_cast<long>(n));
    set.spreads = std::vector<int>(model.rules.spreads.begin(), model.rules.spreads.begin() + static_cast<long>(n));
    for (size_t i = 0; i < n; ++i) {
        const int* rule = model.rules.row(static_cast<int>(i));
        auto& conditions = set.conditions[i];
        // A condition is each non-zero code outside the decision column, written as the column
        // name and the value text from the empty table.
        for (int c = 0; c < columns; ++c)
            if (c != decision && rule[c] != 0)
                conditions.push_back({schema.names[static_cast<size_t>(c)], shell.ValueText(c, rule[c])});
        // A rule with no condition is written as the single condition TRUE with empty value text.
        if (conditions.empty())
            conditions.push_back({"TRUE", ""});
        set.conditionCounts[i] = static_cast<int>(conditions.size());
        set.decisions[i] = {schema.names[static_cast<size_t>(decision)], shell.ValueText(decision, rule[decision])};
    }
    set.loadComplete = 1;
    return set;
}

std::string WriteRules(const RuleModel& model, const std::string& header)
{
    // Without a schema only the header is returned.
    if (!model.schema)
        return header;
    return WriteCodedRules(header, model.rules, model.rules.size(), model.schema->Shell());
}

}  // namespace veltrane
