// Classification: the Rule Accuracy Test applies a rule set to the examples
// of a decision table, by the first covering rule (ordered) or by weighted
// voting of every covering rule (unordered), and writes the statistics report.
#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "veltrane/algorithms/checker.h"
#include "veltrane/algorithms/dataset.h"
#include "veltrane/model/messages.h"
#include "veltrane/model/progress.h"
#include "veltrane/model/ruleset.h"
#include "veltrane/model/table.h"

namespace veltrane {

/// The number of values column holds over the examples (or over those whose
/// rowFilter entry is non-zero): the highest code found (0 when none), plus 1
/// when one of them holds the unknown value. 0 for a column out of range.
int ValueCount(const dTable& table, int column, const int* rowFilter = nullptr);

class TestRows;

/// The rules of a rule set coded against one table by the test's own fitting.
struct FittedRules {
    int columns = 0;
    int decisionColumn = 0;
    /// One coded rule per rule of the set, in rule set order.
    std::vector<int> coded;
    /// One flag per rule: 1 when every condition names a column of the table.
    std::vector<char> fits;
    int fitCount = 0;
    bool anyUnfit = false;
    /// The table's decision values, followed by the decision values that only
    /// the rule set has, in order of their first appearance in it.
    ValueList decisionValues;

    const int* row(int i) const { return coded.data() + static_cast<size_t>(i) * static_cast<size_t>(columns); }
    int decision(int i) const { return row(i)[decisionColumn]; }
};

/// Codes every rule of rules against table for the ordered or the unordered
/// procedure. A condition on an attribute the table lacks makes the rule not
/// fit; a value the column lacks makes the condition one that no example
/// meets (or, negated, no condition at all). Decisions the table lacks get
/// the codes after its concepts. Returns the number of rules that fit.
int FitRules(const RuleSet& rules, const dTable& table, bool unordered, FittedRules& out);
/// The same fitting against the columns of rows' source. For a dataset, a
/// condition on a value its column lacks gets the code after the column's
/// last value, which no example of the dataset or of a view of it holds.
int FitRules(const RuleSet& rules, const TestRows& rows, bool unordered, FittedRules& out);

/// Which rules cover which examples: +1 when the rule covers the example and
/// its decision is the example's own, -1 when it covers it with another
/// decision, 0 otherwise. Only the non-zero cells are held, example by
/// example, in rule order.
class CoverageMatrix {
public:
    /// One non-zero cell: (rule + 1) for +1, -(rule + 1) for -1.
    using Cell = int;
    static int RuleOf(Cell cell) { return (cell < 0 ? -cell : cell) - 1; }
    static int ValueOf(Cell cell) { return cell < 0 ? -1 : 1; }

    void reset(int rules, int examples);
    int rules() const { return rules_; }
    int examples() const { return examples_; }

    /// The cell of one rule and one example.
    int at(int rule, int example) const;
    /// The non-zero cells of one example, in rule order.
    std::span<const Cell> covering(int example) const
    {
        return {cells_.data() + start_[static_cast<size_t>(example)],
                start_[static_cast<size_t>(example) + 1] - start_[static_cast<size_t>(example)]};
    }

    /// Building, example after example: the cells of the current example in
    /// rule order, then endExample.
    void add(int rule, int value) { cells_.push_back(value < 0 ? -(rule + 1) : rule + 1); }
    void endExample() { start_.push_back(cells_.size()); }

    /// Building at once: start holds examples + 1 offsets into cells, and
    /// each example's cells are in rule order.
    void assign(std::vector<size_t>&& start, std::vector<Cell>&& cells)
    {
        start_ = std::move(start);
        cells_ = std::move(cells);
    }

private:
    int rules_ = 0;
    int examples_ = 0;
    std::vector<size_t> start_;
    std::vector<Cell> cells_;
};

/// The outcome of classifying every example of a table.
struct Classification {
    bool unordered = false;
    bool allowDefaultRule = true;
    VoteFormula voteFormula = VoteFormula::SpecificityStrength;
    CoverageMatrix coverage;
    /// Per example the decision code assigned, 0 when not classified.
    std::vector<int> predicted;
    /// Unordered only: per example the winning vote total (0 when not classified).
    std::vector<float> exampleScore;
    /// Unordered only: per rule its vote weight.
    std::vector<float> ruleWeight;
};

/// The examples a test reads, coded against the columns of their source:
/// every example of a table, the listed rows of a table in that order, or
/// the rows of a dataset (a view of one included). Nothing is copied: the
/// source (and the list) must outlive this.
class TestRows {
public:
    explicit TestRows(const dTable& table) : table_(&table) {}
    TestRows(const dTable& table, const std::vector<int>& rows) : table_(&table), rows_(&rows) {}
    explicit TestRows(const Dataset& data) : data_(&data) {}

