#include "veltrane/algorithms/classify.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "veltrane/model/parallel.h"
#include "veltrane/algorithms/coverage.h"
#include "veltrane/algorithms/report.h"
#include "veltrane/algorithms/simplify.h"

namespace veltrane {

int ValueCount(const dTable& table, int column, const int* rowFilter)
{
    if (column < 0 || column >= table.attributeCount)
        return 0;
    int highest = 0;
    bool unknown = false;
    for (int k = 0; k < table.exampleCount; ++k) {
        if (rowFilter && rowFilter[k] == 0)
            continue;
        int v = table.code(k, column);
        if (v == 0)
            unknown = true;
        else if (v > highest)
            highest = v;
    }
    return highest + (unknown ? 1 : 0);
}

namespace {

// The fitting against the columns of table (its examples are not read):
// codeNeverHeld(a) gives a code that no example holds in column a.
template <typename NeverHeld>
int FitAgainst(const RuleSet& rules, const dTable& table, bool unordered, FittedRules& out, NeverHeld codeNeverHeld)
{
    out = FittedRules();
    const int columns = table.attributeCount;
    const int decision = table.decisionIndex;
    const size_t ruleCount = static_cast<size_t>(rules.ruleCount > 0 ? rules.ruleCount : 0);
    out.columns = columns;
    out.decisionColumn = decision;
    out.coded.assign(ruleCount * static_cast<size_t>(columns > 0 ? columns : 0), 0);
    out.fits.assign(ruleCount, 1);
    out.fitCount = static_cast<int>(ruleCount);
    const bool hasDecisionColumn = decision >= 0 && decision < columns &&
                                   decision < static_cast<int>(table.valueLists.size());
    if (hasDecisionColumn)
        out.decisionValues = table.valueLists[static_cast<size_t>(decision)];

    // The first column of each name, as AttributeIndex finds it.
    std::unordered_map<std::string_view, int> columnOf;
    for (int a = columns - 1; a >= 0; --a)
        columnOf[table.attributeNames[static_cast<size_t>(a)]] = a;
    std::vector<int> neverHeld(static_cast<size_t>(columns > 0 ? columns : 0), -1);

    for (size_t i = 0; i < ruleCount; ++i) {
        int* row = out.coded.data() + i * static_cast<size_t>(columns);
        // Ordered, a default rule covers every example whatever follows its "TRUE".
        if (unordered || !rules.isDefaultRule(static_cast<int>(i))) {
            for (const avPair& pair : rules.conditions[i]) {
                auto found = columnOf.find(pair.attribute);
                if (found == columnOf.end()) {
                    out.fits[i] = 0;
                    --out.fitCount;
                    out.anyUnfit = true;
                    break;
                }
                const int a = found->second;
                std::string_view value(pair.value);
                const bool negated = !value.empty() && value[0] == '~';
                if (negated)
                    value.remove_prefix(1);
                int code = table.valueLists[static_cast<size_t>(a)].find(value);
                if (negated && !value.empty() && value[0] == '~') {
                    // What is left after one "~" is looked up as CodeOfValue
                    // reads it, so a second "~" negates once more (as the
                    // coding for dropping conditions and absorption does).
                    const int inner = table.CodeOfValue(value, a);
                    code = inner == -1 ? 0 : inner;
                }
                if (code != 0) {
                    row[a] = negated ? -code : code;
                } else if (negated) {
                    // Differing from a value the table lacks holds for every example.
                    row[a] = 0;
                } else {
                    // A code no example holds: the condition is never met.
                    int& held = neverHeld[static_cast<size_t>(a)];
                    if (held < 0)
                        held = codeNeverHeld(a);
                    row[a] = held;
                }
            }
        }
        if (!hasDecisionColumn)
            continue;
        // Decisions are compared whole: a decision is never negated.
        const std::string& dv = rules.decisions[i].value;
        int code = out.decisionValues.find(dv);
        if (code == 0)
            code = out.decisionValues.append(dv);
        row[decision] = code;
    }
    return out.fitCount;
}

}  // namespace

int FitRules(const RuleSet& rules, const dTable& table, bool unordered, FittedRules& out)
{
    return FitAgainst(rules, table, unordered, out, [&table](int a) { return ValueCount(table, a) + 1; });
}

int FitRules(const RuleSet& rules, const TestRows& rows, bool unordered, FittedRules& out)
{
    if (const dTable* table = rows.table())
        return FitRules(rules, *table, unordered, out);
    const Dataset& data = *rows.dataset();
    if (data.empty())
        return FitRules(rules, dTable(), unordered, out);
    // The columns alone: the codes stay where they are.
    const Schema& schema = data.schema();
    return FitAgainst(rules, schema.Shell(), unordered, out,
                      [&schema](int a) { return schema.values[static_cast<size_t>(a)].size() + 1; });
}

void CoverageMatrix::reset(int rules, int examples)
{
    rules_ = rules;
    examples_ = examples;
    start_.clear();
    start_.reserve(static_cast<size_t>(examples > 0 ? examples : 0) + 1);
    start_.push_back(0);
    cells_.clear();
}

int CoverageMatrix::at(int rule, int example) const
{
    for (Cell cell : covering(example))
        if (RuleOf(cell) == rule)
            return ValueOf(cell);
    return 0;
}

void IndexBlock(const TestRows& rows, int block, CoverageBlock& out)
{
    const int k0 = block * CoverageBlock::kExamples;
    const int n = std::clamp(rows.count() - k0, 0, CoverageBlock::kExamples);
    const int columns = rows.columns();
    if (rows.table()) {
        // A table's rows are read in place.
        std::vector<const int*> pointers(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k)
            pointers[static_cast<size_t>(k)] = rows.row(k0 + k);
        out.Assign(pointers.data(), n, columns, rows.decisionColumn());
        return;
    }
    // A dataset's codes lie column by column: the block holds its own rows.
    const Dataset& data = *rows.dataset();
    int* held = out.HoldRows(n, columns);
    const size_t width = static_cast<size_t>(columns);
    for (int c = 0; c < columns; ++c) {
        int* to = held + c;
        if (const int* column = data.columnCodes(c)) {
            for (const int* from = column + k0; from != column + k0 + n; ++from, to += width)
                *to = *from;
        } else {
            for (int k = k0; k < k0 + n; ++k, to += width)
                *to = data.code(k, c);
        }
    }
    out.AssignHeld(rows.decisionColumn());
}

namespace {

// The coverage matrix of the given rules is found block by block of the
// coverage engine: in a block, each rule's examples come from the block's
// sets, and the cells are then gathered example by example in rule order.
// Blocks are independent, so they are shared among the worker threads, and
// the matrix is the same for any number of threads. With first set, an
// example takes only its first covering rule. The meter counts examples.
// False when progress asked to stop.
struct BlockCells {
    std::vector<int> count;  // per example of the block
    std::vector<CoverageMatrix::Cell> cells;
};

void CoverBlock(const TestRows& examples, const FittedRules& fitted, const std::vector<int>& rules, bool first,
                int block, BlockCells& out)
{
    using Word = CoverageBlock::Word;
    constexpr int kWords = CoverageBlock::kWords;
    const int decision = examples.decisionColumn();
    CoverageBlock index;
    IndexBlock(examples, block, index);
    const int n = index.size();
    const int words = index.wordCount();

    Word open[kWords];
    for (int w = 0; w < kWords; ++w)
        open[w] = w >= words ? 0 : (w + 1) * 64 <= n ? ~Word(0) : (Word(1) << (n - w * 64)) - 1;

    // Each rule's set in the block, kept for the gathering (empty ones are not).
    std::vector<Word> covers;
    std::vector<int> covering;  // the rules kept, in order
    Word cover[kWords];
    for (const int m : rules) {
        if (!index.Cover(fitted.row(m), cover))
            continue;
        if (first) {
            Word seen = 0;
            for (int w = 0; w < words; ++w) {
                cover[w] &= open[w];
                open[w] &= ~cover[w];
                seen |= cover[w];
            }
            if (seen == 0)
                continue;
        }
        covering.push_back(m);
        covers.insert(covers.end(), cover, cover + words);
    }

    // The cells, example by example in rule order.
    out.count.assign(static_cast<size_t>(n), 0);
    size_t total = 0;
    for (size_t i = 0; i < covering.size(); ++i) {
        const Word* set = covers.data() + i * static_cast<size_t>(words);
        for (int w = 0; w < words; ++w)
            for (Word bits = set[w]; bits; bits &= bits - 1) {
                ++out.count[static_cast<size_t>(w * 64 + std::countr_zero(bits))];
                ++total;
            }
    }
    std::vector<int> at(static_cast<size_t>(n) + 1, 0);
    for (int k = 0; k < n; ++k)
        at[static_cast<size_t>(k) + 1] = at[static_cast<size_t>(k)] + out.count[static_cast<size_t>(k)];
    out.cells.assign(total, 0);
    for (size_t i = 0; i < covering.size(); ++i) {
        const int m = covering[i];
        const int d = fitted.decision(m);
        const Word* set = covers.data() + i * static_cast<size_t>(words);
        for (int w = 0; w < words; ++w)
            for (Word bits = set[w]; bits; bits &= bits - 1) {
                const int k = w * 64 + std::countr_zero(bits);
                out.cells[static_cast<size_t>(at[static_cast<size_t>(k)]++)] =
                    d == index.row(k)[decision] ? m + 1 : -(m + 1);
            }
    }
}

bool CoverByRules(const TestRows& rows, const FittedRules& fitted, const std::vector<int>& rules, bool first,
                  int ruleCount, CoverageMatrix& matrix, ProgressMeter& meter)
{
    const int examples = rows.count();
    const int blocks = (examples + CoverageBlock::kExamples - 1) / CoverageBlock::kExamples;
    std::vector<BlockCells> parts(static_cast<size_t>(blocks));
    // Rounds of blocks between two looks at the meter, which only this
    // thread touches.
    const int round = std::max(WorkerThreads() * 2, blocks / 50 + 1);
    for (int b0 = 0; b0 < blocks; b0 += round) {
        if (!meter.Step(static_cast<std::int64_t>(b0) * CoverageBlock::kExamples))
            return false;
        const int b1 = std::min(blocks, b0 + round);
        ParallelFor(static_cast<size_t>(b1 - b0), [&](size_t i) {
            const int b = b0 + static_cast<int>(i);
            CoverBlock(rows, fitted, rules, first, b, parts[static_cast<size_t>(b)]);
        });
    }
    size_t total = 0;
    for (const BlockCells& part : parts)
        total += part.cells.size();
    std::vector<size_t> start;
    std::vector<CoverageMatrix::Cell> cells;
    ReserveLarge(start, static_cast<size_t>(examples) + 1);
    ReserveLarge(cells, total);
    start.push_back(0);
    for (BlockCells& part : parts) {
        for (int c : part.count)
            start.push_back(start.back() + static_cast<size_t>(c));
        cells.insert(cells.end(), part.cells.begin(), part.cells.end());
        BlockCells().count.swap(part.count);
        std::vector<CoverageMatrix::Cell>().swap(part.cells);
    }
    matrix.reset(ruleCount, examples);
    matrix.assign(std::move(start), std::move(cells));
    return true;
}

void Prepare(Classification& out, int rules, int examples)
{
    out.coverage.reset(rules, examples);
    out.predicted.assign(static_cast<size_t>(examples), 0);
    out.exampleScore.clear();
    out.ruleWeight.clear();
}

}  // namespace

float RuleWeight(VoteFormula formula, int specificity, int strength, int spread)
{
    // Each figure is converted to single precision first, and the arithmetic
    // stays in single precision, left to right.
    const float fSpecificity = static_cast<float>(specificity);
    const float fStrength = static_cast<float>(strength);
    const float fSpread = static_cast<float>(spread);
    switch (formula) {
    case VoteFormula::Strength:
        return fStrength;
    case VoteFormula::SpecificityStrength:
        return fSpecificity * fStrength;
    case VoteFormula::SpecificityStrengthPerSpread:
        if (spread == 0 || strength == 0)
            return fSpecificity;
        {
            const float product = fSpecificity * fStrength;
            return product / fSpread;
        }
    }
    return fSpecificity * fStrength;
}

void ClassifyOrdered(const RuleSet& rules, const dTable& table, const FittedRules& fitted, bool allowDefaultRule,
                     Classification& out, Progress* progress)
{
    ClassifyOrdered(rules, TestRows(table), fitted, allowDefaultRule, out, progress);
}

void ClassifyOrdered(const RuleSet& rules, const TestRows& rows, const FittedRules& fitted, bool allowDefaultRule,
                     Classification& out, Progress* progress)
{
    std::vector<char> defaultRules(static_cast<size_t>(std::max(rules.ruleCount, 0)), 0);
    for (int m = 0; m < rules.ruleCount; ++m)
        defaultRules[static_cast<size_t>(m)] = rules.isDefaultRule(m) ? 1 : 0;
    ClassifyOrdered(defaultRules, rows, fitted, allowDefaultRule, out, progress);
}

void ClassifyOrdered(const std::vector<char>& defaultRules, const TestRows& rows, const FittedRules& fitted,
                     bool allowDefaultRule, Classification& out, Progress* progress)
{
    const int ruleCount = static_cast<int>(defaultRules.size());
    const int examples = rows.count();
    Prepare(out, ruleCount, examples);
    out.unordered = false;
    out.allowDefaultRule = allowDefaultRule;
    // The rules that may fire at all, in order.
    std::vector<int> candidates;
    for (int m = 0; m < ruleCount; ++m)
        if (fitted.fits[static_cast<size_t>(m)] && (allowDefaultRule || !defaultRules[static_cast<size_t>(m)]))
            candidates.push_back(m);
    ProgressMeter meter(progress, examples);
    if (!CoverByRules(rows, fitted, candidates, true, ruleCount, out.coverage, meter)) {
        Prepare(out, ruleCount, 0);
        return;
    }
    for (int k = 0; k < examples; ++k)
        for (CoverageMatrix::Cell cell : out.coverage.covering(k))
            out.predicted[static_cast<size_t>(k)] = fitted.decision(CoverageMatrix::RuleOf(cell));
    meter.Finish();
}

void ClassifyUnordered(const RuleSet& rules, const dTable& table, const FittedRules& fitted, VoteFormula formula,
                       Classification& out, Progress* progress)
{
    ClassifyUnordered(rules, TestRows(table), fitted, formula, out, progress);
}

void ClassifyUnordered(const RuleSet& rules, const TestRows& rows, const FittedRules& fitted, VoteFormula formula,
                       Classification& out, Progress* progress)
{
    std::vector<float> weights(static_cast<size_t>(std::max(rules.ruleCount, 0)));
    for (size_t i = 0; i < weights.size(); ++i)
        weights[i] = RuleWeight(formula, rules.conditionCounts[i], rules.strengths[i], rules.spreads[i]);
    ClassifyUnordered(std::move(weights), rows, fitted, formula, out, progress);
}

void ClassifyUnordered(std::vector<float> weights, const TestRows& rows, const FittedRules& fitted,
                       VoteFormula formula, Classification& out, Progress* progress)
{
    const int ruleCount = static_cast<int>(weights.size());
    const int examples = rows.count();
    Prepare(out, ruleCount, examples);
    out.unordered = true;
    out.voteFormula = formula;
    out.ruleWeight = std::move(weights);
    out.exampleScore.assign(static_cast<size_t>(examples), 0.0f);
    std::vector<int> voters;
    for (int m = 0; m < ruleCount; ++m)
        if (fitted.fits[static_cast<size_t>(m)])
            voters.push_back(m);
    const std::int64_t coverSteps = examples;
    ProgressMeter meter(progress, coverSteps + examples);
    if (!CoverByRules(rows, fitted, voters, false, ruleCount, out.coverage, meter)) {
        Prepare(out, ruleCount, 0);
        return;
    }

    // Totals by decision code; the candidates in order of first occurrence.
    const size_t codes = static_cast<size_t>(fitted.decisionValues.size()) + 1;
    std::vector<float> total(codes, 0.0f);
    std::vector<char> seen(codes, 0);
    std::vector<int> candidates;
    for (int k = 0; k < examples; ++k) {
        if (!meter.Step(coverSteps + k)) {
            Prepare(out, ruleCount, 0);
            return;
        }
        candidates.clear();
        for (CoverageMatrix::Cell cell : out.coverage.covering(k)) {
            const int m = CoverageMatrix::RuleOf(cell);
            const int d = fitted.decision(m);
            const size_t slot = static_cast<size_t>(d);
            if (!seen[slot]) {
                seen[slot] = 1;
                total[slot] = 0.0f;
                candidates.push_back(d);
            }
            total[slot] = total[slot] + out.ruleWeight[static_cast<size_t>(m)];
        }
        if (candidates.empty())
            continue;
        // Strictly larger wins, so a tie stays with the candidate listed first.
        int winner = candidates[0];
        for (size_t c = 1; c < candidates.size(); ++c)
            if (total[static_cast<size_t>(candidates[c])] > total[static_cast<size_t>(winner)])
                winner = candidates[c];
        out.predicted[static_cast<size_t>(k)] = winner;
        out.exampleScore[static_cast<size_t>(k)] = total[static_cast<size_t>(winner)];
        for (int d : candidates)
            seen[static_cast<size_t>(d)] = 0;
    }
    meter.Finish();
}

namespace {

// Whether the codes of rules over a schema are what their rule set, made by
// ToRuleSet and fitted back by FitRules to a dataset of that schema, gets:
// each name finds its own column (and none is the "TRUE" of a default rule),
// each value its own code, and no condition value reads as a negation. It
// is found once per schema and kept, per thread, for the few schemas used
// last, so that classifying one row after another does not read the
// schema's names and values each time.
struct SchemaReading {
    std::weak_ptr<const Schema> owner;
    const Schema* schema = nullptr;
    bool direct = false;
    std::vector<int> sizes;  // the number of values of each column
};

bool ReadsBackAsItself(const Schema& schema)
{
    const int columns = schema.columns();
    if (columns < 1 || static_cast<int>(schema.values.size()) != columns || schema.decision < 0 ||
        schema.decision >= columns)
        return false;
    std::unordered_set<std::string_view> names;
    for (const std::string& name : schema.names)
        if (name == "TRUE" || !names.insert(name).second)
            return false;
    for (int a = 0; a < columns; ++a) {
        const ValueList& values = schema.values[static_cast<size_t>(a)];
        for (int i = 0; i < values.size(); ++i) {
            const std::string& value = values[i];
            // Decisions are compared whole; a condition's leading "~" negates.
            if (value.empty() || (a != schema.decision && value[0] == '~') || values.find(value) != i + 1)
                return false;
        }
    }
    return true;
}

const SchemaReading& ReadingOf(const std::shared_ptr<const Schema>& schema)
{
    constexpr size_t kKept = 4;
    thread_local std::array<SchemaReading, kKept> kept;
    thread_local size_t next = 0;
    // The same object while it lives: a schema freed and another made at its
    // address has another owner.
    for (const SchemaReading& reading : kept)
        if (reading.schema == schema.get() && !reading.owner.owner_before(schema) &&
            !schema.owner_before(reading.owner))
            return reading;
    SchemaReading& reading = kept[next];
    next = (next + 1) % kKept;
    reading.owner = schema;
    reading.schema = schema.get();
    reading.direct = ReadsBackAsItself(*schema);
    reading.sizes.clear();
    if (reading.direct)
        for (const ValueList& values : schema->values)
            reading.sizes.push_back(values.size());
    return reading;
}

// The reading of model's schema when model's codes may be taken for data's
// as they are; nullptr otherwise.
const SchemaReading* DirectReading(const RuleModel& model, const Dataset& data)
{
    if (!model.schema || data.sharedSchema() != model.schema)
        return nullptr;
    const SchemaReading& reading = ReadingOf(model.schema);
    if (!reading.direct)
        return nullptr;
    const RuleList& list = model.rules;
    const size_t n = static_cast<size_t>(list.size());
    if ((n > 0 && list.columns() != model.schema->columns()) || list.strengths.size() < n ||
        list.spreads.size() < n)
        return nullptr;
    return &reading;
}

}  // namespace

bool FitModelDirect(const RuleModel& model, const Dataset& data, bool unordered, DirectFit& out)
{
    const SchemaReading* reading = DirectReading(model, data);
    if (!reading)
        return false;
    const Schema& schema = *model.schema;
    const RuleList& list = model.rules;
    const int n = list.size();
    const int columns = schema.columns();
    const int decision = schema.decision;
    const int* sizes = reading->sizes.data();
    out = DirectFit();
    FittedRules& fitted = out.fitted;
    fitted.columns = columns;
    fitted.decisionColumn = decision;
    fitted.coded.assign(static_cast<size_t>(n) * static_cast<size_t>(columns), 0);
    fitted.fits.assign(static_cast<size_t>(n), 1);
    fitted.fitCount = n;
    fitted.decisionValues = schema.values[static_cast<size_t>(decision)];
    out.defaultRules.assign(static_cast<size_t>(n), 0);
    out.specificity.assign(static_cast<size_t>(n), 0);
    for (int m = 0; m < n; ++m) {
        const int* rule = list.row(m);
        int* row = fitted.coded.data() + static_cast<size_t>(m) * static_cast<size_t>(columns);
        int count = 0;
        for (int c = 0; c < columns; ++c) {
            int v = rule[c];
            if (c == decision || v == 0)
                continue;
            ++count;
            // A value after the column's last is written as nothing, which
            // the fitting finds in no column: the code after the last value.
            // A negation of such a value would be no condition at all there.
            if (v > sizes[c])
                v = sizes[c] + 1;
            else if (v < -sizes[c])
                return false;
            row[c] = v;
        }
        const int d = rule[decision];
        if (d < 1 || d > sizes[decision])
            return false;
        row[decision] = d;
        const size_t i = static_cast<size_t>(m);
        out.specificity[i] = count > 0 ? count : 1;
        if (count == 0) {
            out.defaultRules[i] = 1;
            out.anyDefaultRule = true;
            // Read unordered, "( TRUE )" names no column: the rule does not fit.
            if (unordered) {
                fitted.fits[i] = 0;
                --fitted.fitCount;
                fitted.anyUnfit = true;
            }
        }
    }
    return true;
}

std::optional<int> ClassifyRowDirect(const RuleModel& model, const Dataset& data, int row, bool unordered,
                                     VoteFormula formula, bool allowDefaultRule)
{
    if (row < 0 || row >= data.rows())
        return std::nullopt;
    const SchemaReading* reading = DirectReading(model, data);
    if (!reading)
        return std::nullopt;
    const RuleList& list = model.rules;
    const int n = list.size();
    const int columns = model.schema->columns();
    const int decision = model.schema->decision;
    const int* sizes = reading->sizes.data();
    const size_t source = data.sourceRows() ? static_cast<size_t>(data.sourceRows()[row]) : static_cast<size_t>(row);
    // The row's codes in one piece where they are few; a wide row's codes
    // are fetched as the rules ask for them.
    constexpr int kGathered = 64;
    int gathered[kGathered];
    const bool narrow = columns <= kGathered;
    if (narrow)
        for (int c = 0; c < columns; ++c)
            gathered[c] = data.sourceColumn(c)[source];
    // Read unordered, a list marked ordered that holds a default rule is refused.
    const bool defaultRuleRefuses = unordered && !model.unordered;
    // The totals by decision, in order of each decision's first covering rule.
    struct Vote {
        int decision;
        float total;
    };
    thread_local std::vector<Vote> votes;
    votes.clear();
    for (int m = 0; m < n; ++m) {
        const int* rule = list.row(m);
        // Each condition read is checked as FitModelDirect checks it; the
        // rule set's fitting codes every condition alone, so the first unmet
        // one settles the rule whatever the conditions after it hold.
        int count = 0;
        bool covers = true;
        for (int c = 0; c < columns; ++c) {
            int v = rule[c];
            if (v == 0 || c == decision)
                continue;
            ++count;
            if (v > sizes[c])
                v = sizes[c] + 1;
            else if (v < -sizes[c])
                return std::nullopt;
            if (!MeetsCondition(v, narrow ? gathered[c] : data.sourceColumn(c)[source])) {
                covers = false;
                break;
            }
        }
        if (!covers)
            continue;
        if (count == 0) {
            // A default rule: unfit when read unordered, or refusing the reading.
            if (unordered) {
                if (defaultRuleRefuses)
                    return 0;
                continue;
            }
            if (!allowDefaultRule)
                continue;
        }
        const int d = rule[decision];
        if (d < 1 || d > sizes[decision])
            return std::nullopt;
        if (!unordered)
            return d;
        const size_t i = static_cast<size_t>(m);
        const float weight = RuleWeight(formula, count, list.strengths[i], list.spreads[i]);
        auto at = std::find_if(votes.begin(), votes.end(), [d](const Vote& vote) { return vote.decision == d; });
        if (at == votes.end())
            at = votes.insert(votes.end(), Vote{d, 0.0f});
        at->total = at->total + weight;
    }
    if (votes.empty())
        return 0;
    // Strictly larger wins, so a tie stays with the decision listed first.
    const Vote* winner = &votes[0];
    for (const Vote& vote : votes)
        if (vote.total > winner->total)
            winner = &vote;
    return winner->decision;
}

OutcomeCounts CountOutcomes(const dTable& table, const std::vector<int>& predicted)
{
    return CountOutcomes(TestRows(table), predicted);
}

OutcomeCounts CountOutcomes(const TestRows& rows, const std::vector<int>& predicted)
{
    OutcomeCounts counts;
    const int concepts = rows.decisionValueCount();
    counts.concepts = concepts;
    const size_t size = static_cast<size_t>(concepts > 0 ? concepts : 0) + 1;
    counts.inConcept.assign(size, 0);
    counts.notClassified.assign(size, 0);
    counts.incorrect.assign(size, 0);
    counts.correct.assign(size, 0);
    const int examples = rows.count();
    const int decision = rows.decisionColumn();
    for (int k = 0; k < examples; ++k) {
        const int a = rows.code(k, decision);
        const int p = k < static_cast<int>(predicted.size()) ? predicted[static_cast<size_t>(k)] : 0;
        const bool ownIsConcept = a >= 1 && a <= concepts;
        const bool receivedIsConcept = p >= 1 && p <= concepts;
        if (ownIsConcept) {
            ++counts.inConcept[static_cast<size_t>(a)];
            if (p == a)
                ++counts.correct[static_cast<size_t>(a)];
            else
                ++counts.notClassified[static_cast<size_t>(a)];
        }
        if (receivedIsConcept && a != p)
            ++counts.incorrect[static_cast<size_t>(p)];
        if (a != p && (ownIsConcept || receivedIsConcept))
            ++counts.missedTotal;
    }
    for (size_t j = 1; j < size; ++j) {
        counts.notClassifiedTotal += counts.notClassified[j];
        counts.incorrectTotal += counts.incorrect[j];
        counts.correctTotal += counts.correct[j];
    }
    if (examples > 0)
        counts.errorRate = static_cast<double>(counts.missedTotal) / static_cast<double>(examples) * 100.0;
    else
        counts.errorRate = 100.0;
    return counts;
}

bool DefaultRuleBlocksUnordered(const RuleSet& rules)
{
    if (rules.unordered == 1)
        return false;
    for (int i = 0; i < rules.ruleCount; ++i)
        if (rules.isDefaultRule(i))
            return true;
    return false;
}

namespace {

// The checks, the fitting, the classification and the counts of the test.
// False when it was refused (the refusal shown through sink) or stopped
// (run marked so).
bool Classify(const TestRows& rows, const RuleSet& rules, const CheckerOptions& options, MessageSink& sink,
              const std::function<void()>& beforeFitting, Progress* progress, AccuracyRun& run)
{
    if (const dTable* table = rows.table()) {
        if (!CheckCombinable(*table, rules, sink))
            return false;
    } else if (!CheckCombinable(rows.empty() ? dTable() : rows.dataset()->schema().Shell(), rules, sink)) {
        // The checks ask whether a table is loaded, which a dataset's columns stand for.
        return false;
    }
    if (options.treatAsUnordered && DefaultRuleBlocksUnordered(rules)) {
        sink.error(text::kRemoveDefaultRule);
        return false;
    }
    if (beforeFitting)
        beforeFitting();
    FittedRules fitted;
    FitRules(rules, rows, options.treatAsUnordered, fitted);
    if (fitted.anyUnfit && fitted.fitCount < 1) {
        sink.error(StringText(msg::kNoRuleApplies));
        return false;
    }
    if (options.treatAsUnordered)
        ClassifyUnordered(rules, rows, fitted, options.voteFormula, run.classification, progress);
    else
        ClassifyOrdered(rules, rows, fitted, options.allowDefaultRule, run.classification, progress);
    if (progress && progress->stopped()) {
        run = AccuracyRun();
        run.stopped = true;
        return false;
    }
    run.counts = CountOutcomes(rows, run.classification.predicted);
    return true;
}

AccuracyRun RunTest(const dTable& table, const std::string& tableTitle, const RuleSet& rules,
                    const std::string& rulesTitle, const CheckerOptions& options, MessageSink& sink,
                    const std::function<void()>& beforeFitting, TextOut* report, Progress* progress)
{
    AccuracyRun run;
    if (!Classify(TestRows(table), rules, options, sink, beforeFitting, progress, run))
        return run;
    const auto stop = [&run]() {
        run = AccuracyRun();
        run.stopped = true;
        return run;
    };
    if (report)
        WriteStatisticsReport(*report, table, tableTitle, rules, rulesTitle, run.classification, run.counts,
                              options, progress);
    else
        WriteStatisticsReport(run.report, table, tableTitle, rules, rulesTitle, run.classification, run.counts,
                              options, progress);
    if (progress && progress->stopped())
        return stop();
    run.ok = true;
    return run;
}

}  // namespace

AccuracyRun RunRuleAccuracyTest(const dTable& table, const std::string& tableTitle, const RuleSet& rules,
                                const std::string& rulesTitle, const CheckerOptions& options, MessageSink& sink,
                                const std::function<void()>& beforeFitting, Progress* progress)
{
    return RunTest(table, tableTitle, rules, rulesTitle, options, sink, beforeFitting, nullptr, progress);
}

AccuracyRun RunRuleAccuracyTest(const dTable& table, const std::string& tableTitle, const RuleSet& rules,
                                const std::string& rulesTitle, const CheckerOptions& options, MessageSink& sink,
                                TextOut& report, Progress* progress)
{
    return RunTest(table, tableTitle, rules, rulesTitle, options, sink, {}, &report, progress);
}

AccuracyRun ClassifyRows(const TestRows& rows, const RuleSet& rules, const CheckerOptions& options, MessageSink& sink,
                         Progress* progress)
{
    AccuracyRun run;
    run.ok = Classify(rows, rules, options, sink, {}, progress, run);
    return run;
}

}  // namespace veltrane
