// The likelihood-ratio CN2 (ordered and unordered), the RIPPER-style learner
// and AQ's noise filter: their statistics worked out by hand, whole runs on
// small tables, determinism for a seed, stopping, and the settings' ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "veltrane/algorithms/aq.h"
#include "veltrane/algorithms/aq_noise.h"
#include "veltrane/algorithms/cn2.h"
#include "veltrane/algorithms/cn2_standard.h"
#include "veltrane/algorithms/distribution_vote.h"
#include "veltrane/algorithms/learning.h"
#include "veltrane/algorithms/prepare.h"
#include "veltrane/algorithms/ripper.h"
#include "veltrane/algorithms/rule_learners.h"
#include "veltrane/model/ruleset.h"

using namespace veltrane;

namespace {

dTable Load(const std::string& text)
{
    dTable t;
    RecordingSink sink;
    EXPECT_TRUE(t.LoadTable(text, sink));
    return t;
}

std::string Learn(Learner learner, const dTable& t, const TableOptions& o = {})
{
    RecordingSink sink;
    LearningResult r = RunLearningCommand(learner, t, o, sink, [] { return std::string("T"); });
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(sink.shown.empty());
    return r.text;
}

const std::string kHeader = "! Start Time: T\r\n! Stop Time: T\r\n";

// x alone decides; y is noise; both decisions are equally frequent.
const char* kHalves =
    "< a a d >\n[ x y class ]\n"
    "a p yes ;\na p yes ;\na q yes ;\na q yes ;\nb p no ;\nb p no ;\nb q no ;\nb q no ;\n";

// A pseudo-random table with a rule behind the class and some noise.
std::string NoisyTable(int rows, unsigned seed)
{
    SampleGenerator g(seed);
    std::string text = "< a a a a d >\n[ a b c e class ]\n";
    for (int i = 0; i < rows; ++i) {
        const int a = g.Below(3), b = g.Below(3), c = g.Below(2), e = g.Below(4);
        bool yes = (a == 0 && b != 2) || (c == 1 && e == 3);
        if (g.Below(20) == 0)
            yes = !yes;
        text += "v" + std::to_string(a) + " w" + std::to_string(b) + " x" + std::to_string(c) + " y" +
                std::to_string(e) + (yes ? " yes ;\n" : " no ;\n");
    }
    return text;
}

class StopAtOnce : public Progress {
public:
    void Report(std::int64_t, std::int64_t, const std::string&) override { ++reports; }
    bool StopRequested() const override { return true; }
    int reports = 0;
};

}  // namespace

TEST(LearnerStatistics, WorkedByHand)
{
    struct Case {
        const char* what;
        double value;
        double expected;
    };
    const Case cases[] = {
        // (correct + 1) / (covered + classes)
        {"Laplace 3 of 4, two classes", LaplaceAccuracy(3, 4, 2), 4.0 / 6.0},
        {"Laplace nothing covered, three classes", LaplaceAccuracy(0, 0, 3), 1.0 / 3.0},
        // 6 and 2 against halves: e = 4 and 4; 2 (6 ln 1.5 + 2 ln 0.5) = 2.092992
        {"likelihood ratio 6:2 against 10:10", LikelihoodRatio({0, 6, 2}, {0, 10, 10}), 2.0929921},
        // Twice the examples in the same proportions: twice the statistic.
        {"likelihood ratio 12:4 against 10:10", LikelihoodRatio({0, 12, 4}, {0, 10, 10}), 4.1859842},
        // 4 of one class where a quarter is expected: 2 * 4 ln 4
        {"likelihood ratio 4:0 against 5:15", LikelihoodRatio({4, 0}, {5, 15}), 11.0903549},
        {"likelihood ratio of nothing", LikelihoodRatio({0, 0}, {5, 15}), 0.0},
        {"chi-square 95% one degree", ChiSquareQuantile(0.95, 1), 3.8414588},
        {"chi-square 99% one degree", ChiSquareQuantile(0.99, 1), 6.6348966},
        {"chi-square 95% two degrees", ChiSquareQuantile(0.95, 2), 5.9914645},
        {"chi-square 99% five degrees", ChiSquareQuantile(0.99, 5), 15.0862725},
        {"chi-square at confidence 0", ChiSquareQuantile(0.0, 3), 0.0},
        // 6 * (log2(6/8) - log2(10/20))
        {"FOIL gain 10:10 to 6:2", FoilGain(10, 10, 6, 2), 3.5097750},
        {"FOIL gain without positives", FoilGain(10, 10, 0, 5), 0.0},
        // log2 9, then 2 errors in 8 at rate 1/4: 2 * 2 + 6 * log2(4/3)
        {"exception bits, no error", ExceptionBits(4, 0, 4, 0), 3.1699250},
        {"exception bits, one of each", ExceptionBits(4, 1, 4, 1), 9.6601501},
        // half of log2 3 + 2 log2 4 + 6 log2(8/6)
        {"rule bits 2 of 8", RuleDescriptionBits(2, 8), 4.0375937},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.value, c.expected, 1e-6) << c.what;
}

