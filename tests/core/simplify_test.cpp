// Simplification: dropping conditions, absorption, Rule Info, and the two
// commands that apply them to a rule set against a table.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "random_table.h"
#include "veltrane/algorithms/simplify.h"

using namespace veltrane;

namespace {

// a, b, c: 1 -> 1, 2 -> 2; e and f hold k everywhere; d: y 1, n 2.
const char* kTable =
    "< a a a a a d >\n[ a b c e f d ]\n"
    "1 1 1 k k y ;\n"
    "1 2 1 k k n ;\n"
    "2 1 2 k k n ;\n"
    "2 2 2 k k y ;\n";

// Returns the table even if loading failed; the failure is only recorded as a gtest expectation.
dTable LoadTable(const std::string& text)
{
    dTable t;
    RecordingSink sink;
    EXPECT_TRUE(t.LoadTable(text, sink));
    return t;
}

// Expects Load to return 1, so every rule text given here must parse.
RuleSet LoadRules(const std::string& text)
{
    RuleSet r;
    RecordingSink sink;
    EXPECT_EQ(r.Load(text, sink), 1);
    return r;
}

// Dropping conditions exactly as defined: passes that each drop the first
// column whose removal keeps the coverage on entry, starting again at column 0.
int DropConditionsByPasses(std::vector<int>& rule, const dTable& t)
{
    // A rule holds one code per column. 0 means no condition; a positive code is a value of that
    // column, and a negated one is its negative, as in the "negation needed" case. The decision
    // column holds the decision value.
    const int columns = t.attributeCount, decision = t.decisionIndex;
    int n = ConditionCount(rule.data(), columns, decision);
    // The single-condition exception applies only on entry. Inside the passes, a last condition
    // that covers every example is still dropped, which gives the 0 of the "all go" case.
    if (n <= 1)
        return n;
    // base is the coverage on entry. Each trial is compared with it rather than with the previous
    // pass, so the set of covered examples never changes.
    std::vector<int> base(static_cast<size_t>(t.exampleCount)), now(base.size());
    for (int k = 0; k < t.exampleCount; ++k)
        base[static_cast<size_t>(k)] = Covers(rule.data(), t.row(k), columns, decision);
    // Each pass drops at most one condition and then restarts at column 0 through the break. With
    // fewer conditions than columns, `columns` passes are enough.
    for (int pass = 0; pass < columns; ++pass) {
        for (int c = 0; c < columns; ++c) {
            if (c == decision || rule[static_cast<size_t>(c)] == 0)
                continue;
            std::vector<int> trial = rule;
            trial[static_cast<size_t>(c)] = 0;
            for (int k = 0; k < t.exampleCount; ++k)
                now[static_cast<size_t>(k)] = Covers(trial.data(), t.row(k), columns, decision);
            if (SameVector(now.data(), base.data(), t.exampleCount)) {
                rule[static_cast<size_t>(c)] = 0;
                --n;
                break;
            }
        }
    }
    return n;
}

}  // namespace

// Worked case on kTable: {1,0,1,...} means a=1 ^ c=1, which covers rows 0 and 1. Without a, c=1
// still covers rows 0 and 1, so a goes. Without c, all four rows are covered, so c stays, leaving
// 1 condition.
TEST(DropConditions, Cases)
{
    dTable t = LoadTable(kTable);
    struct Case {
        const char* name;
        std::vector<int> rule, after;
        int conditions;
    };
    const std::vector<Case> cases = {
        {"one condition stays even when it excludes nothing", {0, 0, 0, 1, 0, 1}, {0, 0, 0, 1, 0, 1}, 1},
        {"no condition", {0, 0, 0, 0, 0, 2}, {0, 0, 0, 0, 0, 2}, 0},
        {"conditions covering every example all go", {0, 0, 0, 1, 1, 2}, {0, 0, 0, 0, 0, 2}, 0},
        {"the first goes when the second suffices", {1, 0, 1, 0, 0, 1}, {0, 0, 1, 0, 0, 1}, 1},
        {"both needed", {1, 1, 0, 0, 0, 1}, {1, 1, 0, 0, 0, 1}, 2},
        {"negation needed", {-2, 1, 0, 0, 0, 1}, {-2, 1, 0, 0, 0, 1}, 2},
        {"the decision is never touched", {1, 1, 0, 1, 1, 2}, {1, 1, 0, 0, 0, 2}, 2},
    };
    for (const Case& c : cases) {
        std::vector<int> rule = c.rule;
        EXPECT_EQ(DropConditions(rule.data(), t), c.conditions) << c.name;
        EXPECT_EQ(rule, c.after) << c.name;
    }

    // An unknown value meets no condition: dropping one would cover it.
    dTable u = LoadTable("< a a d > [ a b d ] 1 1 y ; ? 1 n ; ? 2 n ;");
    std::vector<int> rule = {1, 1, 1};
    EXPECT_EQ(DropConditions(rule.data(), u), 1);
    EXPECT_EQ(rule, (std::vector<int>{1, 0, 1}));
}

