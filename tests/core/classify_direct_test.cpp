// Classifying one row with a model whose codes are its dataset's tests the
// rules on that row alone, and Evaluate fits such a model from its codes;
// both must decide exactly as the rule set's way (the model written as a
// rule set and fitted by names and values) decides. Checked on random tables
// with learned models, rule sets coded against them, and models of random
// codes, among them codes the rule set's way reads otherwise and schemas
// whose names or values do not read back.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "veltrane/algorithms/api.h"
#include "random_table.h"

using namespace veltrane;
using property::Chance;
using property::Rng;
using property::Uniform;

namespace {

// The same model over a copy of its schema: never the dataset's own, so
// Evaluate takes the rule set's way.
RuleModel ByText(const RuleModel& model)
{
    RuleModel copy = model;
    copy.schema = std::make_shared<Schema>(*model.schema);
    return copy;
}

// Rules of random codes over data's own schema: mostly values of their
// columns and small strengths (so that votes tie), now and then a default
// rule, a code after a column's last value, a negation or a decision
// outside the column's values.
RuleModel RandomCodes(Rng& rng, const Dataset& data)
{
    const Schema& schema = data.schema();
    RuleModel model;
    model.schema = data.sharedSchema();
    model.unordered = Chance(rng, 0.5);
    const int columns = schema.columns();
    model.rules.reset(columns, 0);
    const int n = Uniform(rng, 1, 14);
    std::vector<int> rule(static_cast<size_t>(columns));
    for (int m = 0; m < n; ++m) {
        const bool withConditions = !Chance(rng, 0.1);
        for (int c = 0; c < columns; ++c) {
            const int size = schema.values[static_cast<size_t>(c)].size();
            int& v = rule[static_cast<size_t>(c)];
            v = 0;
            if (c == schema.decision) {
                v = Chance(rng, 0.03) ? Uniform(rng, 0, 1) * (size + 1) : Uniform(rng, 1, std::max(size, 1));
            } else if (withConditions && Chance(rng, 0.35)) {
                v = Chance(rng, 0.05) ? Uniform(rng, size + 1, size + 3) : Uniform(rng, 1, std::max(size, 1));
                if (Chance(rng, 0.2))
                    v = Chance(rng, 0.1) ? -(size + 1) : -v;
            }
        }
        model.rules.push_back(rule.data(), Uniform(rng, 0, 4), Uniform(rng, 0, 6), Uniform(rng, 0, 3));
    }
    return model;
}

// Rule set text on the columns n0, n1, ... of a random grid: values v0..v5
// (some the table lacks), negations, a name the table lacks, decisions the
// table may lack, and a default rule at the end now and then.
std::string RandomRulesText(Rng& rng, const property::Grid& grid)
{
    std::string text;
    if (grid.columns() < 2 || grid.examples() < 1)
        return text;
    const int rules = Uniform(rng, 1, 10);
    for (int r = 0; r < rules; ++r) {
        std::string conditions;
        for (int c = 0; c < grid.columns(); ++c) {
            if (c == grid.decision || !Chance(rng, 0.4))
                continue;
            if (!conditions.empty())
                conditions += " ^ ";
            const std::string name = Chance(rng, 0.05) ? "zz" : grid.names[static_cast<size_t>(c)];
            const std::string value = grid.rows[static_cast<size_t>(Uniform(rng, 0, grid.examples() - 1))]
                                               [static_cast<size_t>(c)];
            conditions += "( " + name + ", " + (Chance(rng, 0.2) ? "~" : "") +
                          (Chance(rng, 0.1) || value == "?" ? "w" + std::to_string(Uniform(rng, 0, 3)) : value) +
                          " )";
        }
        if (conditions.empty())
            conditions = "( " + grid.names[grid.decision == 0 ? 1u : 0u] + ", " +
                         grid.rows[0][grid.decision == 0 ? 1u : 0u] + " )";
        const std::string decision =
            Chance(rng, 0.05) ? "q9" : grid.rows[static_cast<size_t>(Uniform(rng, 0, grid.examples() - 1))]
                                                [static_cast<size_t>(grid.decision)];
        text += conditions + " -> ( " + grid.names[static_cast<size_t>(grid.decision)] + ", " +
                (decision == "?" ? std::string("q8") : decision) + " ) " + std::to_string(Uniform(rng, 0, 4)) + " " +
                std::to_string(Uniform(rng, 0, 6)) + " \r\n";
    }
    if (Chance(rng, 0.4))
        text += "( TRUE ) -> ( " + grid.names[static_cast<size_t>(grid.decision)] + ", " +
                grid.rows[0][static_cast<size_t>(grid.decision)] + " ) 2 5 \r\n";
    return text;
}

struct Reading {
    std::optional<bool> unordered;
    VoteFormula vote;
    bool allowDefaultRule;
};

std::vector<Reading> Readings()
{
    std::vector<Reading> readings;
    for (std::optional<bool> unordered : {std::optional<bool>(), std::optional<bool>(false), std::optional<bool>(true)})
        for (VoteFormula vote :
             {VoteFormula::Strength, VoteFormula::SpecificityStrength, VoteFormula::SpecificityStrengthPerSpread})
            for (bool allowDefaultRule : {true, false})
                readings.push_back({unordered, vote, allowDefaultRule});
    return readings;
}

// Counts of what the cases went through, so that a test that only ever fell
// back, or never saw a tie, says so.
struct Seen {
    int direct = 0;      // evaluations fitted from codes
    int fallBack = 0;    // evaluations the direct fitting declined
    int refused = 0;     // evaluations refused
    int ties = 0;        // rows whose winning total another decision reached as well
    int decided = 0;     // rows given a decision
};

// Evaluate and one-row Classify of model on data against the rule set's way.
void ExpectSameDecisions(const RuleModel& model, const Dataset& data, Seen& seen)
{
    const RuleModel byText = ByText(model);
    for (const Reading& r : Readings()) {
        SCOPED_TRACE("unordered " + std::string(r.unordered ? (*r.unordered ? "yes" : "no") : "as model") + " vote " +
                     std::to_string(static_cast<int>(r.vote)) + (r.allowDefaultRule ? "" : " no default rule"));
        ClassifyOptions options;
        options.unordered = r.unordered;
        options.vote = r.vote;
        options.allowDefaultRule = r.allowDefaultRule;
        const Outcome<Evaluation> want = Evaluate(byText, data, options);
        const Outcome<Evaluation> got = Evaluate(model, data, options);
        DirectFit fit;
        (FitModelDirect(model, data, r.unordered.value_or(model.unordered), fit) ? seen.direct : seen.fallBack)++;
        ASSERT_EQ(got.ok(), want.ok());
        if (!want.ok()) {
            ++seen.refused;
            EXPECT_EQ(got.refusal().text, want.refusal().text);
            EXPECT_EQ(got.refusal().kind, want.refusal().kind);
        } else {
            EXPECT_EQ(got->predicted, want->predicted);
            EXPECT_EQ(got->counts.correct, want->counts.correct);
            EXPECT_EQ(got->counts.incorrect, want->counts.incorrect);
            EXPECT_EQ(got->counts.notClassified, want->counts.notClassified);
            EXPECT_EQ(got->counts.missedTotal, want->counts.missedTotal);
            EXPECT_EQ(got->errorRate(), want->errorRate());
        }
        for (int row = 0; row < data.rows(); ++row) {
            const int expected = want.ok() ? want->predicted[static_cast<size_t>(row)] : 0;
            ASSERT_EQ(Classify(model, data, row, options), expected) << "row " << row << "\n" << WriteRules(model);
            seen.decided += expected != 0;
        }
    }
    // Ties of the unordered vote by strength, the reading that ties most.
    ClassifyOptions options;
    options.unordered = true;
    options.vote = VoteFormula::Strength;
    const RuleSet rules = ToRuleSet(model);
    if (!DefaultRuleBlocksUnordered(rules)) {
        FittedRules fitted;
        FitRules(rules, TestRows(data), true, fitted);
        Classification c;
        ClassifyUnordered(rules, TestRows(data), fitted, VoteFormula::Strength, c);
        for (int k = 0; k < data.rows(); ++k) {
            std::vector<float> total(static_cast<size_t>(fitted.decisionValues.size()) + 1, 0.0f);
            for (CoverageMatrix::Cell cell : c.coverage.covering(k)) {
                const int m = CoverageMatrix::RuleOf(cell);
                total[static_cast<size_t>(fitted.decision(m))] += c.ruleWeight[static_cast<size_t>(m)];
            }
            const int winner = c.predicted[static_cast<size_t>(k)];
            for (size_t d = 1; d < total.size(); ++d)
                if (winner != 0 && static_cast<int>(d) != winner && total[d] == total[static_cast<size_t>(winner)])
                    ++seen.ties;
        }
    }
}

property::TableShape SmallShape(bool unknowns)
{
    property::TableShape shape;
    shape.maxExamples = 90;
    shape.maxColumns = 7;
    shape.maxValues = 6;
    shape.maxClasses = 4;
    shape.unknowns = unknowns;
    shape.unknownDecisions = unknowns;
    if (!unknowns)
        shape.conflicts = 0;
    return shape;
}

}  // namespace

