// Whole statistics reports of small runs, written out by hand.
#include <gtest/gtest.h>

#include "veltrane/algorithms/classify.h"
#include "veltrane/algorithms/report.h"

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

// An ordered list: "maybe" is a decision the table lacks.
const char* kOrderedRules =
    "( size, small ) ^ ( color, red ) -> ( class, yes ) 1 1 \r\n"
    "( color, blue ) -> ( class, maybe ) 0 2 \r\n"
    "( TRUE ) -> ( class, no ) 2 5 \r\n";

// Reading each number pair as strength then spread, the SpecificityStrengthPerSpread weights are
// 1*2/3, 1*1/2, 1*1/2 and 2*1/1, the last rule having two conditions. Example 5 has an unknown
// color, so neither color rule matches it.
const char* kUnorderedRules =
    "( size, small ) -> ( class, yes ) 2 3 \r\n"
    "( color, red ) -> ( class, no ) 1 2 \r\n"
    "( color, ~red ) -> ( class, no ) 1 2 \r\n"
    "( size, big ) ^ ( color, blue ) -> ( class, no ) 1 1 \r\n";

// The opening shared by both ordered reports; each test completes the last sentence with was
// allowed or was NOT allowed, following allowDefaultRule.
const char* kOrderedHeader =
    "Results of applying rule set in rules.r to decision table in table.d using\r\n"
    "a matching_factor of 1 (i.e. complete matching) for an ordered rule\r\n"
    "set where class is determined by the first rule encountered that covers\r\n"
    "the example (checking is done in a top down manner).  Default rule, if\r\n";

// Size has 2 values and color 3, the unknown '?' being listed as a value of its own, so the
// average is (2 + 3) / 2 = 2.5. The leading blank lines separate this section from the general
// statistics.
const char* kAttributes =
    "\r\n\r\n********************* Attributes/Decisions *********************\r\n"
    "Attributes:\r\n"
    "\tsize:\tsmall big \r\n"
    "\tcolor:\tred blue ? \r\n"
    "\r\n"
    "Avg Values/Attribute:\r\n"
    "\t2.500000\r\n"
    "\r\n"
    "Decision:\r\n"
    "\tclass:\tyes no \r\n";

// A table and a rule set loaded together from text, with no file names attached; ReportOf supplies
// the names.
struct Inputs {
    dTable table;
    RuleSet rules;
};

// EXPECT rather than ASSERT keeps the helper running so later expectations still report. A return
// of 1 from rules.Load is success, loadComplete is set by hand afterwards, and any message
// recorded by the sink fails the test.
Inputs Load(const char* table, const char* rules)
{
    Inputs in;
    RecordingSink sink;
    EXPECT_TRUE(in.table.LoadTable(table, sink));
    EXPECT_EQ(in.rules.Load(rules, sink), 1);
    in.rules.loadComplete = 1;
    EXPECT_TRUE(sink.shown.empty());
    return in;
}

// The names table.d and rules.r are what the report header quotes. The run must succeed without
// any message to the sink, and the returned string is the whole report.
std::string ReportOf(const Inputs& in, CheckerOptions options)
{
    RecordingSink sink;
    AccuracyRun run = RunRuleAccuracyTest(in.table, "table.d", in.rules, "rules.r", options, sink);
    EXPECT_TRUE(run.ok);
    EXPECT_TRUE(sink.shown.empty());
    return run.report;
}

// Turns on the three optional sections; without them the report ends after the error-rate line, as
// the general-only test shows.
CheckerOptions AllSections(CheckerOptions options)
{
    options.reportAttributes = options.reportConcepts = options.reportExamples = true;
    return options;
}

}  // namespace

