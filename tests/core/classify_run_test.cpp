// Fitting rules to a table, ordered and unordered classification, the counts
// and the refusals of the Rule Accuracy Test.
#include <gtest/gtest.h>

#include "veltrane/algorithms/classify.h"
#include "veltrane/model/coded.h"

using namespace veltrane;

namespace {

// size: small 1, big 2; color: red 1, blue 2, ? 3 (example 5 holds 0); class: yes 1, no 2.
const char* kTable =
    "< a a d >\r\n"
    "[ size color class ]\r\n"
    "small red yes ;\r\n"
    "big red no ;\r\n"
    "small blue yes ;\r\n"
    "big blue no ;\r\n"
    "small ? no ;\r\n";

dTable Table(const char* text = kTable)
{
    RecordingSink sink;
    dTable t;
    EXPECT_TRUE(t.LoadTable(text, sink));
    return t;
}

RuleSet Rules(const char* text)
{
    RecordingSink sink;
    RuleSet r;
    EXPECT_EQ(r.Load(text, sink), 1) << text;
    r.loadComplete = 1;
    return r;
}

std::vector<int> Row(const FittedRules& f, int i) { return {f.row(i), f.row(i) + f.columns}; }

std::vector<int> Cells(const CoverageMatrix& m, int rule)
{
    std::vector<int> out;
    for (int k = 0; k < m.examples(); ++k)
        out.push_back(m.at(rule, k));
    return out;
}

}  // namespace

TEST(ValueCount, HighestCodePlusOneForUnknowns)
{
    dTable t = Table();
    EXPECT_EQ(ValueCount(t, 0), 2);
    EXPECT_EQ(ValueCount(t, 1), 3);  // red, blue and the unknown
    EXPECT_EQ(ValueCount(t, 2), 2);
    EXPECT_EQ(ValueCount(t, -1), 0);
    EXPECT_EQ(ValueCount(t, 3), 0);
    const int onlyFirstTwo[] = {1, 1, 0, 0, 0};
    EXPECT_EQ(ValueCount(t, 1, onlyFirstTwo), 1);
    const int withUnknown[] = {1, 0, 0, 0, 1};
    EXPECT_EQ(ValueCount(t, 1, withUnknown), 2);
    const int none[] = {0, 0, 0, 0, 0};
    EXPECT_EQ(ValueCount(t, 0, none), 0);
}

TEST(FitRules, ConditionsAndDecisions)
{
    dTable t = Table();
    RuleSet r = Rules(
        "( color, green ) -> ( class, yes ) 1 1 \r\n"    // value the table lacks: never met
        "( color, ~green ) -> ( class, maybe ) 1 1 \r\n"  // negated unknown value: no condition
        "( color, ? ) ^ ( size, ~big ) -> ( class, no ) 1 1 \r\n"
        "( weight, 3 ) ^ ( shape, x ) -> ( class, maybe ) 1 1 \r\n"  // two missing attributes: one unfit
        "( size, big ) -> ( class, ~yes ) 1 1 \r\n");   // decisions are compared whole
    FittedRules f;
    EXPECT_EQ(FitRules(r, t, true, f), 4);
    EXPECT_TRUE(f.anyUnfit);
    EXPECT_EQ(f.fits, (std::vector<char>{1, 1, 1, 0, 1}));
    EXPECT_EQ(Row(f, 0), (std::vector<int>{0, 4, 1}));  // ValueCount 3, plus 1
    EXPECT_EQ(Row(f, 1), (std::vector<int>{0, 0, 3}));  // maybe takes the code after the concepts
    EXPECT_EQ(Row(f, 2), (std::vector<int>{-2, 3, 2}));
    EXPECT_EQ(Row(f, 3)[2], 3);                         // the same decision, the same code
    EXPECT_EQ(Row(f, 4)[2], 4);
    EXPECT_EQ(f.decisionValues.values(), (std::vector<std::string>{"yes", "no", "maybe", "~yes"}));
    // The table's own model is left alone.
    EXPECT_EQ(t.valueLists[2].size(), 2);
}

