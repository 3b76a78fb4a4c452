// Coded rules: rules as int vectors aligned to a table's columns, the covers
// test, and the conversions between rule sets and coded rules.
#pragma once

#include <string>
#include <vector>

#include "veltrane/model/messages.h"
#include "veltrane/model/ruleset.h"
#include "veltrane/model/table.h"

namespace veltrane {

/// A list of coded rules: one contiguous buffer of rows x columns, with the
/// parallel strengths, spreads and condition counts.
class RuleList {
public:
    RuleList() = default;
    explicit RuleList(int columns, int rows = 0) { reset(columns, rows); }

    /// Makes rows zeroed rules of columns entries.
    void reset(int columns, int rows);

    int columns() const { return columns_; }
    int size() const { return rows_; }
    bool empty() const { return rows_ == 0; }

    int* row(int i) { return cells_.data() + static_cast<size_t>(i) * static_cast<size_t>(columns_); }
    const int* row(int i) const
    {
        return cells_.data() + static_cast<size_t>(i) * static_cast<size_t>(columns_);
    }

    /// Appends a copy of rule (columns entries) with its statistics.
    void push_back(const int* rule, int strength, int spread, int conditionCount);
    /// Keeps the first n rules.
    void truncate(int n);

    std::vector<int> strengths;
    std::vector<int> spreads;
    std::vector<int> conditionCounts;

private:
    int columns_ = 0;
    int rows_ = 0;
    std::vector<int> cells_;
};

/// Whether a value code meets a rule's condition code on its column: the
/// same value, or (a negative condition) a known value other than the one
/// negated. 0, the unknown value, meets no condition.
inline bool MeetsCondition(int condition, int code)
{
    return condition == code || (condition < 0 && code > 0 && code != -condition);
}

/// 1 when rule covers row: on every column but decisionColumn the rule has no
/// condition, the same value, or a negation of another known value.
/// conditionCount, when given, receives the rule's number of conditions.
int Covers(const int* rule, const int* row, int columnCount, int decisionColumn, int* conditionCount = nullptr);

/// The number of conditions of a coded rule.
int ConditionCount(const int* rule, int columnCount, int decisionColumn);

/// 1 when the first n entries of a and b are equal.
int SameVector(const int* a, const int* b, int n);

/// 1 when value is one of the first n entries of list.
int InList(int value, const int* list, int n);

/// Codes the rules of rules against table into out (the fitting rules in
/// rule set order, with their statistics). When no rule fits, shows that the
/// rule set does not apply to the table and returns 0.
int CodeRules(RuleList& out, const dTable& table, const RuleSet& rules, MessageSink& sink);

/// Rule set text of the first count rules of list after header.
std::string WriteCodedRules(const std::string& header, const RuleList& list, int count, const dTable& table);

}  // namespace veltrane
