#include "veltrane/algorithms/dataset.h"

#include <numeric>
#include <utility>

#include "veltrane/algorithms/consistency.h"

namespace veltrane {

dTable Schema::Shell() const
{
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

Dataset Dataset::FromTable(const dTable& table, Facts facts)
{
    Dataset d;
    auto schema = std::make_shared<const Schema>(Schema::Of(table));
    const size_t columns = static_cast<size_t>(table.attributeCount);
    const size_t rows = static_cast<size_t>(table.exampleCount);
    auto codes = std::make_shared<std::vector<std::vector<int>>>(columns);
    for (size_t c = 0; c < columns; ++c) {
        std::vector<int>& column = (*codes)[c];
        column.resize(rows);
        for (size_t r = 0; r < rows; ++r)
            column[r] = table.examples[r * columns + c];
    }
    d.schema_ = std::move(schema);
    d.codes_ = std::move(codes);
    d.rows_.resize(rows);
    std::iota(d.rows_.begin(), d.rows_.end(), 0);
    d.inOrder_ = true;
    if (facts == Facts::Own) {
        d.ComputeFacts();
    } else if (facts == Facts::ofSource) {
        d.hasUnknowns_ = table.hasUnknowns;
        d.inconsistent_ = table.inconsistent;
    }
    return d;
}

Dataset Dataset::Rows(std::vector<int> rows, Facts facts) const
{
    Dataset d;
    d.schema_ = schema_;
    d.codes_ = codes_;
    d.rows_.reserve(rows.size());
    d.inOrder_ = true;
    for (int r : rows) {
        d.inOrder_ = d.inOrder_ && rows_[static_cast<size_t>(r)] == static_cast<int>(d.rows_.size());
        d.rows_.push_back(rows_[static_cast<size_t>(r)]);
    }
    if (facts == Facts::Own) {
        d.ComputeFacts();
    } else if (facts == Facts::ofSource) {
        d.hasUnknowns_ = hasUnknowns_;
        d.inconsistent_ = inconsistent_;
    }
    return d;
}

Dataset Dataset::WithCodes(std::vector<std::vector<int>> columns, Facts facts) const
{
    Dataset d;
    d.schema_ = schema_;
    d.codes_ = std::make_shared<const std::vector<std::vector<int>>>(std::move(columns));
    d.rows_.resize(rows_.size());
    std::iota(d.rows_.begin(), d.rows_.end(), 0);
    d.inOrder_ = true;
    if (facts == Facts::Own) {
        d.ComputeFacts();
    } else if (facts == Facts::ofSource) {
        d.hasUnknowns_ = hasUnknowns_;
        d.inconsistent_ = inconsistent_;
    }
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
    const std::vector<int>& column = (*codes_)[static_cast<size_t>(c)];
    for (int r : rows_)
        *out++ = column[static_cast<size_t>(r)];
}

std::vector<int> Dataset::RowCodes() const
{
    const size_t columns = static_cast<size_t>(this->columns());
    std::vector<int> out(rows_.size() * columns);
    for (size_t c = 0; c < columns; ++c) {
        const std::vector<int>& column = (*codes_)[c];
        for (size_t r = 0; r < rows_.size(); ++r)
            out[r * columns + c] = column[static_cast<size_t>(rows_[r])];
    }
    return out;
}

dTable Dataset::ToTable() const
{
    if (!schema_)
        return dTable();
    dTable t = schema_->Shell();
    t.exampleCount = rows();
    t.examples = RowCodes();
    t.hasUnknowns = hasUnknowns_;
    t.inconsistent = inconsistent_;
    return t;
}

void Dataset::ComputeFacts()
{
    hasUnknowns_ = false;
    for (const std::vector<int>& column : *codes_) {
        for (int r : rows_)
            if (column[static_cast<size_t>(r)] == 0) {
                hasUnknowns_ = true;
                break;
            }
        if (hasUnknowns_)
            break;
    }
    // The one definition of a conflict is the consistency check's.
    dTable t = ToTable();
    inconsistent_ = rows_.empty() ? false : CheckConsistency(t).inconsistent();
}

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
    set.strengths = std::vector<int>(model.rules.strengths.begin(), model.rules.strengths.begin() + static_cast<long>(n));
    set.spreads = std::vector<int>(model.rules.spreads.begin(), model.rules.spreads.begin() + static_cast<long>(n));
    for (size_t i = 0; i < n; ++i) {
        const int* rule = model.rules.row(static_cast<int>(i));
        auto& conditions = set.conditions[i];
        for (int c = 0; c < columns; ++c)
            if (c != decision && rule[c] != 0)
                conditions.push_back({schema.names[static_cast<size_t>(c)], shell.ValueText(c, rule[c])});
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
    if (!model.schema)
        return header;
    return WriteCodedRules(header, model.rules, model.rules.size(), model.schema->Shell());
}

}  // namespace veltrane
