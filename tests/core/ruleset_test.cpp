// Rule sets: the parser with its messages and limits, and the text of a rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "veltrane/model/ruleset.h"

using namespace veltrane;

namespace {

// Every load failure message starts with this line, and Complex and NoComplexes build on it too.
// The cases compare whole texts, so any change to its wording, including "it's", has to be made
// here as well.
const std::string kPresent = "Cannot use this rule set for classification in it's present state.\n";
const std::string kLoadError = kPresent + "There was an error loading the rule set.";
// Shown as one Warning per load, even when several rules lack numbers. Each missing strength or
// spread is stored as 0, as the "one number only" case shows with "7 0" and "0 0".
const std::string kIncomplete =
    "The rule set you are loading contains incomplete statistics.  The value\n"
    "of 0 will be assigned to the strength (# of examples covered correctly)\n"
    "and spread (# of examples covered) where missing.  It is suggested that,\n"
    "if possible, run classification on the original table that was used to\n"
    "generate the rule set before classifying any new examples.";

// The complex number comes first, then the rule number, both counted from 1. For "( a, x ) -> ( c,
// y ) 1 2 3", the stray "3" begins rule 2 and fails as its first complex, which gives Complex(1,
// 2).
std::string Complex(int complex, int rule)
{
    return kPresent + "There was an error loading complex " + std::to_string(complex) + " of rule " +
           std::to_string(rule) + ".";
}

// Used when a decision arrives with no condition before it. For example, "-> ( class, yes ) 1 2"
// yields NoComplexes(1).
std::string NoComplexes(int rule)
{
    return kPresent + "There were no complexes found for rule: " + std::to_string(rule) + ".";
}

// A message as "E:", "W:", "I:" or "P:" (no icon) plus its text.
std::vector<std::string> Shown(const RecordingSink& sink)
{
    // Tags each message with its kind so that one vector comparison checks order, kind and text
    // together. Any kind other than Error, Warning or Plain is written as "I:". Each message's
    // caption must also be "Veltrane".
    std::vector<std::string> out;
    for (const auto& e : sink.shown) {
        const char* k = e.kind == MessageKind::Error     ? "E:"
                        : e.kind == MessageKind::Warning ? "W:"
                        : e.kind == MessageKind::Plain   ? "P:"
                                                         : "I:";
        out.push_back(k + e.text);
        EXPECT_EQ(e.caption, "Veltrane");
    }
    return out;
}

std::string AllRules(const RuleSet& r)
{
    // Joins the text of every rule, numbers and "\r\n" included. A load of canonical text can
    // therefore be compared with its input character for character, as NoLimitOnRules does.
    std::string out, line;
    for (int i = 0; i < r.ruleCount; ++i) {
        r.RuleText(line, i, true, true);
        out += line;
    }
    return out;
}

}  // namespace

// Every case returns 0 and leaves a fresh RuleSet with ruleCount 0 and loadComplete 0, so a failed
// load keeps no partial rules.
TEST(RuleSetLoad, Failures)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> messages;
    };
    // A text under 19 characters gives only the load error. A text with no decision at all first
    // gives the Plain "No RuleSets found in file". "numbers on the next line" fails because
    // numbers stop at a line end: rule 1 is incomplete, then "4 5" is read as rule 2 and fails.
    const std::vector<Case> cases = {
        {"shorter than 19 characters", "(a,b)->(c,d)1 2", {"E:" + kLoadError}},
        {"only comments", "! just a comment line\r\n! another\r\n", {"P:No RuleSets found in file", "E:" + kLoadError}},
        {"conditions without a decision", "( a, x ) ^ ( b, y )\r\n", {"P:No RuleSets found in file", "E:" + kLoadError}},
        {"decision at the start", "-> ( class, yes ) 1 2 \r\n", {"E:" + NoComplexes(1)}},
        {"a third number", "( a, x ) -> ( c, y ) 1 2 3\r\n( a, z ) -> ( c, n ) 1 1\r\n", {"E:" + Complex(1, 2)}},
        {"numbers on the next line", "( a, x ) -> ( c, y )\r\n4 5\r\n( a, z ) -> ( c, n ) 1 1\r\n",
         {"W:" + kIncomplete, "E:" + Complex(1, 2)}},
        {"missing numbers, then a decision without conditions", "( a, x ) -> ( c, y )\r\n-> ( c, n ) 1 1",
         {"W:" + kIncomplete, "E:" + NoComplexes(2)}},
        {"minus sign before a number", "( a, x ) -> ( c, y ) -1 2\r\n", {"W:" + kIncomplete, "E:" + Complex(1, 2)}},
        {"lower-case true needs a value", "( true ) -> ( c, y ) 1 1", {"E:" + Complex(1, 1)}},
        {"TRUE then a character other than , or )", "( TRUE x ) -> ( c, y ) 1 1", {"E:" + Complex(1, 1)}},
        {"name ended by ) is not TRUE", "( a, x ) ^ ( b) -> ( c, y ) 1 1", {"E:" + Complex(2, 1)}},
        {"decision with an empty value", "( a, x ) -> ( c, ) 1 1", {"E:" + Complex(2, 1)}},
        {"decision with an empty name", "( a, x ) -> ( , y ) 1 1", {"E:" + Complex(2, 1)}},
        {"^ not followed by (", "( a, x ) ^ b -> ( c, y ) 1 1", {"E:" + Complex(2, 1)}},
        {"- not followed at once by >", "( a, x ) - > ( c, y ) 1 1", {"E:" + Complex(2, 1)}},
        {"pair cut off by the end", "( a, x ) -> ( c, y ) 1 1 ( a, x", {"E:" + Complex(1, 2)}},
        {"value not closed by )", "( a, x y ) -> ( c, y ) 1 1", {"E:" + Complex(1, 1)}},
        {"a byte above 127 is not white space", "( a, x ) -> ( c, y ) 1 1 \xA0", {"E:" + Complex(1, 2)}},
        {"second rule broken", "( a, x ) -> ( c, y ) 1 1\r\n( a, x ) ^ ( b y ) -> ( c, n ) 1 1",
         {"E:" + Complex(2, 2)}},
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        RuleSet r;
        EXPECT_EQ(r.Load(c.text, sink), 0) << c.name;
        EXPECT_EQ(Shown(sink), c.messages) << c.name;
        EXPECT_EQ(r.ruleCount, 0) << c.name;
        EXPECT_EQ(r.loadComplete, 0) << c.name;
    }
}