TEST(DropConditions, AgreesWithPassesOnRandomRules)
{
    // The fixed seed makes any failing table and rule reproduce. About one cell in six is "?", and
    // each non-decision code is 0, a value, or its negation with equal chance.
    std::mt19937 rng(7);
    for (int round = 0; round < 60; ++round) {
        const int columns = 2 + static_cast<int>(rng() % 5);
        const int decision = static_cast<int>(rng() % static_cast<unsigned>(columns));
        std::string text = property::TableHeader(columns, decision);
        const int examples = 1 + static_cast<int>(rng() % 12);
        for (int k = 0; k < examples; ++k) {
            for (int c = 0; c < columns; ++c)
                text += rng() % 6 == 0 ? " ?" : " v" + std::to_string(rng() % 3);
            text += " ;\n";
        }
        dTable t = LoadTable(text);
        for (int trial = 0; trial < 20; ++trial) {
            std::vector<int> rule(static_cast<size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                int size = t.valueLists[static_cast<size_t>(c)].size();
                // v lies in 1..size of the column's value list, so the decision code is always a
                // valid positive value.
                int v = 1 + static_cast<int>(rng() % static_cast<unsigned>(size));
                int pick = static_cast<int>(rng() % 3);
                rule[static_cast<size_t>(c)] = c == decision ? v : pick == 0 ? 0 : pick == 1 ? v : -v;
            }
            std::vector<int> expected = rule, got = rule;
            int n = DropConditionsByPasses(expected, t);
            EXPECT_EQ(DropConditions(got.data(), t), n) << text;
            EXPECT_EQ(got, expected) << text;
        }
    }
}

// RuleList(3) holds rows of three codes. push_back takes the row, then strength, spread and
// condition count, which are seeded as 10+k, 20+k and 30+k so each survivor can be traced to its
// input index. Kept rules keep their input order.
TEST(Absorb, Cases)
{
    dTable t = LoadTable("< a a d > [ a b d ] 1 1 y ; 2 2 n ; 3 1 n ;");
    struct Case {
        const char* name;
        std::vector<std::vector<int>> rules;
        bool protectLast;
        std::vector<int> kept;  // indices into rules
    };
    const std::vector<Case> cases = {
        {"identical rules: the first stays", {{1, 0, 1}, {1, 0, 1}}, false, {0}},
        {"same conditions, other decision: the first stays", {{1, 0, 1}, {1, 0, 2}}, false, {0}},
        {"specific then general: the specific one goes", {{1, 2, 1}, {1, 0, 2}}, false, {1}},
        {"general then specific", {{1, 0, 2}, {1, 2, 1}}, false, {0}},
        {"negation is more general than another value", {{2, 1, 1}, {-1, 0, 1}}, false, {1}},
        {"unrelated rules stay", {{1, 0, 1}, {2, 0, 2}, {0, 1, 1}}, false, {0, 1, 2}},
        {"protected last TRUE survives and absorbs nothing", {{1, 0, 1}, {2, 1, 2}, {0, 0, 2}}, true, {0, 1, 2}},
        {"unprotected last TRUE absorbs every rule", {{1, 0, 1}, {2, 1, 2}, {0, 0, 2}}, false, {2}},
        {"a removed rule compares no further", {{1, 2, 1}, {1, 0, 1}, {1, 2, 2}, {3, 0, 1}}, false, {1, 3}},
        {"protection only spares the last rule", {{1, 2, 1}, {1, 0, 1}, {1, 2, 2}}, true, {1, 2}},
    };
    for (const Case& c : cases) {
        RuleList list(3);
        for (size_t k = 0; k < c.rules.size(); ++k)
            list.push_back(c.rules[k].data(), 10 + static_cast<int>(k), 20 + static_cast<int>(k),
                           30 + static_cast<int>(k));
        RuleList out = Absorb(list, t.decisionIndex, c.protectLast);
        ASSERT_EQ(out.size(), static_cast<int>(c.kept.size())) << c.name;
        for (size_t k = 0; k < c.kept.size(); ++k) {
            const auto& want = c.rules[static_cast<size_t>(c.kept[k])];
            EXPECT_EQ(std::vector<int>(out.row(static_cast<int>(k)), out.row(static_cast<int>(k)) + 3), want)
                << c.name;
            // Each kept rule keeps its own statistics.
            EXPECT_EQ(out.strengths[k], 10 + c.kept[k]) << c.name;
            EXPECT_EQ(out.spreads[k], 20 + c.kept[k]) << c.name;
            EXPECT_EQ(out.conditionCounts[k], 30 + c.kept[k]) << c.name;
        }
    }
    // An empty list yields an empty list, even with protectLast set.
    EXPECT_EQ(Absorb(RuleList(3), t.decisionIndex, true).size(), 0);
}