TEST(LearnerStatistics, CountsMakeTheTestGrowWithCoverageWhereFractionsDoNot)
{
    // The significance of the older CN2 uses fractions: 6:2 and 12:4 score
    // alike, and no coverage can pass a threshold above 2 log10 2.
    const std::vector<int> classCounts{0, 10, 10};
    EXPECT_EQ(SignificanceOfCounts({{1, 6}, {2, 2}}, 8, classCounts, 20),
              SignificanceOfCounts({{1, 12}, {2, 4}}, 16, classCounts, 20));
    EXPECT_LT(LikelihoodRatio({0, 6, 2}, {0, 10, 10}), ChiSquareQuantile(0.95, 1));
    EXPECT_GT(LikelihoodRatio({0, 12, 4}, {0, 10, 10}), ChiSquareQuantile(0.95, 1));
}

TEST(Cn2Standard, DiffersFromTheOlderCn2WhereTheMethodsDiffer)
{
    dTable t = Load(kHalves);
    // Older CN2: no complex is ever significant (0.602 < 0.99 at best), so
    // each search keeps the complex of its first pass: x = b wins the beam's
    // first place (it comes later among equals). The default rule takes the
    // most frequent decision of the whole table, a tie that goes to the
    // decision met first (yes), though only no examples would reach it.
    RecordingSink sink;
    LearningResult older = RunLearningCommand(Learner::Cn2, t, TableOptions{}, sink, [] { return std::string("T"); });
    EXPECT_EQ(older.text, kHeader +
                              "( x, b ) -> ( class, no ) 4 4 \r\n"
                              "( x, a ) -> ( class, yes ) 4 4 \r\n"
                              "( TRUE ) -> ( class, yes ) 4 8 \r\n");
    // Published CN2: x = a and x = b are both significant (2 * 4 ln 2 =
    // 5.55 > 3.84) with Laplace 5/6; the earlier one stays best. What is left
    // holds one class only, so no complex is significant and the default
    // rule takes the class of the examples left uncovered.
    EXPECT_EQ(Learn(Learner::Cn2Standard, t), kHeader +
                                                     "( x, a ) -> ( class, yes ) 4 4 \r\n"
                                                     "( TRUE ) -> ( class, no ) 4 8 \r\n");
    // Unordered: one rule per class, classes in code order, no default rule.
    EXPECT_EQ(Learn(Learner::Cn2StandardUnordered, t), kHeader +
                                                       "( x, a ) -> ( class, yes ) 4 4 \r\n"
                                                       "( x, b ) -> ( class, no ) 4 4 \r\n");
}

