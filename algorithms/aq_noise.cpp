#include "veltrane/algorithms/aq_noise.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "veltrane/algorithms/aq.h"
#include "veltrane/algorithms/coverage.h"
#include "veltrane/algorithms/evaluation.h"
#include "veltrane/algorithms/prepare.h"

namespace veltrane {

namespace {

// The conditions of an example as a key: every column but the decision.
std::string_view ConditionKey(const Dataset& data, int k, std::vector<int>& scratch)
{
    scratch.resize(static_cast<size_t>(data.columns()));
    for (int c = 0; c < data.columns(); ++c)
        scratch[static_cast<size_t>(c)] = data.code(k, c);
    scratch[static_cast<size_t>(data.decisionColumn())] = 0;
    return {reinterpret_cast<const char*>(scratch.data()), scratch.size() * sizeof(int)};
}

// Rules (learned on a part of the data) with strengths and spreads over the examples of index.
RuleList Recounted(const RuleList& rules, const CoverageIndex& index)
{
    RuleList out(rules.columns());
    ExampleSet cover;
    for (int i = 0; i < rules.size(); ++i) {
        const int* rule = rules.row(i);
        index.Cover(rule, cover);
        out.push_back(rule, cover.countAnd(index.decisionSet(rule[index.decisionColumn()])), cover.count(),
                      rules.conditionCounts[static_cast<size_t>(i)]);
    }
    return out;
}

}  // namespace

std::vector<int> ExamplesWithoutConflicts(const Dataset& data)
{
    const int decision = data.decisionColumn();
    // Per group of identical conditions: its examples' decisions, counted.
    std::unordered_map<std::string, int> groupOf;
    std::vector<int> group(static_cast<size_t>(data.rows()));
    std::vector<std::vector<int>> counts;
    std::vector<int> scratch;
    for (int k = 0; k < data.rows(); ++k) {
        const auto [it, added] =
            groupOf.try_emplace(std::string(ConditionKey(data, k, scratch)), static_cast<int>(counts.size()));
        if (added)
            counts.emplace_back();
        std::vector<int>& c = counts[static_cast<size_t>(it->second)];
        const int d = std::max(data.code(k, decision), 0);
        if (static_cast<int>(c.size()) <= d)
            c.resize(static_cast<size_t>(d) + 1, 0);
        ++c[static_cast<size_t>(d)];
        group[static_cast<size_t>(k)] = it->second;
    }
    // The decision each group keeps: the most frequent, the first met among equals.
    std::vector<int> keep(counts.size(), -1);
    for (int k = 0; k < data.rows(); ++k) {
        const size_t g = static_cast<size_t>(group[static_cast<size_t>(k)]);
        const int d = std::max(data.code(k, decision), 0);
        if (keep[g] < 0 || counts[g][static_cast<size_t>(d)] > counts[g][static_cast<size_t>(keep[g])])
            keep[g] = d;
    }
    std::vector<int> rows;
    for (int k = 0; k < data.rows(); ++k)
        if (std::max(data.code(k, decision), 0) == keep[static_cast<size_t>(group[static_cast<size_t>(k)])])
            rows.push_back(k);
    return rows;
}

std::vector<int> NoiseExamples(const Dataset& data, const std::vector<int>& rows, const RuleList& rules,
                               int minStrength)
{
    const CoverageIndex index(data);
    const int decision = data.decisionColumn();
    // The examples that some rule of its own decision with the strength covers.
    ExampleSet explained(data.rows());
    ExampleSet cover;
    for (int i = 0; i < rules.size(); ++i) {
        if (rules.strengths[static_cast<size_t>(i)] < minStrength)
            continue;
        index.Cover(rules.row(i), cover);
        cover.andWith(index.decisionSet(rules.row(i)[decision]));
        for (int w = 0; w < explained.wordCount(); ++w)
            explained.data()[w] |= cover.data()[w];
    }
    std::vector<int> noise;
    for (int k : rows)
        if (!explained.test(k))
            noise.push_back(k);
    return noise;
}

namespace {

// The rows of part other than the listed ones (both ascending).
std::vector<int> AllBut(int count, const std::vector<int>& listed)
{
    std::vector<int> rest;
    size_t n = 0;
    for (int k = 0; k < count; ++k) {
        if (n < listed.size() && listed[n] == k) {
            ++n;
            continue;
        }
        rest.push_back(k);
    }
    return rest;
}

std::vector<int> AllRows(int count)
{
    return AllBut(count, {});
}

// How many times a star too narrow for AQ to leave its specialisation loop
// is doubled before the rules found so far are taken as they are.
constexpr int kStarWidenings = 3;

// AQ on table. Where AQ stops because its star is too narrow (the loop
// warning), it learns again with the star twice as wide, up to
// kStarWidenings times: rules cut short leave whole classes without a rule
// (on diabetes two folds of ten erred on 86 and 97 percent of their
// examples). Only the last attempt's messages reach sink.
RuleList LearnAqWidening(const Dataset& data, const TableOptions& options, MessageSink& sink, Progress* progress)
{
    TableOptions widened = options;
    const std::string& loop = StringText(msg::kEndlessLoop);
    RecordingSink heard;
    RuleList rules;
    for (int attempt = 0; attempt <= kStarWidenings; ++attempt) {
        heard.shown.clear();
        widened.maxStar = EffectiveMaxStar(widened) * (attempt > 0 ? 2 : 1);
        rules = LearnAq(data, widened, heard, progress);
        if ((progress && progress->stopped()) ||
            std::none_of(heard.shown.begin(), heard.shown.end(),
                         [&loop](const RecordingSink::Entry& e) { return e.text == loop; }))
            break;
    }
    for (const RecordingSink::Entry& e : heard.shown)
        sink.show(e.kind, e.caption, e.text);
    return rules;
}

// AQ learns from part, and again from part without the examples no rule of
// minStrength explains. Empty rules and stopped set when progress stops.
RuleList LearnTwice(const Dataset& part, int minStrength, const TableOptions& options, MessageSink& sink,
                    Progress* progress, bool& stopped)
{
    RuleList first = LearnAqWidening(part, options, sink, progress);
    stopped = progress && progress->stopped();
    if (stopped || minStrength <= 0)
        return first;
    const std::vector<int> noise = NoiseExamples(part, AllRows(part.rows()), first, minStrength);
    // A strength above every rule's would set aside the whole table and
    // leave no rule at all: the first rules stay then.
    if (noise.empty() || static_cast<int>(noise.size()) == part.rows())
        return first;
    const Dataset clean = part.Rows(AllBut(part.rows(), noise), Dataset::Facts::clean);
    RuleList rules = LearnAqWidening(clean, options, sink, progress);
    stopped = progress && progress->stopped();
    return rules;
}

// data with every unknown value that its column's known values can fill
// filled (ColumnFill chooses, as Replace Unknowns does); a column without a
// known value keeps its unknowns. An empty dataset when stopped.
Dataset FilledUnknowns(const Dataset& data, Progress* progress)
{
    const int columns = data.columns();
    ProgressMeter meter(progress, columns, "column");
    if (!meter.Step(0))
        return Dataset();
    std::vector<std::vector<int>> codes(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) {
        if (!meter.Step(c))
            return Dataset();
        std::vector<int>& column = codes[static_cast<size_t>(c)];
        column.resize(static_cast<size_t>(data.rows()));
        data.CopyColumn(c, column.data());
        ColumnFill fill(data.schema().values[static_cast<size_t>(c)].size());
        for (int code : column)
            fill.Add(code);
        const int replacement = fill.unknownSeen() ? fill.Code() : 0;
        if (replacement != 0)
            std::replace(column.begin(), column.end(), 0, replacement);
    }
    meter.Finish();
    return data.WithCodes(std::move(codes), Dataset::Facts::ofSource);
}

}  // namespace

int HeldOutErrors(const Dataset& data, const std::vector<int>& heldOut, const RuleList& rules)
{
    const CoverageIndex index(data);
    const int decision = data.decisionColumn();
    const int examples = data.rows();
    std::vector<float> best(static_cast<size_t>(examples), 0.0f);
    std::vector<int> vote(static_cast<size_t>(examples), 0);
    ExampleSet held(examples);
    for (int k : heldOut)
        held.set(k);
    // Votes by specificity x strength, per decision; the totals kept per example.
    const int classes = std::max(index.valueCount(decision), 0);
    std::vector<float> totals(static_cast<size_t>(examples) * (static_cast<size_t>(classes) + 1), 0.0f);
    std::vector<int> firstRule(static_cast<size_t>(examples) * (static_cast<size_t>(classes) + 1), -1);
    ExampleSet cover;
    std::vector<int> members;
    for (int i = 0; i < rules.size(); ++i) {
        const int d = rules.row(i)[decision];
        if (d < 1 || d > classes)
            continue;
        index.Cover(rules.row(i), cover);
        cover.andWith(held);
        members.clear();
        cover.appendTo(members);
        const float weight = static_cast<float>(rules.conditionCounts[static_cast<size_t>(i)]) *
                             static_cast<float>(rules.strengths[static_cast<size_t>(i)]);
        for (int k : members) {
            const size_t slot = static_cast<size_t>(k) * (static_cast<size_t>(classes) + 1) + static_cast<size_t>(d);
            totals[slot] += weight;
            if (firstRule[slot] < 0)
                firstRule[slot] = i;
        }
    }
    int errors = 0;
    for (int k : heldOut) {
        // The largest total wins; among equals the decision whose first rule stands highest.
        int winner = 0;
        const size_t base = static_cast<size_t>(k) * (static_cast<size_t>(classes) + 1);
        for (int d = 1; d <= classes; ++d) {
            if (firstRule[base + static_cast<size_t>(d)] < 0)
                continue;
            if (winner == 0 || totals[base + static_cast<size_t>(d)] > totals[base + static_cast<size_t>(winner)] ||
                (totals[base + static_cast<size_t>(d)] == totals[base + static_cast<size_t>(winner)] &&
                 firstRule[base + static_cast<size_t>(d)] < firstRule[base + static_cast<size_t>(winner)]))
                winner = d;
        }
        errors += winner != data.code(k, decision);
    }
    return errors;
}

int ChooseNoiseStrength(const Dataset& data, const TableOptions& options, Progress* progress)
{
    if (data.rows() < 6)
        return 0;
    const std::vector<FoldRows> folds =
        MakeFolds(data, FoldScheme::Stratified, 3, 0, static_cast<std::uint32_t>(options.learners.aqNoiseSeed));
    const Dataset grow = data.Rows(folds[0].training, Dataset::Facts::ofSource);
    // The held-out examples as rows of a table that holds both parts, so
    // that the grown rules' codes apply to them.
    std::vector<int> both = folds[0].training;
    both.insert(both.end(), folds[0].testing.begin(), folds[0].testing.end());
    const Dataset joined = data.Rows(both, Dataset::Facts::ofSource);
    std::vector<int> heldOut;
    for (size_t i = folds[0].training.size(); i < both.size(); ++i)
        heldOut.push_back(static_cast<int>(i));

    RecordingSink quiet;
    RuleList first = LearnAqWidening(grow, options, quiet, progress);
    if (progress && progress->stopped())
        return 0;
    int bestErrors = HeldOutErrors(joined, heldOut, first);
    int best = 0;
    int strongest = 0;
    for (int s : first.strengths)
        strongest = std::max(strongest, s);
    std::vector<int> previous;
    for (int k = 2; k <= strongest; k = std::max(k + 1, k * 3 / 2)) {
        const std::vector<int> noise = NoiseExamples(grow, AllRows(grow.rows()), first, k);
        if (noise == previous)
            continue;
        // Setting aside more than half of the examples is no longer noise.
        if (2 * noise.size() > static_cast<size_t>(grow.rows()))
            break;
        previous = noise;
        const Dataset clean = grow.Rows(AllBut(grow.rows(), noise), Dataset::Facts::clean);
        const RuleList rules = LearnAqWidening(clean, options, quiet, progress);
        if (progress && progress->stopped())
            return 0;
        const int errors = HeldOutErrors(joined, heldOut, rules);
        // The more tolerant setting wins while the error does not grow.
        if (errors <= bestErrors) {
            bestErrors = errors;
            best = k;
        }
    }
    // Not scaled to the whole table: AQ's light rules stay light with more
    // examples (on credit-g, scaling by 3/2 raised the error from 30.6 to
    // 51.2 percent).
    return best;
}

bool CanFillUnknowns(const Dataset& data)
{
    for (int a = 0; a < data.columns(); ++a) {
        if (a == data.decisionColumn())
            continue;
        bool unknown = false, known = false;
        for (int k = 0; k < data.rows() && !(unknown && known); ++k)
            (data.code(k, a) == 0 ? unknown : known) = true;
        if (unknown && !known)
            return false;
    }
    return true;
}

RuleList LearnAqNoiseTolerant(const Dataset& data, const TableOptions& options, MessageSink& sink,
                              Progress* progress)
{
    // AQ needs every value known: the examples of unknown decision are left
    // out and every other unknown value takes its column's most frequent one.
    Dataset filled;
    if (data.hasUnknowns()) {
        std::vector<int> decided;
        for (int k = 0; k < data.rows(); ++k)
            if (data.code(k, data.decisionColumn()) > 0)
                decided.push_back(k);
        filled = FilledUnknowns(data.Rows(std::move(decided), Dataset::Facts::ofSource), progress);
        if (progress && progress->stopped())
            return RuleList(data.columns());
    }
    const Dataset& source = data.hasUnknowns() ? filled : data;
    const Dataset part = source.Rows(ExamplesWithoutConflicts(source), Dataset::Facts::clean);
    int minStrength = options.learners.aqNoiseStrength;
    if (minStrength < 0)
        minStrength = ChooseNoiseStrength(part, options, progress);
    if (progress && progress->stopped())
        return RuleList(data.columns());
    bool stopped = false;
    const RuleList rules = LearnTwice(part, minStrength, options, sink, progress, stopped);
    if (stopped)
        return RuleList(data.columns());
    const CoverageIndex index(data);
    return Recounted(rules, index);
}

}  // namespace veltrane