TEST(RuleInfo, Averages)
{
    // Specificity is the mean condition count, (1+2+3)/3 = 2. Strength is the mean strength,
    // (4+5+9)/3 = 6. The type line follows unordered.
    RuleSet r = LoadRules("( a, 1 ) -> ( d, y ) 4 4\n( a, 1 ) ^ ( b, 2 ) -> ( d, y ) 5 9\n"
                          "( a, 1 ) ^ ( b, 2 ) ^ ( c, 3 ) -> ( d, n ) 9 9\n");
    EXPECT_EQ(RuleInfoText(r), "Rule Type:\tUnordered\r\nAvg. Specificity:\t2.000000\r\nAvg. Strength:\t6.000000\r\n");
    r.unordered = 0;
    EXPECT_EQ(RuleInfoText(r), "Rule Type:\tOrdered\r\nAvg. Specificity:\t2.000000\r\nAvg. Strength:\t6.000000\r\n");

    // "( TRUE )" counts as one condition, so specificity is (1+1)/2 = 1. Strength is (1+2)/2 =
    // 1.5. The bare TRUE rule makes the set Ordered.
    RuleSet mixed = LoadRules("( a, 1 ) -> ( d, y ) 1 4\n( TRUE ) -> ( d, n ) 2\n");
    EXPECT_EQ(RuleInfoText(mixed), "Rule Type:\tOrdered\r\nAvg. Specificity:\t1.000000\r\nAvg. Strength:\t1.500000\r\n");

    RuleSet thirds = LoadRules("( a, 1 ) -> ( d, y ) 1 1\n( a, 1 ) -> ( d, y ) 0 1\n( a, 1 ) ^ ( b, 1 ) -> ( d, y ) 0 1\n");
    EXPECT_EQ(RuleInfoText(thirds), "Rule Type:\tUnordered\r\nAvg. Specificity:\t1.333333\r\nAvg. Strength:\t0.333333\r\n");

    // An empty set reports Ordered and zero averages, each written with six decimals.
    RuleSet none;
    EXPECT_EQ(RuleInfoText(none), "Rule Type:\tOrdered\r\nAvg. Specificity:\t0.000000\r\nAvg. Strength:\t0.000000\r\n");
}

TEST(SimplifyCommands, DroppingConditions)
{
    dTable t = LoadTable(kTable);
    struct Case {
        const char* name;
        std::string rules;
        std::string text;  // empty: refused
        std::string message;
    };
    const std::vector<Case> cases = {
        {"drops, counting rules left out and conditions that became TRUE",
         "( a, 1 ) ^ ( c, 1 ) -> ( d, y ) 3 4\n( zz, 1 ) ^ ( a, 1 ) -> ( d, n ) 1 1\n"
         "( a, 1 ) ^ ( b, 1 ) -> ( d, y ) 1 1\n( e, k ) ^ ( f, k ) -> ( d, n ) 2 2\n",
         "( c, 1 ) -> ( d, y ) 3 4 \r\n( a, 1 ) ^ ( b, 1 ) -> ( d, y ) 1 1 \r\n( TRUE ) -> ( d, n ) 2 2 \r\n",
         "4 complex(es) removed."},
        {"only a rule that does not fit",
         "( a, 1 ) ^ ( b, 1 ) -> ( d, y ) 1 1\n( zz, 1 ) -> ( d, n ) 5 5\n",
         "( a, 1 ) ^ ( b, 1 ) -> ( d, y ) 1 1 \r\n", "1 complex(es) removed."},
        {"a condition the table does not know", "( a, 9 ) ^ ( b, 1 ) -> ( d, y ) 1 1\n",
         "( b, 1 ) -> ( d, y ) 1 1 \r\n", "1 complex(es) removed."},
        {"nothing to drop", "( a, 1 ) ^ ( b, 1 ) -> ( d, y ) 1 1\n( TRUE ) -> ( d, n ) 1 1\n", "",
         "Sorry, no complexes could be dropped."},
    };
    for (const Case& c : cases) {
        RuleSet rules = LoadRules(c.rules);
        RecordingSink sink;
        SimplifyResult r = ApplyDroppingConditions(t, rules, sink);
        EXPECT_EQ(r.produced, !c.text.empty()) << c.name;
        EXPECT_EQ(r.text, c.text) << c.name;
        // On success nothing is shown and the count comes back in doneMessage. On refusal the text
        // is empty and a single Warning is shown.
        if (r.produced) {
            EXPECT_TRUE(sink.shown.empty()) << c.name;
            EXPECT_EQ(r.doneMessage, c.message) << c.name;
        } else {
            EXPECT_EQ(sink.texts(), std::vector<std::string>{c.message}) << c.name;
            EXPECT_EQ(sink.shown[0].kind, MessageKind::Warning) << c.name;
        }
    }
}

