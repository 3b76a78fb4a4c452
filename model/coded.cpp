/*
 * Stores coded rules as one flat rows-by-columns int buffer with parallel strength, spread and
 * condition-count vectors, and converts between rule sets and that form. In a coded rule, 0 is no
 * condition, a positive number is a value code, and a negative number is a negated value code.
 * CodeRules turns each rule's attribute/value pairs into the table's column codes and keeps only
 * the rules whose attributes all exist and whose decision gets a positive code. WriteCodedRules
 * turns those codes back into rule set text. Covers and its helpers test a coded rule against a
 * coded example row and always skip the decision column.
 */
#include "veltrane/model/coded.h"

#include <algorithm>
#include <cstring>

namespace veltrane {

void RuleList::reset(int columns, int rows)
{
    columns_ = columns;
    rows_ = rows;
    // Every cell and statistic is zero-filled, so a reset list holds rows empty rules rather than
    // none; CodeRules resets with 0 rows and then appends.
    cells_.assign(static_cast<size_t>(rows) * static_cast<size_t>(columns), 0);
    strengths.assign(static_cast<size_t>(rows), 0);
    spreads.assign(static_cast<size_t>(rows), 0);
    conditionCounts.assign(static_cast<size_t>(rows), 0);
}

void RuleList::push_back(const int* rule, int strength, int spread, int conditionCount)
{
    // Exactly columns_ ints are copied from rule, so the caller must supply that many, and the
    // width must already be set by reset or the constructor.
    cells_.insert(cells_.end(), rule, rule + columns_);
    strengths.push_back(strength);
    spreads.push_back(spread);
    conditionCounts.push_back(conditionCount);
    ++rows_;
}

void RuleList::truncate(int n)
{
    // truncate never grows the list: an n at or above the size leaves it untouched, and a negative
    // n empties it. For example, 5 rows cut to 2 keep rows 0 and 1 with their statistics.
    if (n >= rows_)
        return;
    rows_ = std::max(n, 0);
    cells_.resize(static_cast<size_t>(rows_) * static_cast<size_t>(columns_));
    strengths.resize(static_cast<size_t>(rows_));
    spreads.resize(static_cast<size_t>(rows_));
    conditionCounts.resize(static_cast<size_t>(rows_));
}

int Covers(const int* rule, const int* row, int columnCount, int decisionColumn, int* conditionCount)
{
    // The loop visits every condition column even after one fails, so conditionCount is always the
    // full count. Take rule {2,0,-3,1} with decision column 3 and row {2,5,3,1}: column 0 matches,
    // column 1 has no condition, and -3 fails against 3. The result is 0 with 2 conditions.
    int covers = 1;
    int conditions = 0;
    for (int c = 0; c < columnCount; ++c) {
        if (c == decisionColumn)
            continue;
        int r = rule[c];
        if (r == 0)
            continue;
        ++conditions;
        int x = row[c];
        if (!MeetsCondition(r, x))
            covers = 0;
    }
    if (conditionCount)
        *conditionCount = conditions;
    return covers;
}

int ConditionCount(const int* rule, int columnCount, int decisionColumn)
{
    int n = 0;
    for (int c = 0; c < columnCount; ++c)
        if (c != decisionColumn && rule[c] != 0)
            ++n;
    return n;
}

int SameVector(const int* a, const int* b, int n)
{
    // A length of 0 or less counts as equal without reading either pointer.
    return n <= 0 || std::memcmp(a, b, static_cast<size_t>(n) * sizeof(int)) == 0 ? 1 : 0;
}

int InList(int value, const int* list, int n)
{
    for (int i = 0; i < n; ++i)
        if (list[i] == value)
            return 1;
    return 0;
}

int CodeRules(RuleList& out, const dTable& table, const RuleSet& rules, MessageSink& sink)
{
    const int columns = table.attributeCount;
    // The list is emptied and given the table's width first, so a call that fits no rule leaves an
    // empty list.
    out.reset(columns, 0);
    if (columns <= 0)
        return 0;
    const int decision = table.decisionIndex;
    std::vector<int> rule(static_cast<size_t>(columns));
    for (int i = 0; i < rules.ruleCount; ++i) {
        // The scratch rule is zeroed for each rule so that no condition of the previous rule
        // carries over.
        std::fill(rule.begin(), rule.end(), 0);
        bool fits = true;
        for (const avPair& pair : rules.conditions[static_cast<size_t>(i)]) {
            // A "TRUE" pair is the condition of a default rule; it codes to no condition, leaving
            // the rule's condition part all zero.
            if (pair.attribute == "TRUE")
                continue;
            int a = table.AttributeIndex(pair.attribute);
            // An attribute the table lacks marks the rule as not fitting, but the remaining pairs
            // are still read; the rule is dropped only at the end.
            if (a < 0) {
                fits = false;
                continue;
            }
            std::string_view v(pair.value);
            bool negated = !v.empty() && v[0] == '~';
            if (negated)
                v.remove_prefix(1);
            // A value the column does not know (-1) drops the condition. What
            // is left after one "~" goes to CodeOfValue as it stands, so a
            // second "~" is read there as a negation too.
            int code = table.CodeOfValue(v, a);
            // If "red" has code 3 in the column, then "~red" is stored as -3, which MeetsCondition
            // accepts for any known code other than 3.
            rule[static_cast<size_t>(a)] = code == -1 ? 0 : (negated ? -code : code);
        }
        const std::string& dv = rules.decisions[static_cast<size_t>(i)].value;
        // A decision is never negated: an empty value or one led by "~" gets -1 directly. Any code
        // of 0 or less drops the rule, so every stored decision is positive.
        int code = dv.empty() || dv[0] == '~' ? -1 : table.CodeOfValue(dv, decision);
        if (code <= 0)
            fits = false;
        else
            rule[static_cast<size_t>(decision)] = code;
        // The statistics come from rule i, so the output holds only the fitting rules in order,
        // and its row k need not be rule k of rules.
        if (fits)
            out.push_back(rule.data(), rules.strengths[static_cast<size_t>(i)],
                          rules.spreads[static_cast<size_t>(i)], rules.conditionCounts[static_cast<size_t>(i)]);
    }
    // Only a set with no fitting rule reports an error; a partial fit returns 1 silently.
    if (out.empty()) {
        sink.error(StringText(msg::kNoRuleApplies));
        return 0;
    }
    return 1;
}

std::string WriteCodedRules(const std::string& header, const RuleList& list, int count, const dTable& table)
{
    std::string out = header;
    // With a count of 0 or no columns, the header is returned alone.
    if (count <= 0 || table.attributeCount <= 0)
        return out;
    const int columns = table.attributeCount;
    const int decision = table.decisionIndex;
    const std::string& decisionName = table.attributeNames[static_cast<size_t>(decision)];
    for (int k = 0; k < count; ++k) {
        const int* rule = list.row(k);
        bool first = true;
        for (int c = 0; c < columns; ++c) {
            if (c == decision || rule[c] == 0)
                continue;
            // A rule with conditions on columns 0 and 2 is written as "( A, v ) ^ ( C, w ) -> ( D,
            // d ) strength spread", followed by CR LF.
            out += first ? "( " : "^ ( ";
            first = false;
            out += table.attributeNames[static_cast<size_t>(c)];
            out += ", ";
            table.AppendValueText(out, c, rule[c]);
            out += " ) ";
        }
        // A rule without conditions is written as "( TRUE )", which CodeRules reads back as an
        // empty condition part.
        if (first)
            out += "( TRUE ) ";
        out += "-> ( ";
        out += decisionName;
        out += ", ";
        table.AppendValueText(out, decision, rule[decision]);
        AppendFormat(out, " ) %d %d \r\n", list.strengths[static_cast<size_t>(k)], list.spreads[static_cast<size_t>(k)]);
    }
    return out;
}

}  // namespace veltrane