// Rule 1 classifies example 1. Rule 2 covers examples 3 and 4 but names maybe, which the table
// lacks, so both count as not classified. The TRUE rule gives examples 2 and 5 no, which is
// correct: 3 correct, 2 unclassified, and 2/5 = 40 percent. The condition total is 2 + 1 + 1 = 4,
// with TRUE counted as one.
TEST(ReportGolden, OrderedWithDefaultRuleAllowed)
{
    Inputs in = Load(kTable, kOrderedRules);
    // Guards that the list is read as ordered, which the first-rule header text below depends on.
    ASSERT_EQ(in.rules.unordered, 0);
    std::string expected = std::string(kOrderedHeader) +
        "present, was allowed to fire.\r\n"
        "\r\n"
        "********************* General Statistics *********************\r\n"
        "Total number of examples: 5\r\n"
        "Total number of attributes in table: 2 (excluding decision)\r\n"
        "Total number of rules: 3\r\n"
        "Total number of conditions: 4\r\n"
        "Total number of examples that were not classified: 2\r\n"
        "Total number of examples that were incorrectly classified: 0\r\n"
        "The total number of examples that were correctly classified: 3\r\n"
        "Total number of examples that were not classified or incorrectly classified: 2\r\n"
        "Error rate: 40.000 percent\r\n" +
        kAttributes +
        "\r\n\r\n********************* Concepts *********************\r\n"
        "Concept (class,yes):\r\n"
        "\tTotal number of examples that were not classified: 1\r\n"
        "\tTotal number of examples that were incorrectly classified: 0\r\n"
        "\tTotal number of examples that were correctly classified: 1\r\n"
        "\tTotal number of examples in the concept: 2\r\n"
        "Concept (class,no):\r\n"
        "\tTotal number of examples that were not classified: 1\r\n"
        "\tTotal number of examples that were incorrectly classified: 0\r\n"
        "\tTotal number of examples that were correctly classified: 2\r\n"
        "\tTotal number of examples in the concept: 3\r\n"
        "\r\n\r\n********************* Concepts/Examples *********************\r\n"
        "Concept (class,yes):\r\n"
        "\tList of examples that were not classified:\r\n"
        "\t\t3) small blue yes \r\n"
        "\tList of examples that were incorrectly classified:\r\n"
        "\t\t(none)\r\n"
        "\tList of examples that were correctly classified:\r\n"
        "\t\t1) small red yes  \r\n"
        "\t\t( size, small ) ^ ( color, red ) -> ( class, yes ) \r\n"
        "Concept (class,no):\r\n"
        "\tList of examples that were not classified:\r\n"
        "\t\t4) big blue no \r\n"
        "\tList of examples that were incorrectly classified:\r\n"
        "\t\t(none)\r\n"
        "\tList of examples that were correctly classified:\r\n"
        "\t\t2) big red no  \r\n"
        "\t\t( TRUE ) -> ( class, no ) \r\n"
        "\t\t5) small ? no  \r\n"
        "\t\t( TRUE ) -> ( class, no ) \r\n";
    // In an ordered report each correctly classified example shows the single rule that fired,
    // with no vote weight.
    EXPECT_EQ(ReportOf(in, AllSections(InitialCheckerOptions(in.rules))), expected);
}

TEST(ReportGolden, OrderedWithoutDefaultRuleGeneralOnly)
{
    Inputs in = Load(kTable, kOrderedRules);
    CheckerOptions options = InitialCheckerOptions(in.rules);
    // Without the TRUE rule only rule 1 classifies anything. Examples 2 and 5 join 3 and 4 as not
    // classified, giving 4/5 = 80 percent.
    options.allowDefaultRule = false;
    std::string expected = std::string(kOrderedHeader) +
        "present, was NOT allowed to fire.\r\n"
        "\r\n"
        "********************* General Statistics *********************\r\n"
        "Total number of examples: 5\r\n"
        "Total number of attributes in table: 2 (excluding decision)\r\n"
        "Total number of rules: 3\r\n"
        "Total number of conditions: 4\r\n"
        "Total number of examples that were not classified: 4\r\n"
        "Total number of examples that were incorrectly classified: 0\r\n"
        "The total number of examples that were correctly classified: 1\r\n"
        "Total number of examples that were not classified or incorrectly classified: 4\r\n"
        "Error rate: 80.000 percent\r\n";
    // The expected text stops at the error rate because AllSections is not applied here.
    EXPECT_EQ(ReportOf(in, options), expected);
}