TEST(SimplifyCommands, Absorption)
{
    dTable t = LoadTable(kTable);
    // Rule 0 (a=1 ^ b=1) is absorbed by rule 1 (a=1). In the unordered case the last rule, "( TRUE
    // )", is unprotected and absorbs both others.
    const std::string ordered = "( a, 1 ) ^ ( b, 1 ) -> ( d, y ) 1 1\n( a, 1 ) -> ( d, y ) 2 2\n( TRUE ) -> ( d, n ) 3 3\n";
    struct Case {
        const char* name;
        std::string rules;
        bool ordered;
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"ordered keeps the default rule", ordered, true,
         "( a, 1 ) -> ( d, y ) 2 2 \r\n( TRUE ) -> ( d, n ) 3 3 \r\n", "1 rule(s) removed."},
        {"unordered lets the last rule absorb", ordered, false, "( TRUE ) -> ( d, n ) 3 3 \r\n",
         "2 rule(s) removed."},
        {"nothing to absorb", "( a, 1 ) -> ( d, y ) 1 1\n( a, 2 ) -> ( d, n ) 1 1\n", false, "",
         "Sorry, no rules could be absorbed."},
        {"rules that do not fit are not written",
         "( zz, 1 ) -> ( d, y ) 1 1\n( a, 1 ) ^ ( b, 2 ) -> ( d, n ) 1 1\n( a, 1 ) -> ( d, y ) 4 4\n", false,
         "( a, 1 ) -> ( d, y ) 4 4 \r\n", "1 rule(s) removed."},
    };
    for (const Case& c : cases) {
        RuleSet rules = LoadRules(c.rules);
        RecordingSink sink;
        SimplifyResult r = ApplyAbsorption(t, rules, c.ordered, sink);
        EXPECT_EQ(r.produced, !c.text.empty()) << c.name;
        EXPECT_EQ(r.text, c.text) << c.name;
        if (r.produced) {
            EXPECT_TRUE(sink.shown.empty()) << c.name;
            EXPECT_EQ(r.doneMessage, c.message) << c.name;
        } else {
            EXPECT_EQ(sink.texts(), std::vector<std::string>{c.message}) << c.name;
        }
    }
}

TEST(SimplifyCommands, Refusals)
{
    const dTable good = LoadTable(kTable);
    const RuleSet rules = LoadRules("( a, 1 ) ^ ( c, 1 ) -> ( d, y ) 3 4\n( a, 1 ) -> ( d, y ) 1 1\n");
    dTable notLoaded;
    RuleSet notBuilt;
    RuleSet withErrors;
    // These flags are set directly without loading. The first case pairs them with an unloaded
    // table and still gets the table message, so the table is checked before the rules.
    withErrors.loadComplete = withErrors.hasErrors = 1;
    RuleSet unfit = LoadRules("( zz, 1 ) -> ( d, y ) 1 1\n");

    struct Case {
        const char* name;
        const dTable& table;
        const RuleSet& rules;
        std::string message;
        MessageKind kind;
    };
    const std::vector<Case> cases = {
        {"table not loaded", notLoaded, withErrors,
         "The decision table has not completed\nthe loading process, please try again.", MessageKind::Warning},
        {"rules not built", good, notBuilt, "The rules have not completed the\nloading process, please try again.",
         MessageKind::Warning},
        {"rules with errors", good, withErrors, "The rule set contains\nerrors and cannot be used.",
         MessageKind::Warning},
        {"no rule fits", good, unfit,
         "None of the rules in the rule set you have loaded\napply to the decision table you have loaded.",
         MessageKind::Error},
    };
    for (const Case& c : cases) {
        // Both commands must refuse with the same single message. Only "no rule fits" is an Error;
        // the others are Warnings, all captioned "Veltrane".
        for (int command = 0; command < 2; ++command) {
            RecordingSink sink;
            SimplifyResult r = command == 0 ? ApplyDroppingConditions(c.table, c.rules, sink)
                                            : ApplyAbsorption(c.table, c.rules, false, sink);
            EXPECT_FALSE(r.produced) << c.name;
            ASSERT_EQ(sink.shown.size(), 1u) << c.name;
            EXPECT_EQ(sink.shown[0].text, c.message) << c.name;
            EXPECT_EQ(sink.shown[0].kind, c.kind) << c.name;
            EXPECT_EQ(sink.shown[0].caption, "Veltrane") << c.name;
        }
    }
}