// Each case loads with result 1 and loadComplete 1. In these cases unordered is 0 exactly when
// some rule has a bare "( TRUE )" condition; "( TRUE , v )" is an ordinary pair and still gives 1.
TEST(RuleSetLoad, AcceptedTexts)
{
    struct Case {
        const char* name;
        std::string text;
        std::string rules;  // every rule's RuleText with numbers and line end
        int unordered;
        std::vector<std::string> messages;
    };
    // Output is normalised to "( name, value )" joined by " ^ ", then the two numbers, a blank and
    // "\r\n". A 19-character text is long enough to parse. 99999999999 is clamped to 2147483647.
    // An empty condition value is written as "( a )".
    const std::vector<Case> cases = {
        {"canonical form", "( a1, x ) ^ ( a2, ~y ) -> ( class, yes ) 12 15 \r\n( TRUE ) -> ( class, no ) 30 41 \r\n",
         "( a1, x ) ^ ( a2, ~y ) -> ( class, yes ) 12 15 \r\n( TRUE ) -> ( class, no ) 30 41 \r\n", 0, {}},
        {"19 characters are scanned", "(a,b)->(c,d)1 2    ", "( a, b ) -> ( c, d ) 1 2 \r\n", 1, {}},
        {"tight spacing and comments", "! header\r\n!\r\n(a,x)^(b,y)->(c,z)1 2\n! mid\n(TRUE)->(c,w)3 4",
         "( a, x ) ^ ( b, y ) -> ( c, z ) 1 2 \r\n( TRUE ) -> ( c, w ) 3 4 \r\n", 0, {}},
        {"one number only", "( a, x ) -> ( c, y ) 7\r\n( a, z ) -> ( c, n )\r\n",
         "( a, x ) -> ( c, y ) 7 0 \r\n( a, z ) -> ( c, n ) 0 0 \r\n", 1, {"W:" + kIncomplete}},
        {"value holding a comma and a parenthesis", "( a, x,(y ) -> ( c, y ) 1 1",
         "( a, x,(y ) -> ( c, y ) 1 1 \r\n", 1, {}},
        {"conditions without ^, and a leading ^", "^ ( a, x ) ( b, y ) -> ( c, z ) 1 2",
         "( a, x ) ^ ( b, y ) -> ( c, z ) 1 2 \r\n", 1, {}},
        {"comment after the numbers", "( a, x ) -> ( c, y ) 1 2 ! note\r\n( a, z ) -> ( c, n ) 3 4\r\n",
         "( a, x ) -> ( c, y ) 1 2 \r\n( a, z ) -> ( c, n ) 3 4 \r\n", 1, {}},
        {"conditions after the last decision are ignored", "( a, x ) -> ( c, y ) 1 2\r\n( b, z )\r\n",
         "( a, x ) -> ( c, y ) 1 2 \r\n", 1, {}},
        {"TRUE with a value is an ordinary condition", "( TRUE , v ) -> ( c, y ) 1 1",
         "( TRUE, v ) -> ( c, y ) 1 1 \r\n", 1, {}},
        {"TRUE with blanks before )", "( TRUE   ) -> ( c, y ) 1 1", "( TRUE ) -> ( c, y ) 1 1 \r\n", 0, {}},
        {"an empty condition value", "( a, ) -> ( c, y ) 1 1", "( a ) -> ( c, y ) 1 1 \r\n", 1, {}},
        {"a long run of digits is clamped", "( a, x ) -> ( c, y ) 99999999999 5",
         "( a, x ) -> ( c, y ) 2147483647 5 \r\n", 1, {}},
        {"the character after a number goes with it", "( a, x ) -> ( c, y ) 1,2;",
         "( a, x ) -> ( c, y ) 1 2 \r\n", 1, {}},
        {"bytes above 127 belong to names and values", "( \xC3\xA9t\xC3\xA9, x\xA0 ) -> ( c, y ) 1 1",
         "( \xC3\xA9t\xC3\xA9, x\xA0 ) -> ( c, y ) 1 1 \r\n", 1, {}},
        {"vertical tab and form feed are white space", "(\va,\vx) -> ( c, y )\f1 1",
         "( a, x ) -> ( c, y ) 1 1 \r\n", 1, {}},
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        RuleSet r;
        EXPECT_EQ(r.Load(c.text, sink), 1) << c.name;
        EXPECT_EQ(AllRules(r), c.rules) << c.name;
        EXPECT_EQ(r.unordered, c.unordered) << c.name;
        EXPECT_EQ(Shown(sink), c.messages) << c.name;
        EXPECT_EQ(r.loadComplete, 1) << c.name;
    }
}

