// Coded rules: the covers test, coding a rule set against a table, and
// writing coded rules back as rule set text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "veltrane/model/coded.h"

using namespace veltrane;

namespace {

// outlook: sunny 1, rain 2, overcast 3; temp: hot 1, mild 2, ? 3;
// windy: false 1, true 2; play: no 1, yes 2.
const char* kWeather =
    "< a a a d >\n[ outlook temp windy play ]\n"
    "sunny hot false no ;\n"
    "rain mild true yes ;\n"
    "overcast ? false yes ;\n";

dTable LoadTable(const char* text)
{
    dTable t;
    RecordingSink sink;
    EXPECT_TRUE(t.LoadTable(text, sink));
    return t;
}

RuleSet LoadRules(const std::string& text)
{
    RuleSet r;
    RecordingSink sink;
    EXPECT_EQ(r.Load(text, sink), 1);
    EXPECT_TRUE(sink.shown.empty());
    return r;
}

}  // namespace

TEST(Covers, Cases)
{
    // Three columns, the last one the decision.
    struct Case {
        std::vector<int> rule, row;
        int covers;
        int conditions;
    };
    const std::vector<Case> cases = {
        {{0, 0, 1}, {1, 2, 2}, 1, 0},   // only a decision: covers everything
        {{0, 0, 1}, {0, 0, 2}, 1, 0},   // unknown values too; the decision is not compared
        {{1, 0, 1}, {1, 0, 2}, 1, 1},
        {{1, 0, 1}, {2, 1, 1}, 0, 1},
        {{1, 0, 1}, {0, 1, 1}, 0, 1},   // an unknown value meets no condition
        {{-1, 0, 1}, {2, 5, 1}, 1, 1},  // negation: known and different
        {{-1, 0, 1}, {1, 5, 1}, 0, 1},
        {{-1, 0, 1}, {0, 5, 1}, 0, 1},  // negation does not cover an unknown value
        {{-1, 2, 1}, {3, 1, 1}, 0, 2},  // every column must hold
        // Rules as rows: the generality test of absorption.
        {{-1, 0, 1}, {2, 0, 2}, 1, 1},  // ~v is more general than another value
        {{2, 0, 1}, {-1, 0, 1}, 0, 1},
        {{-1, 0, 1}, {-2, 0, 1}, 0, 1},  // ~v does not cover ~w
        {{-1, 0, 1}, {-1, 0, 2}, 1, 1},  // equal conditions cover each other
    };
    for (const auto& c : cases) {
        int conditions = -1;
        EXPECT_EQ(Covers(c.rule.data(), c.row.data(), 3, 2, &conditions), c.covers)
            << c.rule[0] << "," << c.rule[1] << " / " << c.row[0] << "," << c.row[1];
        EXPECT_EQ(conditions, c.conditions);
        EXPECT_EQ(Covers(c.rule.data(), c.row.data(), 3, 2), c.covers);
        EXPECT_EQ(ConditionCount(c.rule.data(), 3, 2), c.conditions);
    }
    // The decision column may be anywhere.
    const int rule[] = {5, 1, 0};
    const int row[] = {9, 1, 3};
    EXPECT_EQ(Covers(rule, row, 3, 0), 1);
    EXPECT_EQ(Covers(rule, row, 3, 2), 0);
}

TEST(VectorHelpers, SameVectorAndInList)
{
    const int a[] = {1, 2, 3};
    const int b[] = {1, 2, 4};
    EXPECT_EQ(SameVector(a, b, 2), 1);
    EXPECT_EQ(SameVector(a, b, 3), 0);
    EXPECT_EQ(SameVector(a, b, 0), 1);
    EXPECT_EQ(InList(3, a, 3), 1);
    EXPECT_EQ(InList(3, a, 2), 0);
    EXPECT_EQ(InList(1, a, 0), 0);
}