TEST(ReportGolden, UnorderedBySpecificityStrengthPerSpread)
{
    Inputs in = Load(kTable, kUnorderedRules);
    // The rules load as unordered, which selects the voting header.
    ASSERT_EQ(in.rules.unordered, 1);
    CheckerOptions options = AllSections(InitialCheckerOptions(in.rules));
    options.voteFormula = VoteFormula::SpecificityStrengthPerSpread;
    // Weights: 2/3, 1/2, 1/2, 2. Example 5 (no) is covered only by the yes rule.
    std::string expected =
        "Results of applying rule set in rules.r to decision table in table.d using\r\n"
        "a matching_factor of 1 (i.e. complete matching) for an unordered\r\n"
        "rule set where class is determined by the support of other rules\r\n"
        "(i.e. voting) where each rule votes using the formula: (specificity*strength)/spread\r\n"
        "for each example that the rule covers.\r\n"
        "\r\n"
        "********************* General Statistics *********************\r\n"
        "Total number of examples: 5\r\n"
        "Total number of attributes in table: 2 (excluding decision)\r\n"
        "Total number of rules: 4\r\n"
        "Total number of conditions: 5\r\n"
        "Total number of examples that were not classified: 1\r\n"
        "Total number of examples that were incorrectly classified: 1\r\n"
        "The total number of examples that were correctly classified: 4\r\n"
        "Total number of examples that were not classified or incorrectly classified: 1\r\n"
        "Error rate: 20.000 percent\r\n" +
        std::string(kAttributes) +
        "\r\n\r\n********************* Concepts *********************\r\n"
        "Concept (class,yes):\r\n"
        "\tTotal number of examples that were not classified: 0\r\n"
        "\tTotal number of examples that were incorrectly classified: 1\r\n"
        "\tTotal number of examples that were correctly classified: 2\r\n"
        "\tTotal number of examples in the concept: 2\r\n"
        "Concept (class,no):\r\n"
        "\tTotal number of examples that were not classified: 1\r\n"
        "\tTotal number of examples that were incorrectly classified: 0\r\n"
        "\tTotal number of examples that were correctly classified: 2\r\n"
        "\tTotal number of examples in the concept: 3\r\n"
        "\r\n\r\n********************* Concepts/Examples *********************\r\n"
        "Concept (class,yes):\r\n"
        "\tList of examples that were not classified:\r\n"
        "\t\t(none)\r\n"
        "\tList of examples that were incorrectly classified:\r\n"
        "\t\t5) small ? no  0.667\r\n"
        "\t\t( size, small ) -> ( class, yes ) 0.667\r\n"
        "\tList of examples that were correctly classified:\r\n"
        "\t\t1) small red yes  0.667\r\n"
        "\t\t( size, small ) -> ( class, yes ) 0.667\r\n"
        "\t\t( color, red ) -> ( class, no ) 0.500\r\n"
        "\t\t3) small blue yes  0.667\r\n"
        "\t\t( size, small ) -> ( class, yes ) 0.667\r\n"
        "\t\t( color, ~red ) -> ( class, no ) 0.500\r\n"
        "Concept (class,no):\r\n"
        "\tList of examples that were not classified:\r\n"
        "\t\t5) small ? no \r\n"
        "\tList of examples that were incorrectly classified:\r\n"
        "\t\t(none)\r\n"
        "\tList of examples that were correctly classified:\r\n"
        "\t\t2) big red no  0.500\r\n"
        "\t\t( color, red ) -> ( class, no ) 0.500\r\n"
        "\t\t4) big blue no  2.500\r\n"
        "\t\t( color, ~red ) -> ( class, no ) 0.500\r\n"
        "\t\t( size, big ) ^ ( color, blue ) -> ( class, no ) 2.000\r\n";
    // Example 4 sums both no votes, 0.5 + 2.0 = 2.5, while example 1 goes to yes by 0.667 over
    // 0.5. The 1/5 = 20 percent error comes from example 5 alone, voted yes by the only rule that
    // matches it.
    EXPECT_EQ(ReportOf(in, options), expected);
}