// The parsed fields: a "( TRUE )" pair counts in conditionCounts (3 for rule 0). A negation stays
// in the value text as "~y".
TEST(RuleSetLoad, ModelFields)
{
    RecordingSink sink;
    RuleSet r;
    ASSERT_EQ(r.Load("! rules\r\n( a, x ) ^ ( b, ~y ) ^ ( TRUE ) -> ( c, yes ) 4 9 \r\n( TRUE ) -> ( c, no ) 2 3 \r\n",
                     sink),
              1);
    ASSERT_EQ(r.ruleCount, 2);
    EXPECT_EQ(r.conditionCounts, (std::vector<int>{3, 1}));
    EXPECT_EQ(r.strengths, (std::vector<int>{4, 2}));
    EXPECT_EQ(r.spreads, (std::vector<int>{9, 3}));
    EXPECT_EQ(r.conditions[0][1].attribute, "b");
    EXPECT_EQ(r.conditions[0][1].value, "~y");
    EXPECT_TRUE(r.conditions[0][2].isTruePair());
    EXPECT_EQ(r.decisions[1].attribute, "c");
    EXPECT_EQ(r.decisions[1].value, "no");
    EXPECT_EQ(r.unordered, 0);
    EXPECT_EQ(r.hasErrors, 0);

    // The rule text without numbers and line end, as the report uses it.
    EXPECT_EQ(r.RuleText(0, false, false), "( a, x ) ^ ( b, ~y ) ^ ( TRUE ) -> ( c, yes ) ");
    // The string-returning overload takes the same two flags: include numbers, include line end.
    EXPECT_EQ(r.RuleText(1, true, false), "( TRUE ) -> ( c, no ) 2 3 ");
    EXPECT_EQ(r.RuleText(1, false, true), "( TRUE ) -> ( c, no ) \r\n");

    // A too short text leaves everything as it was, `unordered` included.
    r.unordered = 1;
    EXPECT_EQ(r.Load("( a,b)->(c,d) 1 1", sink), 0);
    EXPECT_EQ(r.ruleCount, 2);
    EXPECT_EQ(r.loadComplete, 1);
    EXPECT_EQ(r.unordered, 1);

    // A later load recomputes the order: no "( TRUE )", unordered.
    r.unordered = 0;
    // A successful load recomputes unordered from its own rules rather than keeping the 0 set just
    // before.
    ASSERT_EQ(r.Load("( a, x ) -> ( c, y ) 1 1", sink), 1);
    EXPECT_EQ(r.unordered, 1);
    EXPECT_EQ(r.ruleCount, 1);

    // Clear empties the rules and resets loadComplete but leaves unordered at the value it had.
    r.Clear();
    EXPECT_EQ(r.ruleCount, 0);
    EXPECT_EQ(r.loadComplete, 0);
    EXPECT_EQ(r.unordered, 1);
}