TEST(CodeRules, FittingRulesInOrder)
{
    dTable table = LoadTable(kWeather);
    RuleSet rules = LoadRules(
        "( outlook, sunny ) ^ ( windy, ~true ) -> ( play, no ) 5 6\n"          // fits
        "( humidity, high ) ^ ( wind, x ) -> ( play, no ) 1 1\n"               // unknown attributes: left out
        "( outlook, cloudy ) ^ ( temp, mild ) -> ( play, yes ) 2 3\n"          // unknown value: condition dropped
        "( TRUE ) -> ( play, yes ) 7 8\n"                                      // default rule
        "( outlook, rain ) -> ( play, maybe ) 1 1\n"                           // unknown decision: left out
        "( outlook, rain ) -> ( play, ~no ) 1 1\n"                             // negated decision: left out
        "( outlook, rain ) ^ ( outlook, overcast ) -> ( Class, yes ) 3 4\n"    // later condition wins; name not compared
        "( temp, ? ) -> ( play, no ) 1 2\n"                                    // the marker is found at its place
        "( outlook, ~~rain ) -> ( play, no ) 1 1\n"                            // what follows one ~ is looked up as is
        "( outlook, ~~sunny ) -> ( play, no ) 1 1\n"                           // ... and -1 there means not found
        "( TRUE, x ) ^ ( windy, false ) -> ( play, yes ) 1 1\n"                // TRUE skipped whatever its value
        "( windy, true ) ^ ( outlook, rain ) -> ( play, yes ) 0 0\n");          // written in column order
    RuleList coded;
    RecordingSink sink;
    ASSERT_EQ(CodeRules(coded, table, rules, sink), 1);
    EXPECT_TRUE(sink.shown.empty());
    ASSERT_EQ(coded.size(), 9);
    const std::vector<std::vector<int>> rows = {
        {1, 0, -2, 1}, {0, 2, 0, 2}, {0, 0, 0, 2}, {3, 0, 0, 2}, {0, 3, 0, 1},
        {2, 0, 0, 1},  {0, 0, 0, 1}, {0, 0, 1, 2}, {2, 0, 2, 2},
    };
    for (int k = 0; k < coded.size(); ++k)
        EXPECT_EQ(std::vector<int>(coded.row(k), coded.row(k) + 4), rows[static_cast<size_t>(k)]) << k;
    // Statistics and condition counts come from the rule set as loaded.
    EXPECT_EQ(coded.strengths, (std::vector<int>{5, 2, 7, 3, 1, 1, 1, 1, 0}));
    EXPECT_EQ(coded.spreads, (std::vector<int>{6, 3, 8, 4, 2, 1, 1, 1, 0}));
    EXPECT_EQ(coded.conditionCounts, (std::vector<int>{2, 2, 1, 2, 1, 1, 1, 2, 2}));

    EXPECT_EQ(WriteCodedRules("! header\r\n", coded, coded.size(), table),
              "! header\r\n"
              "( outlook, sunny ) ^ ( windy, ~true ) -> ( play, no ) 5 6 \r\n"
              "( temp, mild ) -> ( play, yes ) 2 3 \r\n"
              "( TRUE ) -> ( play, yes ) 7 8 \r\n"
              "( outlook, overcast ) -> ( play, yes ) 3 4 \r\n"
              "( temp, ? ) -> ( play, no ) 1 2 \r\n"
              "( outlook, rain ) -> ( play, no ) 1 1 \r\n"
              "( TRUE ) -> ( play, no ) 1 1 \r\n"
              "( windy, false ) -> ( play, yes ) 1 1 \r\n"
              "( outlook, rain ) ^ ( windy, true ) -> ( play, yes ) 0 0 \r\n");
    EXPECT_EQ(WriteCodedRules("", coded, 1, table), "( outlook, sunny ) ^ ( windy, ~true ) -> ( play, no ) 5 6 \r\n");
    EXPECT_EQ(WriteCodedRules("! h\r\n", coded, 0, table), "! h\r\n");
}

TEST(CodeRules, NoRuleFits)
{
    dTable table = LoadTable(kWeather);
    RuleSet rules = LoadRules("( humidity, high ) -> ( play, no ) 1 1\n( outlook, sunny ) -> ( play, maybe ) 1 1\n");
    RuleList coded;
    RecordingSink sink;
    EXPECT_EQ(CodeRules(coded, table, rules, sink), 0);
    EXPECT_EQ(coded.size(), 0);
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_EQ(sink.shown[0].kind, MessageKind::Error);
    EXPECT_EQ(sink.shown[0].text,
              "None of the rules in the rule set you have loaded\napply to the decision table you have loaded.");

    // A table that is not there: nothing, and no message.
    dTable empty;
    RecordingSink quiet;
    EXPECT_EQ(CodeRules(coded, empty, rules, quiet), 0);
    EXPECT_TRUE(quiet.shown.empty());
}

TEST(WriteCodedRules, DecisionColumnInTheMiddleAndReadBack)
{
    // x: 1 -> 1, 2 -> 2; c (decision): p 1, q 2; y: 2 -> 1, 1 -> 2.
    dTable table = LoadTable("< a d a > [ x c y ] 1 p 2 ; 2 q 1 ;");
    RuleList list(3);
    const int r1[] = {1, 2, -1};
    const int r2[] = {0, 1, 0};
    list.push_back(r1, 4, 5, 2);
    list.push_back(r2, 0, 12, 0);
    const std::string text = WriteCodedRules("", list, 2, table);
    EXPECT_EQ(text, "( x, 1 ) ^ ( y, ~2 ) -> ( c, q ) 4 5 \r\n( TRUE ) -> ( c, p ) 0 12 \r\n");

    // The written text reads back into the same coded rules.
    RuleSet rules = LoadRules(text);
    RuleList again;
    RecordingSink sink;
    ASSERT_EQ(CodeRules(again, table, rules, sink), 1);
    ASSERT_EQ(again.size(), 2);
    EXPECT_EQ(std::vector<int>(again.row(0), again.row(0) + 3), std::vector<int>(r1, r1 + 3));
    EXPECT_EQ(std::vector<int>(again.row(1), again.row(1) + 3), std::vector<int>(r2, r2 + 3));
    EXPECT_EQ(again.strengths, (std::vector<int>{4, 0}));
    EXPECT_EQ(again.spreads, (std::vector<int>{5, 12}));
    EXPECT_EQ(WriteCodedRules("", again, 2, table), text);
}

TEST(RuleList, ResetPushAndTruncate)
{
    RuleList list(2, 3);
    EXPECT_EQ(list.size(), 3);
    EXPECT_EQ(list.row(2)[1], 0);
    const int r[] = {7, 8};
    list.push_back(r, 1, 2, 3);
    EXPECT_EQ(list.size(), 4);
    EXPECT_EQ(list.row(3)[0], 7);
    EXPECT_EQ(list.conditionCounts[3], 3);
    list.truncate(1);
    EXPECT_EQ(list.size(), 1);
    EXPECT_EQ(list.strengths.size(), 1u);
    list.truncate(5);
    EXPECT_EQ(list.size(), 1);
}