// Learned models (ordered and unordered, by every learner), rule sets coded
// against the table, and random codes, on the dataset and on a view of it.
TEST(ClassifyDirect, SameAsTheRuleSetsWay)
{
    Rng rng(4711);
    Seen seen;
    int learned = 0;
    int coded = 0;
    int wideRounds = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The last rounds have rows too wide to be read in one piece.
        property::Grid grid = property::RandomGrid(rng, SmallShape(round % 3 != 0));
        for (int draw = 0; round >= 36 && grid.columns() <= 70 && draw < 50; ++draw) {
            property::TableShape wide = SmallShape(round % 2 != 0);
            wide.maxColumns = 150;
            wide.maxExamples = 40;
            grid = property::RandomGrid(rng, wide);
        }
        wideRounds += grid.columns() > 70;
        Outcome<Dataset> read = ReadDataset(grid.Text());
        ASSERT_TRUE(read) << grid.Text();
        const Dataset& data = *read;
        std::vector<int> some;
        for (int k = data.rows() - 1; k >= 0; k -= Uniform(rng, 1, 3))
            some.push_back(k);
        const Dataset view = data.Rows(some);

        std::vector<RuleModel> models;
        for (Learner learner :
             {Learner::Aq, Learner::Cn2, Learner::Cn2Standard, Learner::Cn2StandardUnordered, Learner::Ripper}) {
            LearnOptions options;
            options.maxStar = 3;
            if (Outcome<RuleModel> model = Learn(learner, data, options); model && model->size() > 0) {
                models.push_back(*model);
                ++learned;
            }
        }
        RuleSet rules;
        NullSink quiet;
        if (rules.Load(RandomRulesText(rng, grid), quiet))
            if (Outcome<RuleModel> model = CodeRuleSet(rules, data)) {
                models.push_back(*model);
                ++coded;
            }
        for (int i = 0; i < 3; ++i)
            models.push_back(RandomCodes(rng, data));

        for (size_t i = 0; i < models.size(); ++i) {
            SCOPED_TRACE("model " + std::to_string(i) + "\n" + WriteRules(models[i]) + "\n" + grid.Text());
            ExpectSameDecisions(models[i], data, seen);
            ExpectSameDecisions(models[i], view, seen);
        }
    }
    EXPECT_GT(learned, 60);
    EXPECT_GT(coded, 20);
    EXPECT_GT(seen.direct, seen.fallBack);
    EXPECT_GT(seen.fallBack, 100);
    EXPECT_GT(seen.refused, 100);
    EXPECT_GT(seen.ties, 100);
    EXPECT_GT(seen.decided, 10000);
}

