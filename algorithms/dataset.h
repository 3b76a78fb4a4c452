// The data of a decision table as learners and tests take it (Dataset), and
// the rules they produce (RuleModel), with the conversions to and from the
// text models of tables and rule sets.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "veltrane/model/coded.h"
#include "veltrane/model/ruleset.h"
#include "veltrane/model/table.h"

namespace veltrane {

/// The columns of a table: names, flag letters, the decision column and one
/// value dictionary per column (codes as in dTable: 1-based positions, 0 the
/// unknown value). Shared by a dataset, its views and the rules learned from
/// them.
struct Schema {
    std::vector<std::string> names;
    std::string flagLetters;
    std::vector<ValueList> values;
    int decision = 0;
    /// The character that marks unknown values in the table's text.
    int unknownChar = '?';

    /// The columns of a loaded table.
    static Schema Of(const dTable& table);
    /// The same, taking the table's names and value lists over.
    static Schema Of(dTable&& table);

    int columns() const { return static_cast<int>(names.size()); }
    /// A model of these columns without examples, for the writers that take a table.
    dTable Shell() const;
};

/// The examples of a decision table: immutable once made, held column by
/// column as integer codes, with the facts the learners depend on (unknown
/// values, conflicting examples) computed when it is made. A subset of its
/// rows is a view that shares the codes.
class Dataset {
public:
    Dataset() = default;

    /// Where the facts of a dataset come from.
    enum class Facts {
        Own,      ///< computed from its rows
        ofSource, ///< those of the table or dataset it is made from, as a copied table carries its flags along
        clean     ///< neither unknown values nor conflicting examples: the maker has settled both
    };

    /// The data of a loaded table, in table order. Its facts are computed
    /// from the examples themselves unless facts asks for the table's flags.
    static Dataset FromTable(const dTable& table, Facts facts = Facts::Own);
    /// The same from a table that is needed no more: its examples are moved
    /// into columns a block of rows at a time, and the memory of each block
    /// is given back to the system once it is moved, so that the table and
    /// the dataset are never held in full at once. The table is left empty.
    static Dataset FromTable(dTable&& table, Facts facts = Facts::Own);
    /// The data of a table loaded by column (dTable::LoadColumns): the table
    /// gives its columns' names and values and is left empty, columns its
    /// codes. Its facts as for FromTable, save that the loader's unknown-value
    /// flag, which marks exactly the codes 0 it wrote, stands for a scan of
    /// the codes.
    static Dataset FromColumns(dTable&& table, std::vector<std::vector<int>> columns, Facts facts = Facts::Own);

    /// The view of the listed rows (indices into this dataset), in that order.
    Dataset Rows(std::vector<int> rows, Facts facts = Facts::Own) const;
    /// A dataset of this one's schema and rows whose column c holds
    /// columns[c] (one code per row, in this view's order) in place of its
    /// codes: the same examples with some values changed, such as unknown
    /// values filled in. Its facts as for Rows.
    Dataset WithCodes(std::vector<std::vector<int>> columns, Facts facts = Facts::Own) const;

    bool empty() const { return !schema_; }
    int rows() const { return count_; }
    int columns() const { return schema_ ? schema_->columns() : 0; }
    int decisionColumn() const { return schema_ ? schema_->decision : 0; }
    const Schema& schema() const { return *schema_; }
    const std::shared_ptr<const Schema>& sharedSchema() const { return schema_; }

    /// The code of row r (0-based, within this view) in column c.
    int code(int r, int c) const
    {
        return (*codes_)[static_cast<size_t>(c)][source(r)];
    }
    /// The codes of row r, one per column, in column order.
    std::vector<int> row(int r) const;
    /// The codes of column c, one per row of this view in its order, where
    /// they lie in one piece (a view of its source's first rows in order, as
    /// a dataset made from a table is): nullptr otherwise (see CopyColumn).
    const int* columnCodes(int c) const
    {
        return inOrder_ ? (*codes_)[static_cast<size_t>(c)].data() : nullptr;
    }
    /// Where the codes of this view lie, for work that reads them in place
    /// column by column: code(r, c) is sourceColumn(c)[sourceRows()[r]], or
    /// sourceColumn(c)[r] where sourceRows() is nullptr (a view of its
    /// source's first rows in order, whose columnCodes are given).
    const int* sourceColumn(int c) const { return (*codes_)[static_cast<size_t>(c)].data(); }
    const int* sourceRows() const { return inOrder_ ? nullptr : rows_.data(); }
    /// Keeps the codes that columnCodes points into alive while held.
    std::shared_ptr<const void> codesOwner() const { return codes_; }
    /// Writes the codes of column c, one per row of this view in its order, to out.
    void CopyColumn(int c, int* out) const;
    /// The codes row after row (rows() x columns()), for work that reads
    /// whole examples.
    std::vector<int> RowCodes() const;
    /// The number of values of the decision column.
    int decisionValueCount() const { return schema_ ? schema_->values[static_cast<size_t>(schema_->decision)].size() : 0; }

    /// Some example holds the unknown value.
    bool hasUnknowns() const { return hasUnknowns_; }
    /// Two examples agree on every condition but not on the decision (the
    /// consistency check's finding).
    bool inconsistent() const { return inconsistent_; }

    /// The decision table of these rows with this dataset's facts as flags, as
    /// the algorithms take it.
    dTable ToTable() const;

private:
    void ComputeFacts();
    /// The conflict flag, from the consistency check.
    void FindConflicts();
    /// The facts as `facts` asks: computed from the rows, the source's, or none.
    void SettleFacts(Facts facts, bool sourceUnknowns, bool sourceInconsistent);
    /// The row of the columns that row r of this view is.
    size_t source(int r) const
    {
        return static_cast<size_t>(inOrder_ ? r : rows_[static_cast<size_t>(r)]);
    }

    std::shared_ptr<const Schema> schema_;
    std::shared_ptr<const std::vector<std::vector<int>>> codes_;  // per column, per source row
    int count_ = 0;                                               // rows of this view
    std::vector<int> rows_;                                       // their source rows, unless inOrder_
    bool inOrder_ = false;                                        // row r is source row r: rows_ is empty
    bool hasUnknowns_ = false;
    bool inconsistent_ = false;
};

/// Learned or loaded rules coded against the columns of a schema: coded rules
/// with their decisions, strengths, spreads and condition counts, ordered (a
/// decision list, read from the top) or not (every covering rule votes).
struct RuleModel {
    std::shared_ptr<const Schema> schema;
    RuleList rules;
    bool unordered = true;

    int size() const { return rules.size(); }
};

/// Whether a rule set's text marks its rules as unordered: it holds no rule
/// without conditions (a default rule makes a decision list).
bool UnorderedAsWritten(const RuleList& rules, int decisionColumn);

/// The rule set that the text of the model reads back into: conditions in
/// column order ("( TRUE )" for a rule without one), the statistics, and the
/// order as the text marks it.
RuleSet ToRuleSet(const RuleModel& model);

/// The rule set text of the model after header (normally comment lines).
std::string WriteRules(const RuleModel& model, const std::string& header = {});

}  // namespace veltrane