TEST(Cn2Standard, RuleDecisionIsTheMajorityOfTheNewlyCoveredExamples)
{
    // Rules overlap here, so a later rule covers examples an earlier one took;
    // those do not count towards its decision.
    dTable t = Load("< a a d >\n[ x y class ]\n"
                    "b p no ;\nb p no ;\na p no ;\na p no ;\na q yes ;\na q yes ;\nb q no ;\nb q yes ;\n"
                    "b r yes ;\nb r yes ;\nb r yes ;\nb r yes ;\n");
    TableOptions o;
    o.learners.cn2Significance = 0.5;
    const std::string text = Learn(Learner::Cn2Standard, t, o);
    RuleSet rules;
    RecordingSink sink;
    ASSERT_TRUE(rules.Load(text, sink));
    EXPECT_EQ(rules.unordered, 0);
    ASSERT_GE(rules.ruleCount, 2);
    EXPECT_EQ(rules.conditions[static_cast<size_t>(rules.ruleCount - 1)][0].attribute, "TRUE");
    // Every learned rule's decision is the majority of what it newly took:
    // replaying the list on the table confirms it.
    std::vector<char> taken(static_cast<size_t>(t.exampleCount), 0);
    RuleList coded;
    ASSERT_EQ(CodeRules(coded, t, rules, sink), 1);
    for (int r = 0; r + 1 < coded.size(); ++r) {
        int yes = 0, no = 0;
        for (int k = 0; k < t.exampleCount; ++k) {
            if (taken[static_cast<size_t>(k)] || !Covers(coded.row(r), t.row(k), t.attributeCount, t.decisionIndex))
                continue;
            taken[static_cast<size_t>(k)] = 1;
            (t.code(k, t.decisionIndex) == t.CodeOfValue("yes", t.decisionIndex) ? yes : no) += 1;
        }
        const int decision = coded.row(r)[t.decisionIndex];
        EXPECT_EQ(decision, t.CodeOfValue(yes > no ? "yes" : "no", t.decisionIndex)) << "rule " << r << "\n" << text;
    }
}

TEST(Cn2Standard, SummedDistributionsDecideTheUnorderedForm)
{
    dTable t = Load("< a a d >\n[ x y class ]\n"
                    "a p yes ;\na p yes ;\na p no ;\nb q no ;\nb q no ;\na q no ;\nb p yes ;\n");
    // Two rules that both cover "a p": x = a (2 yes, 2 no) for yes and y = p
    // (3 yes, 1 no) for no. Summed: 5 yes against 3 no, so yes wins although
    // one rule speaks for no; "b q" is covered by no rule and takes the most
    // frequent class (no, 4 of 7). "a q" meets x = a alone: 2 against 2,
    // and the lower code (yes) wins the tie.
    RuleList rules(3);
    const int ruleA[3] = {1, 0, 1};
    const int ruleP[3] = {0, 1, 2};
    rules.push_back(ruleA, 2, 4, 1);
    rules.push_back(ruleP, 1, 4, 1);
    dTable test = Load("< a a d >\n[ x y class ]\na p yes ;\nb q no ;\na p no ;\nb q no ;\na p yes ;\nb q no ;\na q yes ;\n");
    const std::vector<int> predicted = ClassifyBySummedDistributions(rules, t, test);
    // codes: yes 1, no 2 in both tables
    EXPECT_EQ(predicted, (std::vector<int>{1, 2, 1, 2, 1, 2, 1}));

    // The Rule Accuracy Test with that vote reads the same rules as rule set
    // text and decides alike; without the default, "b q" stays unclassified.
    RuleSet set;
    RecordingSink sink;
    ASSERT_TRUE(set.Load(WriteCodedRules("", rules, rules.size(), t), sink));
    set.loadComplete = 1;
    CheckerOptions options;
    AccuracyRun run = RunDistributionAccuracyTest(test, "test.d", set, "rules.r", t, options, sink);
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(run.classification.predicted, predicted);
    EXPECT_NE(run.report.find("using the formula: (class distribution in training)\r\n"), std::string::npos);
    EXPECT_EQ(run.counts.missedTotal, 1);  // "a p no"
    options.allowDefaultRule = false;
    run = RunDistributionAccuracyTest(test, "test.d", set, "rules.r", t, options, sink);
    EXPECT_EQ(run.classification.predicted, (std::vector<int>{1, 0, 1, 0, 1, 0, 1}));
    EXPECT_TRUE(sink.shown.empty());
}