// 255 characters is the largest name or value taken silently. Longer tokens are cut to 255 with
// one Warning each, in text order: the name first, then the values.
TEST(RuleSetLoad, LongNamesAndValues)
{
    const std::string name255(255, 'n'), value255(255, 'v');
    const std::string kName = "Attribute names cannot exceed 255 characters.\nValue has been truncated.";
    const std::string kValue = "Attribute values cannot exceed 255 characters.\nValue has been truncated.";
    {
        RecordingSink sink;
        RuleSet r;
        ASSERT_EQ(r.Load("( " + name255 + ", " + value255 + " ) -> ( c, y ) 1 1", sink), 1);
        EXPECT_TRUE(sink.shown.empty());
        EXPECT_EQ(r.conditions[0][0].attribute, name255);
        EXPECT_EQ(r.conditions[0][0].value, value255);
    }
    {
        // One character more: cut to 255 with one warning per token, and the
        // rest of the token is skipped so that the rule still loads.
        RecordingSink sink;
        RuleSet r;
        ASSERT_EQ(r.Load("( " + name255 + "XYZ, " + value255 + "W ) -> ( c, " + value255 + "Q ) 1 1", sink), 1);
        EXPECT_EQ(Shown(sink), (std::vector<std::string>{"W:" + kName, "W:" + kValue, "W:" + kValue}));
        EXPECT_EQ(r.conditions[0][0].attribute, name255);
        EXPECT_EQ(r.conditions[0][0].value, value255);
        EXPECT_EQ(r.decisions[0].value, value255);
        EXPECT_EQ(r.strengths[0], 1);
    }
}

// Rule i carries strength i, so strengths[1000] shows that the 1001st rule was stored in its
// place.
TEST(RuleSetLoad, NoLimitOnRules)
{
    std::string text;
    for (int i = 0; i < 1001; ++i)
        text += "( a, v" + std::to_string(i) + " ) -> ( c, y ) " + std::to_string(i) + " 1 \r\n";
    RecordingSink sink;
    RuleSet r;
    ASSERT_EQ(r.Load(text, sink), 1);
    EXPECT_TRUE(sink.shown.empty());
    EXPECT_EQ(r.ruleCount, 1001);
    EXPECT_EQ(r.strengths[1000], 1000);
    EXPECT_EQ(AllRules(r), text);
}

// ReadPair returns the kind and moves pos just past what it consumed. For example, 11 for "  ( a ,
// b ) rest" is just after ")". Blanks, a leading "^" and comment lines are skipped.
TEST(RuleSetParts, ReadPairAndReadNumber)
{
    struct PairCase {
        std::string text;
        RuleSet::Pair kind;
        std::string name, value;
        size_t pos;
    };
    const std::vector<PairCase> pairs = {
        {"  ( a , b ) rest", RuleSet::Pair::Condition, "a", "b", 11},
        {"^\n( a,b)", RuleSet::Pair::Condition, "a", "b", 8},
        {"->(c,d)", RuleSet::Pair::Decision, "c", "d", 7},
        {"( TRUE)", RuleSet::Pair::Condition, "TRUE", "", 7},
        {"! c\n! d\n   ", RuleSet::Pair::End, "", "", 11},
        {"! only a comment", RuleSet::Pair::End, "", "", 16},
        {"", RuleSet::Pair::End, "", "", 0},
        {"x", RuleSet::Pair::Error, "", "", 1},
        {"( a, b", RuleSet::Pair::Error, "a", "b", 6},
        {"( ", RuleSet::Pair::Error, "", "", 2},
    };
    for (const auto& c : pairs) {
        // "old" shows the outputs are overwritten on every result. End clears them; Error keeps
        // what was read, as "( a, b" leaves "a" and "b" with pos at its end.
        std::string name = "old", value = "old";
        size_t pos = 0;
        NullSink sink;
        EXPECT_EQ(RuleSet::ReadPair(c.text, name, value, pos, sink), c.kind) << c.text;
        EXPECT_EQ(name, c.name) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(pos, c.pos) << c.text;
    }

    // ReadNumber returns 1 and consumes one character after the digits unless the text ends there.
    // It returns 0 and leaves out unchanged when a line end or a non-digit such as "-" comes
    // first, with pos stopping just before it.
    struct NumberCase {
        std::string text;
        int ok;
        int value;
        size_t pos;
    };
    const std::vector<NumberCase> numbers = {
        {"  12x", 1, 12, 5},     // the character after the digits is consumed
        {"\t7", 1, 7, 2},        // at the end nothing more is consumed
        {" \r\n5", 0, -1, 1},    // stops before a line end
        {"  -3", 0, -1, 2},
        {"0042 ", 1, 42, 5},
    };
    for (const auto& c : numbers) {
        int out = -1;
        size_t pos = 0;
        EXPECT_EQ(RuleSet::ReadNumber(c.text, out, pos), c.ok) << c.text;
        EXPECT_EQ(out, c.value) << c.text;
        EXPECT_EQ(pos, c.pos) << c.text;
    }
}