TEST(ReportGolden, VoteFormulaTextsInHeader)
{
    Inputs in = Load(kTable, kUnorderedRules);
    const std::pair<VoteFormula, const char*> cases[] = {
        {VoteFormula::Strength, "formula: (strength)\r\n"},
        {VoteFormula::SpecificityStrength, "formula: (specificity*strength)\r\n"},
        {VoteFormula::SpecificityStrengthPerSpread, "formula: (specificity*strength)/spread\r\n"},
    };
    // Each formula's header line is checked only as a substring, so the rest of the report is not
    // pinned by this test.
    for (const auto& [formula, text] : cases) {
        CheckerOptions options = InitialCheckerOptions(in.rules, formula);
        EXPECT_NE(ReportOf(in, options).find(text), std::string::npos) << text;
    }
}

TEST(ReportGolden, TableWithoutExamplesHasFullErrorRate)
{
    // A loaded table always has examples; the writer still defines the rate.
    Inputs in = Load(kTable, kUnorderedRules);
    // The writer is called directly with a copy of the table emptied of examples, bypassing
    // RunRuleAccuracyTest.
    dTable empty = in.table;
    empty.exampleCount = 0;
    empty.examples.clear();
    Classification result;
    result.unordered = true;
    // The coverage holds one zero per rule, so no rule covers anything.
    result.coverage.reset(in.rules.ruleCount, 0);
    // Default-constructed options, not InitialCheckerOptions, with all sections turned on.
    CheckerOptions options = AllSections(CheckerOptions());
    std::string report;
    WriteStatisticsReport(report, empty, "t.d", in.rules, "r.r", result, options);
    EXPECT_NE(report.find("Total number of examples: 0\r\n"), std::string::npos);
    // With zero examples the rate is reported as 100 percent.
    EXPECT_NE(report.find("Error rate: 100.000 percent\r\n"), std::string::npos);
    EXPECT_NE(report.find("\tTotal number of examples in the concept: 0\r\n"), std::string::npos);
    // Both concepts list nothing in all three lists.
    size_t none = 0;
    // Searching again from at + 1 moves past the match just counted. Two concepts times three
    // lists give 6.
    for (size_t at = report.find("(none)"); at != std::string::npos; at = report.find("(none)", at + 1))
        ++none;
    EXPECT_EQ(none, 6u);
}

TEST(ReportGolden, AverageValuesWithOnlyTheDecisionColumn)
{
    RecordingSink sink;
    dTable table;
    // A table of the decision column alone, with one yes example and one no example.
    ASSERT_TRUE(table.LoadTable("< d >\r\n[ class ]\r\nyes ;\r\nno ;\r\n", sink));
    // With no condition attributes to average over, the average comes out as 0.0.
    EXPECT_EQ(AverageValuesPerAttribute(table), 0.0);
    RuleSet rules;
    // The TRUE rule calls both examples yes, so one is right and one is wrong: 1/2 = 50 percent.
    ASSERT_EQ(rules.Load("( TRUE ) -> ( class, yes ) 1 2 \r\n", sink), 1);
    rules.loadComplete = 1;
    AccuracyRun run =
        RunRuleAccuracyTest(table, "t.d", rules, "r.r", AllSections(InitialCheckerOptions(rules)), sink);
    ASSERT_TRUE(run.ok);
    // The attribute list is empty, so the blank line follows Attributes: directly.
    EXPECT_NE(run.report.find("Attributes:\r\n\r\nAvg Values/Attribute:\r\n\t0.000000\r\n"), std::string::npos);
    EXPECT_NE(run.report.find("Error rate: 50.000 percent\r\n"), std::string::npos);
}