TEST(Ripper, LearnsAnExactConceptAndEndsWithTheMostFrequentClass)
{
    dTable t = Load(kHalves);
    // Both classes hold 4 examples: the lower code (yes) is learned, no is the default.
    EXPECT_EQ(Learn(Learner::Ripper, t), kHeader +
                                                 "( x, a ) -> ( class, yes ) 4 4 \r\n"
                                                 "( TRUE ) -> ( class, no ) 4 8 \r\n");
    // The rarest class comes first.
    dTable skewed = Load("< a a d >\n[ x y class ]\n"
                         "a p no ;\na q no ;\nb p yes ;\nb q yes ;\nb p yes ;\nb q yes ;\nb p yes ;\nb r yes ;\n");
    EXPECT_EQ(Learn(Learner::Ripper, skewed), kHeader +
                                                      "( x, a ) -> ( class, no ) 2 2 \r\n"
                                                      "( TRUE ) -> ( class, yes ) 6 8 \r\n");
}

TEST(Ripper, SameSeedSameRulesAndTheSeedMatters)
{
    dTable t = Load(NoisyTable(600, 5));
    TableOptions o;
    const std::string first = Learn(Learner::Ripper, t, o);
    EXPECT_EQ(first, Learn(Learner::Ripper, t, o));
    bool differs = false;
    for (int seed = 2; seed < 12 && !differs; ++seed) {
        o.learners.ripperSeed = seed;
        differs = Learn(Learner::Ripper, t, o) != first;
    }
    EXPECT_TRUE(differs) << "the grow/prune split must depend on the seed";
}

TEST(NewLearners, LearnFromUnknownsAndConflictsAndWriteOrdinaryRuleSets)
{
    // Unknown values, an unknown decision and a pair of conflicting examples.
    dTable t = Load("< a a d >\n[ x y class ]\n"
                    "a p yes ;\na ? yes ;\n? q no ;\nb q no ;\nb q yes ;\nb q no ;\na p ? ;\nb p no ;\n");
    ASSERT_TRUE(t.hasUnknowns);
    for (Learner learner : {Learner::Cn2Standard, Learner::Cn2StandardUnordered, Learner::Ripper}) {
        TableOptions o;
        o.learners.cn2Significance = 0;
        const std::string text = Learn(learner, t, o);
        RuleSet rules;
        RecordingSink sink;
        ASSERT_TRUE(rules.Load(text, sink)) << text;
        EXPECT_EQ(rules.unordered, learner == Learner::Cn2StandardUnordered ? 1 : 0) << text;
        if (learner != Learner::Cn2StandardUnordered) {
            EXPECT_EQ(rules.conditions[static_cast<size_t>(rules.ruleCount - 1)][0].attribute, "TRUE");
        }
    }
    // An empty table (one whose load failed) is refused with the learning message.
    dTable broken;
    RecordingSink sink;
    EXPECT_FALSE(RunLearningCommand(Learner::Ripper, broken, TableOptions{}, sink).ok);
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_EQ(sink.shown[0].text, StringText(msg::kTableErrorsLearn));
}

TEST(NewLearners, AStopRequestYieldsNoResult)
{
    dTable t = Load(NoisyTable(200, 3));
    for (Learner learner : {Learner::Cn2Standard, Learner::Cn2StandardUnordered, Learner::Ripper}) {
        StopAtOnce stop;
        RecordingSink sink;
        LearningResult r = RunLearningCommand(learner, t, TableOptions{}, sink, {}, &stop);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.stopped);
        EXPECT_TRUE(r.text.empty());
        EXPECT_TRUE(stop.stopped());
        EXPECT_TRUE(sink.shown.empty());
    }
}

TEST(NewLearners, NegatedSelectorsOnlyWhenAskedFor)
{
    // With three values, "x differs from c" is the one-selector description
    // of yes, the rarer class (the one the RIPPER-style learner describes).
    dTable t = Load("< a d >\n[ x class ]\n"
                    "a yes ;\nb yes ;\nc no ;\nc no ;\na yes ;\nb yes ;\nc no ;\nc no ;\nc no ;\n");
    TableOptions o;
    for (Learner learner : {Learner::Cn2StandardUnordered, Learner::Ripper}) {
        EXPECT_EQ(Learn(learner, t, o).find('~'), std::string::npos);
        o.learners.negated = true;
        EXPECT_NE(Learn(learner, t, o).find("( x, ~c ) -> ( class, yes )"), std::string::npos) << Learn(learner, t, o);
        o.learners.negated = false;
    }
}

