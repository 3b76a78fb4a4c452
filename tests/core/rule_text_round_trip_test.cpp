// What the learners write, the program reads back: table -> learn -> rule
// set text -> load -> classify, for names and values made of every printable
// character that a table accepts. A table whose names or values rule text
// cannot hold is refused before learning, naming the name or value.
#include <gtest/gtest.h>

#include "veltrane/algorithms/checker.h"
#include "veltrane/algorithms/classify.h"
#include "veltrane/algorithms/learning.h"
#include "veltrane/model/ruleset.h"
#include "veltrane/model/table.h"
#include "veltrane/model/token_check.h"

using namespace veltrane;

namespace {

// A consistent table of three columns whose texts use c: in the middle of a
// name, at the start and in the middle of values.
std::string TableWith(const std::string& nameA, const std::string& v1, const std::string& v2)
{
    return "< a a d >\r\n[ " + nameA + " b class ]\r\n" + v1 + " p yes ;\r\n" + v2 + " p no ;\r\n" + v1 +
           " q yes ;\r\nz q no ;\r\n";
}

struct Outcome {
    bool refused = false;
    std::string message;
    double errorRate = -1;
};

Outcome LearnAndTest(Learner learner, const std::string& tableText)
{
    Outcome out;
    RecordingSink sink;
    dTable table;
    std::string text = tableText;
    EXPECT_TRUE(table.LoadTable(text, sink)) << tableText;
    LearningResult learned = RunLearningCommand(learner, table, TableOptions{}, sink, [] { return std::string("T"); });
    if (!learned.ok) {
        out.refused = true;
        out.message = sink.shown.empty() ? std::string() : sink.shown.back().text;
        return out;
    }
    EXPECT_TRUE(sink.shown.empty()) << sink.shown[0].text;
    RuleSet rules;
    RecordingSink loadSink;
    EXPECT_TRUE(rules.Load(learned.text, loadSink)) << learned.text;
    EXPECT_TRUE(loadSink.shown.empty()) << learned.text;
    rules.loadComplete = 1;
    // Every rule reads back to the line that was written.
    std::string lines, line;
    for (int i = 0; i < rules.ruleCount; ++i) {
        rules.RuleText(line, i, true, true);
        lines += line;
    }
    EXPECT_EQ("! Start Time: T\r\n! Stop Time: T\r\n" + lines, learned.text);
    CheckerOptions options;
    options.treatAsUnordered = rules.unordered == 1;
    AccuracyRun run = RunRuleAccuracyTest(table, "t.d", rules, "t.r", options, sink);
    EXPECT_TRUE(run.ok);
    out.errorRate = run.errorRate();
    return out;
}

TEST(RuleTextRoundTrip, EveryPrintableCharacterOfATableEitherRoundTripsOrIsRefused)
{
    for (int code = 0x21; code <= 0x7E; ++code) {
        const char c = static_cast<char>(code);
        if (!IsTableToken(std::string(1, c)))
            continue;  // "!" and "," never reach a table as part of a name or value
        const std::string s(1, c);
        const std::string tables[] = {
            TableWith("n" + s + "m", "x" + s + "y", s + "w"),
            // A name list ends at a token that begins with "]".
            TableWith(c == ']' ? "n" + s : s + "n", s + s + "1", "w" + s + "2"),
        };
        for (const std::string& text : tables) {
            for (Learner learner : {Learner::Aq, Learner::Cn2}) {
                SCOPED_TRACE("character '" + s + "', " + (learner == Learner::Aq ? "AQ" : "CN2") + "\n" + text);
                Outcome out = LearnAndTest(learner, text);
                if (c == ')' || c == '~') {
                    ASSERT_TRUE(out.refused);
                    EXPECT_NE(out.message.find("cannot be written in a rule set"), std::string::npos) << out.message;
                } else {
                    ASSERT_FALSE(out.refused) << out.message;
                    // The table is consistent and every example is covered.
                    EXPECT_EQ(out.errorRate, 0.0);
                }
            }
        }
    }
}

TEST(RuleTextRoundTrip, RefusalsNameTheNameOrValue)
{
    const std::string long255(255, 'v');
    const std::string long256(256, 'v');
    struct Case {
        const char* name;
        std::string table;
        const char* message;  // empty: learned and read back
    };
    const Case cases[] = {
        {"a value with a parenthesis", TableWith("a", "x)y", "w"),
         "The value \"x)y\" of the attribute \"a\" cannot be written in a rule set: it contains \")\".\n"
         "Change it in the table before generating rules."},
        {"a value that begins with a tilde", TableWith("a", "~x", "w"),
         "The value \"~x\" of the attribute \"a\" cannot be written in a rule set: it begins with \"~\", "
         "which a rule reads as negation.\nChange it in the table before generating rules."},
        {"a name with a parenthesis", TableWith("a)", "x", "w"),
         "The attribute name \"a)\" cannot be written in a rule set: it contains \")\".\n"
         "Rename it in the table before generating rules."},
        {"a condition attribute named TRUE", TableWith("TRUE", "x", "w"),
         "The attribute name \"TRUE\" cannot be written in a rule set: TRUE marks the condition of a default "
         "rule.\nRename it in the table before generating rules."},
        {"a value of 256 characters", TableWith("a", long256, "w"),
         "it is longer than 25"},
        // AQ may negate it, and "~" makes 256 characters.
        {"a value of 255 characters", TableWith("a", long255, "w"), "AQ: longer than 254"},
        {"a value of 254 characters", TableWith("a", long255.substr(1), "w"), ""},
        {"a decision value that begins with a tilde",
         "< a d >\r\n[ a class ]\r\nx ~yes ;\r\ny no ;\r\n", "it begins with \"~\""},
        {"a decision attribute named TRUE", "< a d >\r\n[ a TRUE ]\r\nx yes ;\r\ny no ;\r\n", ""},
    };
    for (const Case& c : cases) {
        for (Learner learner : {Learner::Aq, Learner::Cn2}) {
            SCOPED_TRACE(c.name);
            Outcome out = LearnAndTest(learner, c.table);
            std::string message = c.message;
            if (message.rfind("AQ: ", 0) == 0)
                message = learner == Learner::Aq ? message.substr(4) : "";
            if (message.empty()) {
                EXPECT_FALSE(out.refused) << out.message;
                EXPECT_EQ(out.errorRate, 0.0);
            } else {
                ASSERT_TRUE(out.refused);
                EXPECT_NE(out.message.find(message), std::string::npos) << out.message;
            }
        }
    }
}

}  // namespace