    /// The table the rows come from; nullptr for a dataset's rows.
    const dTable* table() const { return table_; }
    /// The dataset the rows come from; nullptr for a table's rows.
    const Dataset* dataset() const { return data_; }

    /// The source holds no columns (no table or dataset is loaded).
    bool empty() const { return table_ ? table_->empty() : data_->empty() || data_->columns() < 1; }
    int count() const
    {
        if (!table_)
            return data_->rows();
        return rows_ ? static_cast<int>(rows_->size()) : std::max(table_->exampleCount, 0);
    }
    int columns() const { return table_ ? table_->attributeCount : data_->columns(); }
    int decisionColumn() const { return table_ ? table_->decisionIndex : data_->decisionColumn(); }
    /// The number of concepts: the decision codes 1 .. decisionValueCount().
    int decisionValueCount() const { return table_ ? table_->decisionValueCount : data_->decisionValueCount(); }
    /// The values of column c in code order; nullptr when the source has no such column.
    const ValueList* values(int c) const
    {
        const std::vector<ValueList>* lists =
            table_ ? &table_->valueLists : data_->empty() ? nullptr : &data_->schema().values;
        return lists && c >= 0 && c < static_cast<int>(lists->size()) ? &(*lists)[static_cast<size_t>(c)] : nullptr;
    }
    /// The codes of example k (0-based, within these rows) where they lie
    /// row by row, in a table; nullptr for a dataset's rows.
    const int* row(int k) const
    {
        return table_ ? table_->row(rows_ ? (*rows_)[static_cast<size_t>(k)] : k) : nullptr;
    }
    /// The code of example k in column c.
    int code(int k, int c) const { return table_ ? row(k)[c] : data_->code(k, c); }

private:
    const dTable* table_ = nullptr;
    const std::vector<int>* rows_ = nullptr;
    const Dataset* data_ = nullptr;
};

class CoverageBlock;

/// Indexes the examples of block `block` of rows (those from block x
/// CoverageBlock::kExamples on) into out, for work that walks the rows
/// block by block.
void IndexBlock(const TestRows& rows, int block, CoverageBlock& out);

/// The vote weight of one rule in single precision: strength, specificity x
/// strength, or (specificity x strength) / spread, where a spread or strength
/// of 0 leaves the specificity alone.
float RuleWeight(VoteFormula formula, int specificity, int strength, int spread);

/// Ordered classification: the first covering rule from the top decides; a
/// default rule fires only when allowDefaultRule is set. A stopped run
/// leaves out without examples and marks progress stopped.
void ClassifyOrdered(const RuleSet& rules, const dTable& table, const FittedRules& fitted, bool allowDefaultRule,
                     Classification& out, Progress* progress = nullptr);
void ClassifyOrdered(const RuleSet& rules, const TestRows& examples, const FittedRules& fitted, bool allowDefaultRule,
                     Classification& out, Progress* progress = nullptr);
/// The same with the rules told apart as default rules or not by defaultRules
/// (one flag per rule, non-zero for a default rule) in place of a rule set.
void ClassifyOrdered(const std::vector<char>& defaultRules, const TestRows& examples, const FittedRules& fitted,
                     bool allowDefaultRule, Classification& out, Progress* progress = nullptr);

/// Unordered classification: every covering rule votes for its decision with
/// its weight; the largest total wins, a tie going to the decision whose
/// first covering rule stands highest. A stopped run leaves out without
/// examples and marks progress stopped.
void ClassifyUnordered(const RuleSet& rules, const dTable& table, const FittedRules& fitted, VoteFormula formula,
                       Classification& out, Progress* progress = nullptr);
void ClassifyUnordered(const RuleSet& rules, const TestRows& examples, const FittedRules& fitted,
                       VoteFormula formula, Classification& out, Progress* progress = nullptr);
/// The same with each rule's vote weight given (weights, one per rule, as
/// RuleWeight gives it under formula) in place of a rule set.
void ClassifyUnordered(std::vector<float> weights, const TestRows& examples, const FittedRules& fitted,
                       VoteFormula formula, Classification& out, Progress* progress = nullptr);

/// A model's rules fitted to a dataset straight from their codes, where that
/// is proven to give what fitting the model's rule set (ToRuleSet, then
/// FitRules) gives.
struct DirectFit {
    FittedRules fitted;
    /// Per rule: it has no condition, so its rule set writes it "( TRUE )".
    std::vector<char> defaultRules;
    /// Per rule: its number of conditions as its rule set counts them ("( TRUE )" counting as one).
    std::vector<int> specificity;
    bool anyDefaultRule = false;
};

/// Fits model to data from its codes alone, for the ordered or the unordered
/// procedure. Done only where the codes mean what the rule set's names and
/// values would be fitted to: the model's schema is data's own (the same
/// object), no two columns share a name, none is named "TRUE", every value
/// is found at its own code, none is empty, and no condition value starts
/// with "~"; every negated condition and decision code is one of its
/// column's values. False, with out unspecified, otherwise.
bool FitModelDirect(const RuleModel& model, const Dataset& data, bool unordered, DirectFit& out);

/// The decision of model for row `row` of data, found by testing the rules
/// on that row alone: what classifying data with the model's fitted rule set
/// would give the row (0 where none decides, or where the rule set would be
/// refused), when the same conditions as for FitModelDirect hold for the
/// rules read; std::nullopt, when they do not, for the caller to take the
/// rule set's way.
std::optional<int> ClassifyRowDirect(const RuleModel& model, const Dataset& data, int row, bool unordered,
                                     VoteFormula formula, bool allowDefaultRule);

/// The counts of the report. Concepts are the decision codes 1 to C of the
/// table; the per-concept vectors are indexed by code (entry 0 unused).
struct OutcomeCounts {
    int concepts = 0;
    std::vector<int> inConcept;
    std::vector<int> notClassified;  ///< own concept j, received something else
    std::vector<int> incorrect;      ///< received j, own concept another
    std::vector<int> correct;
    int notClassifiedTotal = 0;
    int incorrectTotal = 0;
    int correctTotal = 0;
    /// Examples not classified or incorrectly classified, each counted once.
    int missedTotal = 0;
    /// missedTotal per example in percent; 100 for a table without examples.
    double errorRate = 100.0;
};

OutcomeCounts CountOutcomes(const dTable& table, const std::vector<int>& predicted);
OutcomeCounts CountOutcomes(const TestRows& examples, const std::vector<int>& predicted);

/// Whether unordered classification must be refused: the rule set is not
/// marked unordered and holds a default rule.
bool DefaultRuleBlocksUnordered(const RuleSet& rules);

/// The result of one Rule Accuracy Test.
struct AccuracyRun {
    bool ok = false;
    /// The run saw its hook's stop request: ok false, no report.
    bool stopped = false;
    std::string report;
    Classification classification;
    OutcomeCounts counts;
    double errorRate() const { return counts.errorRate; }
};

/// The Rule Accuracy Test of rules on a loaded table (the front ends refuse
/// a table in error first): the checks (CheckCombinable; a default rule in
/// an ordered set refuses the unordered procedure), fitting (refused when no rule applies to the table), the
/// classification and the statistics report. beforeFitting is called once
/// the checks have passed, where the desktop creates the result document.
/// Refusals go to sink and leave ok false. progress follows the
/// classification, then the report.
AccuracyRun RunRuleAccuracyTest(const dTable& table, const std::string& tableTitle, const RuleSet& rules,
                                const std::string& rulesTitle, const CheckerOptions& options, MessageSink& sink,
                                const std::function<void()>& beforeFitting = {}, Progress* progress = nullptr);

/// The same test with the report written into report, which may hand it on
/// in pieces, instead of into the run's own report (which stays empty).
/// Nothing is written to report when the test is refused.
AccuracyRun RunRuleAccuracyTest(const dTable& table, const std::string& tableTitle, const RuleSet& rules,
                                const std::string& rulesTitle, const CheckerOptions& options, MessageSink& sink,
                                TextOut& report, Progress* progress = nullptr);

/// The test's checks, fitting and classification of the given examples of
/// a table, with the counts but without the statistics report (the run's
/// report stays empty). Refusals go to sink and leave ok false.
AccuracyRun ClassifyRows(const TestRows& rows, const RuleSet& rules, const CheckerOptions& options, MessageSink& sink,
                         Progress* progress = nullptr);

}  // namespace veltrane