TEST(AqNoiseFilter, KeepsOnlySignificantRulesAndIsOffByDefault)
{
    dTable t = Load(kHalves);
    // Four of the four yes examples: 2 * 4 ln 2 = 5.55; one alone: 2 ln 2 = 1.39.
    RuleList rules(3);
    const int strong[3] = {1, 0, 1};
    const int weak[3] = {2, 1, 2};
    const int impure[3] = {0, 1, 1};
    rules.push_back(strong, 4, 4, 1);
    rules.push_back(weak, 1, 1, 2);
    rules.push_back(impure, 2, 4, 1);
    RuleList filtered = rules;
    const Dataset data = Dataset::FromTable(t);
    DropInsignificantRules(filtered, data, 0.95);
    ASSERT_EQ(filtered.size(), 1);
    EXPECT_EQ(filtered.strengths[0], 4);
    filtered = rules;
    DropInsignificantRules(filtered, data, 0.5);  // threshold 0.455: 1.39 passes, 0 does not
    EXPECT_EQ(filtered.size(), 2);

    // Off by default: AQ's result is what it always was; on, the noise rule goes.
    dTable noisy = Load("< a a d >\n[ x y class ]\n"
                        "a p yes ;\na q yes ;\na r yes ;\na s yes ;\nb p no ;\nb q no ;\nb r no ;\nb s yes ;\n"
                        "b t no ;\nb u no ;\n");
    RecordingSink sink;
    TableOptions o;
    const std::string plain = RunLearningCommand(Learner::Aq, noisy, o, sink, [] { return std::string("T"); }).text;
    // y = s: 2 of the 5 yes examples, 2 * 2 ln 2 = 2.77 < 3.84.
    EXPECT_NE(plain.find("( y, s ) -> ( class, yes ) 2 2 "), std::string::npos) << plain;
    o.learners.aqRuleSignificance = 0.95;
    const std::string filteredText = RunLearningCommand(Learner::Aq, noisy, o, sink, [] { return std::string("T"); }).text;
    EXPECT_EQ(filteredText.find("( y, s ) ->"), std::string::npos) << filteredText;
    EXPECT_NE(filteredText.find("( x, a ) -> ( class, yes )"), std::string::npos) << filteredText;
}

TEST(AqNoiseTolerance, ConflictsAreSettledByMajority)
{
    // Rows 0, 1, 3 share "a p" (yes, yes, no): the no goes. Rows 2 and 4
    // share "b q" one to one: the decision met first (no) stays.
    dTable t = Load("< a a d >\n[ x y class ]\na p yes ;\na p yes ;\nb q no ;\na p no ;\nb q yes ;\nc r no ;\n");
    const Dataset data = Dataset::FromTable(t);
    EXPECT_EQ(ExamplesWithoutConflicts(data), (std::vector<int>{0, 1, 2, 5}));
    // Strength 2 vouches only for x = a; rows 2 and 5 are left unexplained.
    RuleList rules(3);
    const int a[3] = {1, 0, 1};
    const int c[3] = {3, 0, 2};
    rules.push_back(a, 2, 3, 1);
    rules.push_back(c, 1, 1, 1);
    EXPECT_EQ(NoiseExamples(data, {0, 1, 2, 5}, rules, 2), (std::vector<int>{2, 5}));
    EXPECT_EQ(NoiseExamples(data, {0, 1, 2, 5}, rules, 1), (std::vector<int>{2}));
}

