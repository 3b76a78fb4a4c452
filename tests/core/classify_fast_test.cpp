// Classification and the distribution vote count coverage on bit sets;
// here they are checked against the plain definition (Covers, example by
// example and rule by rule) on random tables and rule sets with negations,
// unknown values, values and attributes the table lacks, and default rules.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "veltrane/algorithms/classify.h"
#include "veltrane/algorithms/distribution_vote.h"
#include "veltrane/model/coded.h"
#include "veltrane/model/ruleset.h"
#include "veltrane/model/table.h"

using namespace veltrane;

namespace {

// Each attribute a takes values v0 up to v(1 + a % 3), so a=0 has v0 and v1 while a=2 has v0..v3.
// About one entry in nine is "?", and each decision is drawn from k0..k(classes-1) without
// unknowns.
std::string RandomTableText(std::mt19937& rng, int examples, int attributes, int classes)
{
    std::string text = "<";
    for (int a = 0; a < attributes; ++a)
        text += " a";
    text += " d >\n[";
    for (int a = 0; a < attributes; ++a)
        text += " c" + std::to_string(a);
    text += " class ]\n";
    for (int e = 0; e < examples; ++e) {
        for (int a = 0; a < attributes; ++a)
            text += rng() % 9 == 0 ? std::string("? ") : "v" + std::to_string(rng() % (2 + a % 3)) + " ";
        text += "k" + std::to_string(rng() % static_cast<unsigned>(classes)) + " ;\n";
    }
    return text;
}

// Values v0..v3 go past the smaller attributes' ranges, and decisions k0..k3 include k3, which a
// three-class table lacks. Strength is drawn from 1 to 9 and the second number from 10 to 18.
std::string RandomRulesText(std::mt19937& rng, int rules, int attributes, bool withDefault)
{
    std::string text;
    for (int r = 0; r < rules; ++r) {
        std::string conditions;
        for (int a = 0; a < attributes; ++a) {
            if (rng() % 3 != 0)
                continue;
            if (!conditions.empty())
                conditions += " ^ ";
            // Sometimes a value or an attribute that the table lacks.
            const std::string name = rng() % 23 == 0 ? "zz" : "c" + std::to_string(a);
            const std::string value = "v" + std::to_string(rng() % 4);
            conditions += "( " + name + ", " + (rng() % 4 == 0 ? "~" : "") + value + " )";
        }
        // A rule that drew no condition gets ( c0, v0 ), so only the trailing TRUE rule is a
        // default rule.
        if (conditions.empty())
            conditions = "( c0, v0 )";
        text += conditions + " -> ( class, k" + std::to_string(rng() % 4) + " ) " + std::to_string(1 + rng() % 9) +
                " " + std::to_string(10 + rng() % 9) + " \r\n";
    }
    if (withDefault)
        text += "( TRUE ) -> ( class, k1 ) 3 30 \r\n";
    return text;
}

TEST(ClassifyFast, MatchesThePlainCoversTest)
{
    std::mt19937 rng(2026);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        NullSink sink;
        dTable table;
        // The last tables span several blocks of the coverage engine; some
        // have more classes than the engine keeps sets for.
        const int examples = round >= 10 ? 9000 + round * 7 : 150 + round * 40;
        ASSERT_TRUE(table.LoadTable(RandomTableText(rng, examples, 5, round % 4 == 3 ? 90 : 3), sink));
        const bool withDefault = round % 3 == 0;
        RuleSet rules;
        // The load result is not checked here; the ruleCount assertion below stops the round if
        // nothing loaded.
        rules.Load(RandomRulesText(rng, 5 + round * 3, 5, withDefault), sink);
        ASSERT_GT(rules.ruleCount, 0);
        for (const bool unordered : {false, true}) {
            SCOPED_TRACE(unordered);
            FittedRules fitted;
            FitRules(rules, table, unordered, fitted);
            Classification result;
            const bool allowDefault = round % 2 == 0;
            if (unordered)
                ClassifyUnordered(rules, table, fitted, VoteFormula::SpecificityStrength, result);
            else
                ClassifyOrdered(rules, table, fitted, allowDefault, result);
            ASSERT_EQ(result.predicted.size(), static_cast<size_t>(table.exampleCount));
            for (int k = 0; k < table.exampleCount; ++k) {
                std::vector<CoverageMatrix::Cell> expected;
                // Expected cells follow rule order. A rule is skipped if it is unfit, or if it is
                // a default rule while ordered classification disallows defaults. A covering rule
                // is recorded as m+1 when its decision code equals the example's own code, and as
                // -(m+1) otherwise. Ordered classification keeps only the first covering rule.
                for (int m = 0; m < rules.ruleCount; ++m) {
                    if (!fitted.fits[static_cast<size_t>(m)] ||
                        (!unordered && !allowDefault && rules.isDefaultRule(m)))
                        continue;
                    if (!Covers(fitted.row(m), table.row(k), table.attributeCount, table.decisionIndex))
                        continue;
                    const bool own = fitted.decision(m) == table.code(k, table.decisionIndex);
                    expected.push_back(own ? m + 1 : -(m + 1));
                    if (!unordered)
                        break;
                }
                const auto got = result.coverage.covering(k);
                ASSERT_EQ(std::vector<CoverageMatrix::Cell>(got.begin(), got.end()), expected) << "example " << k;
                // In ordered mode the prediction must be the first covering rule's decision, or 0
                // when nothing covers. In unordered mode only the uncovered case is checked,
                // because the vote winner is not recomputed here.
                if (!unordered) {
                    EXPECT_EQ(result.predicted[static_cast<size_t>(k)],
                              expected.empty() ? 0 : fitted.decision(CoverageMatrix::RuleOf(expected[0])));
                } else if (expected.empty()) {
                    EXPECT_EQ(result.predicted[static_cast<size_t>(k)], 0);
                }
            }
        }
        // The distribution vote's class counts of each rule.
        FittedRules fitted;
        FitRules(rules, table, true, fitted);
        const int classes = table.decisionValueCount;
        // There is one row per rule and one column per decision code from 0 to classes. Column 0
        // and the rows of unfit rules stay zero, because the inner loop stops at once for an unfit
        // rule.
        std::vector<std::vector<int>> expected(static_cast<size_t>(rules.ruleCount),
                                               std::vector<int>(static_cast<size_t>(classes) + 1, 0));
        for (int m = 0; m < rules.ruleCount; ++m)
            for (int k = 0; k < table.exampleCount && fitted.fits[static_cast<size_t>(m)]; ++k) {
                const int j = table.code(k, table.decisionIndex);
                // Only decision codes in 1..classes are counted, so an example whose code falls
                // outside that range adds nothing.
                if (j >= 1 && j <= classes && Covers(fitted.row(m), table.row(k), table.attributeCount, table.decisionIndex))
                    ++expected[static_cast<size_t>(m)][static_cast<size_t>(j)];
            }
        EXPECT_EQ(RuleDistributions(rules, table), expected);
    }
}

}  // namespace