// Schemas whose names or values the rule set's way reads otherwise: two
// columns of one name (a condition finds the first), a column named TRUE,
// values that start with "~". Models of random codes on them are never
// fitted from their codes and decide as the rule set's way decides.
TEST(ClassifyDirect, SchemasThatDoNotReadBack)
{
    Rng rng(1234);
    Seen seen;
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        property::Grid grid = property::RandomGrid(rng, SmallShape(round % 2 == 0));
        if (grid.columns() < 3)
            continue;
        const int first = grid.decision == 0 ? 1 : 0;
        const int second = grid.decision == grid.columns() - 1 ? grid.columns() - 2 : grid.columns() - 1;
        switch (round % 3) {
        case 0:
            grid.names[static_cast<size_t>(second)] = grid.names[static_cast<size_t>(first)];
            break;
        case 1:
            grid.names[static_cast<size_t>(Uniform(rng, 0, grid.columns() - 1))] = "TRUE";
            break;
        case 2:
            for (auto& row : grid.rows)
                if (row[static_cast<size_t>(second)] != "?")
                    row[static_cast<size_t>(second)] = "~" + row[static_cast<size_t>(second)];
            break;
        }
        Outcome<Dataset> read = ReadDataset(grid.Text());
        if (!read)
            continue;
        for (int i = 0; i < 6; ++i) {
            const RuleModel model = RandomCodes(rng, *read);
            SCOPED_TRACE("model " + std::to_string(i) + "\n" + WriteRules(model) + "\n" + grid.Text());
            DirectFit fit;
            EXPECT_FALSE(FitModelDirect(model, *read, model.unordered, fit));
            ExpectSameDecisions(model, *read, seen);
        }
    }
    EXPECT_GT(seen.decided, 1000);
}