TEST(AqNoiseTolerance, FewerRulesFromNoisyTablesAndConflictsAreLearnedFrom)
{
    // Eight columns of four values: few rows repeat, so the noise is not
    // just conflicts (those few go, as plain AQ cannot take them).
    SampleGenerator g(11);
    std::string text = "< a a a a a a a a d >\n[ a b c e f h i j class ]\n";
    for (int row = 0; row < 500; ++row) {
        int v[8];
        for (int& x : v)
            x = g.Below(4);
        bool yes = (v[0] == 0 && v[1] != 2) || (v[2] == 1 && v[3] == 3);
        if (g.Below(20) == 0)
            yes = !yes;
        for (int x : v)
            text += "v" + std::to_string(x) + " ";
        text += yes ? "yes ;\n" : "no ;\n";
    }
    const dTable noisy = Load(text);
    const dTable t = SubTableOf(noisy, ExamplesWithoutConflicts(Dataset::FromTable(noisy)));
    TableOptions o;
    const std::string plain = Learn(Learner::Aq, t, o);
    o.learners.aqNoiseStrength = -1;
    const std::string chosen = Learn(Learner::Aq, t, o);
    EXPECT_EQ(chosen, Learn(Learner::Aq, t, o));  // deterministic for a seed
    const auto rulesIn = [](const std::string& text) {
        size_t n = 0;
        for (size_t at = text.find("->"); at != std::string::npos; at = text.find("->", at + 2))
            ++n;
        return n;
    };
    EXPECT_LT(rulesIn(chosen), rulesIn(plain) / 2) << chosen;
    // A fixed strength: the examples only weak rules explain are learned
    // around, and the rules count over the whole table.
    o.learners.aqNoiseStrength = 8;
    const std::string fixed = Learn(Learner::Aq, t, o);
    EXPECT_LT(rulesIn(fixed), rulesIn(plain)) << fixed;

    // With the step on, a table with conflicting examples is learned from.
    dTable conflicts = Load("< a a d >\n[ x y class ]\na p yes ;\na p yes ;\na p no ;\nb q no ;\nb r no ;\n");
    conflicts.inconsistent = true;
    RecordingSink sink;
    o.learners.aqNoiseStrength = 2;
    const LearningResult r = RunLearningCommand(Learner::Aq, conflicts, o, sink, [] { return std::string("T"); });
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(sink.shown.empty());
    EXPECT_EQ(r.text, kHeader + "( y, p ) -> ( class, yes ) 2 3 \r\n( x, b ) -> ( class, no ) 2 2 \r\n");
}

TEST(AqNoiseTolerance, AStarTooNarrowToLeaveTheLoopIsWidened)
{
    // Plain AQ with MAXSTAR 1 stops in its specialisation loop before any
    // rule of P (see the AQ tests); the noise step learns again with a wider
    // star, so every class gets rules and no warning is left. A strength
    // above every rule's would set aside every example: the first rules stay.
    const dTable t = Load("< a a d >\n[ x y d ]\n"
                          "b c Q ;\na c P ;\na b Q ;\nc b P ;\nc b P ;\nb b Q ;\nc a Q ;\nc c Q ;\n");
    TableOptions o;
    o.maxStar = 1;
    for (int strength : {-1, 2, 1000}) {
        o.learners.aqNoiseStrength = strength;
        RecordingSink sink;
        const LearningResult r = RunLearningCommand(Learner::Aq, t, o, sink, [] { return std::string("T"); });
        ASSERT_TRUE(r.ok);
        EXPECT_TRUE(sink.shown.empty()) << strength;
        EXPECT_NE(r.text.find("-> ( d, P )"), std::string::npos) << r.text;
        EXPECT_NE(r.text.find("-> ( d, Q )"), std::string::npos) << r.text;
    }
    EXPECT_EQ(o.maxStar, 1);
}

TEST(AqNoiseTolerance, UnknownValuesAreFilledForLearningAndCountedAsTheyAre)
{
    // Learned from rows 0-4 (row 5's decision is unknown) with y's unknown
    // read as q (3 of 4) and x's as a (a and b tie, a has the lower code);
    // row 4 then conflicts with row 1 one to one and gives way. Over the
    // table as it is, x = a covers rows 0, 1 and 5, and row 4 nothing.
    const dTable t = Load("< a a d >\n[ x y class ]\n"
                          "a p yes ;\na ? yes ;\nb q no ;\nb q no ;\n? q no ;\na p ? ;\n");
    ASSERT_TRUE(t.hasUnknowns);
    TableOptions o;
    o.learners.aqNoiseStrength = 2;
    EXPECT_EQ(Learn(Learner::Aq, t, o), kHeader + "( x, a ) -> ( class, yes ) 2 3 \r\n( x, b ) -> ( class, no ) 2 2 \r\n");
    // Off, or with a column that holds no known value, the table is refused as before.
    const dTable blank = Load("< a a d >\n[ x y class ]\na ? yes ;\nb ? no ;\n");
    for (const auto& [table, strength] : {std::pair{&t, 0}, std::pair{&blank, 2}}) {
        o.learners.aqNoiseStrength = strength;
        RecordingSink sink;
        EXPECT_FALSE(RunLearningCommand(Learner::Aq, *table, o, sink).ok);
        ASSERT_EQ(sink.shown.size(), 1u);
        EXPECT_EQ(sink.shown[0].text, StringText(msg::kHasUnknowns));
    }
}