TEST(FitRules, DefaultRuleDependsOnProcedure)
{
    dTable t = Table();
    RuleSet r = Rules("( size, big ) -> ( class, no ) 1 1 \r\n( TRUE ) -> ( class, yes ) 3 5 \r\n");
    FittedRules ordered, unordered;
    EXPECT_EQ(FitRules(r, t, false, ordered), 2);
    EXPECT_EQ(Row(ordered, 1), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(FitRules(r, t, true, unordered), 1);
    EXPECT_EQ(unordered.fits[1], 0);

    // A table with an attribute called TRUE lets the unordered default rule fit.
    dTable odd = Table("< a d >\r\n[ TRUE class ]\r\nx yes ;\r\ny no ;\r\n");
    EXPECT_EQ(FitRules(r, odd, true, unordered), 1);  // size is missing there
    EXPECT_EQ(unordered.fits[1], 1);
    EXPECT_EQ(Row(unordered, 1), (std::vector<int>{3, 1}));  // empty value: never met
}

TEST(ClassifyOrdered, FirstCoveringRuleDecides)
{
    dTable t = Table();
    RuleSet r = Rules(
        "( size, small ) -> ( class, no ) 0 3 \r\n"
        "( TRUE ) -> ( class, yes ) 2 5 \r\n"
        "( size, big ) -> ( class, no ) 2 2 \r\n");
    FittedRules f;
    FitRules(r, t, false, f);
    Classification c;
    ClassifyOrdered(r, t, f, true, c);
    EXPECT_EQ(c.predicted, (std::vector<int>{2, 1, 2, 1, 2}));
    EXPECT_EQ(Cells(c.coverage, 0), (std::vector<int>{-1, 0, -1, 0, 1}));
    EXPECT_EQ(Cells(c.coverage, 1), (std::vector<int>{0, -1, 0, -1, 0}));
    EXPECT_EQ(Cells(c.coverage, 2), (std::vector<int>{0, 0, 0, 0, 0}));  // the default rule fired first

    ClassifyOrdered(r, t, f, false, c);
    EXPECT_EQ(c.predicted, (std::vector<int>{2, 2, 2, 2, 2}));
    EXPECT_EQ(Cells(c.coverage, 1), (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(Cells(c.coverage, 2), (std::vector<int>{0, 1, 0, 1, 0}));
    EXPECT_TRUE(c.exampleScore.empty());
}

TEST(ClassifyOrdered, AgreesWithCoversOnEveryExample)
{
    // The ordered walk must give what Covers on the full coded rules gives.
    dTable t = Table();
    RuleSet r = Rules(
        "( color, ~blue ) ^ ( size, small ) -> ( class, yes ) 1 1 \r\n"
        "( color, ~red ) -> ( class, no ) 1 1 \r\n"
        "( size, big ) ^ ( color, red ) -> ( class, no ) 1 1 \r\n");
    FittedRules f;
    FitRules(r, t, false, f);
    Classification c;
    ClassifyOrdered(r, t, f, true, c);
    for (int k = 0; k < t.exampleCount; ++k) {
        int want = 0;
        for (int m = 0; m < r.ruleCount && !want; ++m)
            if (Covers(f.row(m), t.row(k), t.attributeCount, t.decisionIndex))
                want = f.decision(m);
        EXPECT_EQ(c.predicted[static_cast<size_t>(k)], want) << k;
    }
    EXPECT_EQ(c.predicted[4], 0);  // the unknown color meets neither a value nor a negation
}

TEST(RuleWeight, FormulasInSinglePrecision)
{
    struct Case {
        VoteFormula formula;
        int specificity, strength, spread;
        float weight;
    } cases[] = {
        {VoteFormula::Strength, 3, 7, 9, 7.0f},
        {VoteFormula::SpecificityStrength, 3, 7, 9, 21.0f},
        {VoteFormula::SpecificityStrengthPerSpread, 3, 7, 9, 21.0f / 9.0f},
        {VoteFormula::SpecificityStrengthPerSpread, 3, 7, 0, 3.0f},  // spread 0
        {VoteFormula::SpecificityStrengthPerSpread, 3, 0, 9, 3.0f},  // strength 0
        {VoteFormula::SpecificityStrength, 2, 0, 9, 0.0f},
        {VoteFormula::Strength, 1, 16777217, 1, 16777216.0f},  // rounded to single precision
    };
    for (const Case& c : cases)
        EXPECT_EQ(RuleWeight(c.formula, c.specificity, c.strength, c.spread), c.weight)
            << c.specificity << " " << c.strength << " " << c.spread;
}

TEST(ClassifyUnordered, VotesAndTies)
{
    dTable t = Table();
    // Per spread: 0.3f for yes first; no gets 0.1f + 0.2f, which in single
    // precision equals 0.3f exactly (in double it would be larger), so the
    // tie goes to yes, the decision of the highest covering rule.
    RuleSet r = Rules(
        "( size, small ) -> ( class, yes ) 1 10 \r\n"
        "( size, ~big ) ^ ( size, small ) -> ( class, yes ) 0 10 \r\n"
        "( color, red ) -> ( class, no ) 1 10 \r\n"
        "( color, red ) ^ ( color, ~blue ) -> ( class, no ) 1 10 \r\n"
        "( size, big ) -> ( class, no ) 0 10 \r\n"
        "( size, big ) ^ ( color, blue ) -> ( class, maybe ) 0 0 \r\n");
    FittedRules f;
    ASSERT_EQ(FitRules(r, t, true, f), 6);
    Classification c;
    ClassifyUnordered(r, t, f, VoteFormula::SpecificityStrengthPerSpread, c);
    EXPECT_EQ(c.ruleWeight, (std::vector<float>{0.1f, 2.0f, 0.1f, 0.2f, 1.0f, 2.0f}));
    // Example 1 (small red yes): yes 0.1 + 2 (rule 2's strength is 0: specificity
    // alone) against no 0.1 + 0.2.
    EXPECT_EQ(c.predicted[0], 1);
    EXPECT_FLOAT_EQ(c.exampleScore[0], 2.1f);
    // Example 4 (big blue no): no 1 against maybe 2 (spread 0: specificity).
    EXPECT_EQ(c.predicted[3], 3);
    EXPECT_EQ(c.exampleScore[3], 2.0f);
    EXPECT_EQ(Cells(c.coverage, 5), (std::vector<int>{0, 0, 0, -1, 0}));

    // Equal totals: 0.3f for yes against 0.1f + 0.2f for no; the first listed wins.
    RuleSet tie = Rules(
        "( size, small ) -> ( class, yes ) 1 10 \r\n"
        "( color, red ) -> ( class, no ) 1 10 \r\n"
        "( color, red ) ^ ( color, ~blue ) -> ( class, no ) 1 10 \r\n");
    tie.conditionCounts[0] = 3;
    FitRules(tie, t, true, f);
    ClassifyUnordered(tie, t, f, VoteFormula::SpecificityStrengthPerSpread, c);
    EXPECT_EQ(c.predicted[0], 1);
    EXPECT_EQ(c.exampleScore[0], 0.3f);
    // The same, with no listed first: no wins.
    RuleSet tie2 = Rules(
        "( color, red ) -> ( class, no ) 1 10 \r\n"
        "( color, red ) ^ ( color, ~blue ) -> ( class, no ) 1 10 \r\n"
        "( size, small ) -> ( class, yes ) 1 10 \r\n");
    tie2.conditionCounts[2] = 3;
    FitRules(tie2, t, true, f);
    ClassifyUnordered(tie2, t, f, VoteFormula::SpecificityStrengthPerSpread, c);
    EXPECT_EQ(c.predicted[0], 2);
}

TEST(ClassifyUnordered, ZeroTotalCanWinAndUnfitRulesNeverVote)
{
    dTable t = Table();
    RuleSet r = Rules(
        "( size, small ) -> ( class, no ) 0 4 \r\n"
        "( weight, 3 ) -> ( class, yes ) 9 9 \r\n");
    FittedRules f;
    FitRules(r, t, true, f);
    Classification c;
    ClassifyUnordered(r, t, f, VoteFormula::Strength, c);
    EXPECT_EQ(c.predicted, (std::vector<int>{2, 0, 2, 0, 2}));
    EXPECT_EQ(c.exampleScore, (std::vector<float>{0, 0, 0, 0, 0}));
    EXPECT_EQ(Cells(c.coverage, 1), (std::vector<int>{0, 0, 0, 0, 0}));
}

TEST(CountOutcomes, EachMissCountedOnce)
{
    dTable t = Table();
    // Own decisions: yes no yes no no. Received: no (yes as no), nothing,
    // yes, a code only the rule set has, no.
    OutcomeCounts n = CountOutcomes(t, {2, 0, 1, 3, 2});
    EXPECT_EQ(n.inConcept, (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(n.correct, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(n.notClassified, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(n.incorrect, (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(n.notClassifiedTotal, 3);
    EXPECT_EQ(n.incorrectTotal, 1);
    EXPECT_EQ(n.correctTotal, 2);
    EXPECT_EQ(n.missedTotal, 3);
    EXPECT_DOUBLE_EQ(n.errorRate, 60.0);
}

TEST(CountOutcomes, UnknownDecisionCountsOnlyWhenReceivedIsAConcept)
{
    // class values: yes 1, ? 2 (held as 0), no 3.
    dTable t = Table("< a d >\r\n[ a class ]\r\nx yes ;\r\ny ? ;\r\nz no ;\r\nw ? ;\r\n");
    ASSERT_EQ(t.decisionValueCount, 3);
    OutcomeCounts n = CountOutcomes(t, {1, 4, 0, 3});
    EXPECT_EQ(n.inConcept, (std::vector<int>{0, 1, 0, 1}));
    EXPECT_EQ(n.incorrect, (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ(n.missedTotal, 2);  // example 2 (? given a rule-set-only code) counts nowhere
}

TEST(RunRuleAccuracyTest, RefusalsInOrder)
{
    dTable t = Table();
    RuleSet ordered = Rules("( size, big ) -> ( class, no ) 1 1 \r\n( TRUE ) -> ( class, yes ) 2 3 \r\n");
    struct Case {
        const char* name;
        bool tableLoaded, rulesLoaded, rulesError, unordered;
        const char* message;
        MessageKind kind;
        bool reachedFitting;
    } cases[] = {
        {"table loading", false, true, false, false, text::kTableNotLoaded, MessageKind::Warning, false},
        {"rules loading", true, false, true, false, text::kRulesNotLoaded, MessageKind::Warning, false},
        {"rules error", true, true, true, true, text::kRulesHaveErrors, MessageKind::Warning, false},
        {"default rule", true, true, false, true, text::kRemoveDefaultRule, MessageKind::Error, false},
    };
    for (const Case& c : cases) {
        // A table still loading is an empty one.
        const dTable table = c.tableLoaded ? t : dTable();
        RuleSet rules = ordered;
        rules.loadComplete = c.rulesLoaded;
        rules.hasErrors = c.rulesError;
        CheckerOptions options = InitialCheckerOptions(rules);
        options.treatAsUnordered = c.unordered;
        RecordingSink sink;
        bool fitting = false;
        AccuracyRun run = RunRuleAccuracyTest(table, "t", rules, "r", options, sink, [&] { fitting = true; });
        EXPECT_FALSE(run.ok) << c.name;
        EXPECT_EQ(fitting, c.reachedFitting) << c.name;
        ASSERT_EQ(sink.shown.size(), 1u) << c.name;
        EXPECT_EQ(sink.shown[0].text, c.message);
        EXPECT_EQ(sink.shown[0].kind, c.kind);
        EXPECT_EQ(sink.shown[0].caption, "Veltrane");
    }
}

TEST(RunRuleAccuracyTest, NoRuleFitsAfterTheDocumentIsMade)
{
    dTable t = Table();
    const char* sets[] = {
        "( weight, 3 ) -> ( class, no ) 1 1 \r\n( height, 2 ) -> ( class, yes ) 1 1 \r\n",
        // Marked unordered, its only rule a default rule, which never votes.
        "( TRUE ) -> ( class, yes ) 2 3 \r\n",
    };
    for (const char* text : sets) {
        RuleSet rules = Rules(text);
        CheckerOptions options;
        options.treatAsUnordered = true;
        rules.unordered = 1;
        RecordingSink sink;
        int made = 0;
        AccuracyRun run = RunRuleAccuracyTest(t, "t", rules, "r", options, sink, [&] { ++made; });
        EXPECT_FALSE(run.ok);
        EXPECT_EQ(made, 1);
        ASSERT_EQ(sink.shown.size(), 1u);
        EXPECT_EQ(sink.shown[0].kind, MessageKind::Error);
        EXPECT_EQ(sink.shown[0].text, StringText(msg::kNoRuleApplies));
    }
}

TEST(RunRuleAccuracyTest, UnorderedAllowedWhenMarkedOrWithoutDefaultRule)
{
    dTable t = Table();
    // Marked unordered with a default rule: the default rule is ignored.
    RuleSet marked = Rules("( size, big ) -> ( class, no ) 1 1 \r\n( TRUE ) -> ( class, yes ) 2 3 \r\n");
    marked.unordered = 1;
    // Marked ordered but without a default rule.
    RuleSet plain = Rules("( size, big ) -> ( class, no ) 1 1 \r\n");
    plain.unordered = 0;
    for (RuleSet* rules : {&marked, &plain}) {
        CheckerOptions options;
        options.treatAsUnordered = true;
        RecordingSink sink;
        AccuracyRun run = RunRuleAccuracyTest(t, "t", *rules, "r", options, sink);
        ASSERT_TRUE(run.ok);
        EXPECT_TRUE(sink.shown.empty());
        EXPECT_EQ(run.classification.predicted, (std::vector<int>{0, 2, 0, 2, 0}));
    }
}