TEST(AqNoiseTolerance, FillsUnknownValuesAsReplaceUnknownsDoes)
{
    // Small columns with many unknown values tie often; some decisions are
    // unknown too. Learning from the table as it is and from the table that
    // Replace Unknowns makes of its decided rows gives the same rules (their
    // counts differ: the first count over the unknown values as they are).
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        SampleGenerator g(seed);
        std::string text = "< a a a a d >\n[ a b c e class ]\n";
        for (int row = 0; row < 40; ++row) {
            for (int c = 0; c < 4; ++c)
                text += g.Below(4) == 0 ? std::string("? ") : "v" + std::to_string(g.Below(2 + c % 2)) + " ";
            text += g.Below(15) == 0 ? "? ;\n" : g.Below(2) == 0 ? "yes ;\n" : "no ;\n";
        }
        const dTable t = Load(text);
        ASSERT_TRUE(t.hasUnknowns);
        std::vector<int> decided;
        for (int k = 0; k < t.exampleCount; ++k)
            if (t.code(k, t.decisionIndex) > 0)
                decided.push_back(k);
        dTable replaced;
        RecordingSink sink;
        ASSERT_TRUE(ReplaceUnknowns(SubTableOf(t, decided), sink, replaced));
        TableOptions o;
        o.learners.aqNoiseStrength = 2;
        const RuleList fromTable = LearnAqNoiseTolerant(Dataset::FromTable(t), o, sink);
        const RuleList fromReplaced = LearnAqNoiseTolerant(Dataset::FromTable(replaced), o, sink);
        ASSERT_EQ(fromTable.size(), fromReplaced.size());
        for (int i = 0; i < fromTable.size(); ++i)
            EXPECT_EQ(std::vector<int>(fromTable.row(i), fromTable.row(i) + 5),
                      std::vector<int>(fromReplaced.row(i), fromReplaced.row(i) + 5))
                << i;
    }
}

TEST(LearnerOptionsCheck, RangesAndTheirMessages)
{
    struct Case {
        const char* what;
        void (*set)(LearnerOptions&);
        bool ok;
    };
    const Case cases[] = {
        {"defaults", [](LearnerOptions&) {}, true},
        {"significance 0", [](LearnerOptions& o) { o.cn2Significance = 0; }, true},
        {"significance 0.999", [](LearnerOptions& o) { o.cn2Significance = 0.999; }, true},
        {"significance 1", [](LearnerOptions& o) { o.cn2Significance = 1; }, false},
        {"significance -0.1", [](LearnerOptions& o) { o.cn2Significance = -0.1; }, false},
        {"significance NaN", [](LearnerOptions& o) { o.cn2Significance = std::nan(""); }, false},
        {"seed 0", [](LearnerOptions& o) { o.ripperSeed = 0; }, true},
        {"seed -1", [](LearnerOptions& o) { o.ripperSeed = -1; }, false},
        {"passes 10", [](LearnerOptions& o) { o.ripperPasses = 10; }, true},
        {"passes 11", [](LearnerOptions& o) { o.ripperPasses = 11; }, false},
        {"aq filter 0.5", [](LearnerOptions& o) { o.aqRuleSignificance = 0.5; }, true},
        {"aq filter 0.3", [](LearnerOptions& o) { o.aqRuleSignificance = 0.3; }, false},
        {"aq filter 1", [](LearnerOptions& o) { o.aqRuleSignificance = 1; }, false},
    };
    for (const Case& c : cases) {
        LearnerOptions o;
        c.set(o);
        EXPECT_EQ(CheckLearnerOptions(o).empty(), c.ok) << c.what;
    }
    EXPECT_EQ(LearnerOptions{}.aqRuleSignificance, 0.0);
}
