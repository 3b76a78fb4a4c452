// The learning frame: refusals and their order, the timed comment lines, and
// absorption as each learner asks for it.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "veltrane/algorithms/consistency.h"
#include "veltrane/algorithms/learning.h"

using namespace veltrane;

namespace {

dTable Load(const std::string& text)
{
    dTable t;
    RecordingSink sink;
    if (!t.LoadTable(text, sink))
        return t;
    CheckConsistency(t);
    return t;
}

}  // namespace

TEST(LearningFrame, RefusalsInOrderWithTheirIcons)
{
    const std::string unknowns = "< a d >\n[ x d ]\n? a ;\np b ;\n";
    const std::string conflicts = "< a d >\n[ x d ]\np a ;\np b ;\n";
    struct Case {
        const char* name;
        dTable table;
        Learner learner;
        MessageKind kind;
        int id;
    } cases[] = {
        {"unknowns, aq", Load(unknowns), Learner::Aq, MessageKind::Error, msg::kHasUnknowns},
        {"unknowns, cn2", Load(unknowns), Learner::Cn2, MessageKind::Error, msg::kHasUnknowns},
        {"load error", Load("< a d >\n[ x d ]\np ;\n"), Learner::Cn2, MessageKind::Error, msg::kTableErrorsLearn},
        {"never loaded", dTable(), Learner::Aq, MessageKind::Error, msg::kTableErrorsLearn},
        {"conflicts, aq", Load(conflicts), Learner::Aq, MessageKind::Warning, msg::kInconsistent},
    };
    // Unknowns are reported before conflicts.
    cases[0].table.inconsistent = true;
    // Each refusal must show exactly one message with the "Veltrane" caption and return no text,
    // and the clock must stay uncalled, so every check happens before the start time is read.
    for (Case& c : cases) {
        RecordingSink sink;
        int clockCalls = 0;
        // The clock lambda counts its calls; a refused run must leave the counter at zero.
        LearningResult r = RunLearningCommand(c.learner, c.table, TableOptions{}, sink, [&] {
            ++clockCalls;
            return std::string("T");
        });
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_TRUE(r.text.empty()) << c.name;
        EXPECT_EQ(clockCalls, 0) << c.name;
        ASSERT_EQ(sink.shown.size(), 1u) << c.name;
        EXPECT_EQ(sink.shown[0].kind, c.kind) << c.name;
        EXPECT_EQ(sink.shown[0].caption, "Veltrane") << c.name;
        EXPECT_EQ(sink.shown[0].text, StringText(c.id)) << c.name;
    }
    // CN2 takes the conflicting table.
    RecordingSink sink;
    // The same conflicting table that AQ refuses with a warning passes for CN2 without any
    // message.
    EXPECT_TRUE(RunLearningCommand(Learner::Cn2, Load(conflicts), TableOptions{}, sink).ok);
    EXPECT_TRUE(sink.shown.empty());
}

TEST(LearningFrame, StartAndStopLinesComeFromTheClock)
{
    dTable t = Load("< a d >\n[ x d ]\np a ;\nq b ;\n");
    int calls = 0;
    RecordingSink sink;
    LearningResult r = RunLearningCommand(Learner::Aq, t, TableOptions{}, sink,
                                          [&] { return std::string(++calls == 1 ? "09:05:07" : "09:05:08"); });
    // Every line, header included, ends in CRLF, and the two header lines come before the rules.
    EXPECT_EQ(r.text,
              "! Start Time: 09:05:07\r\n! Stop Time: 09:05:08\r\n"
              "( x, p ) -> ( d, a ) 1 1 \r\n( x, q ) -> ( d, b ) 1 1 \r\n");
    // The local time of day, two digits each.
    LearningResult local = RunLearningCommand(Learner::Cn2, t, TableOptions{}, sink);
    // With no clock passed, the local time is used, so the pattern checks only the shape of each
    // line.
    EXPECT_TRUE(std::regex_search(local.text, std::regex("^! Start Time: [0-2][0-9]:[0-5][0-9]:[0-6][0-9]\r\n"
                                                         "! Stop Time: [0-2][0-9]:[0-5][0-9]:[0-6][0-9]\r\n")))
        << local.text;
}

TEST(LearningFrame, AbsorptionIsUnorderedForAqAndSparesTheDefaultRuleOfCn2)
{
    // AQ: the empty complex of the first concept absorbs the second one's.
    dTable one = Load("< d >\n[ d ]\na ;\nb ;\na ;\n");
    RecordingSink sink;
    // A fixed clock makes the header constant, so whole texts can be compared.
    auto clock = [] { return std::string("T"); };
    TableOptions on, off;
    // Only the off options change; the default options have absorption on.
    off.absorption = false;
    // In "2 3", 2 of the 3 examples are a. With absorption the empty complex for b is dropped;
    // without it both rules stay.
    EXPECT_EQ(RunLearningCommand(Learner::Aq, one, on, sink, clock).text,
              "! Start Time: T\r\n! Stop Time: T\r\n( TRUE ) -> ( d, a ) 2 3 \r\n");
    EXPECT_EQ(RunLearningCommand(Learner::Aq, one, off, sink, clock).text,
              "! Start Time: T\r\n! Stop Time: T\r\n( TRUE ) -> ( d, a ) 2 3 \r\n( TRUE ) -> ( d, b ) 1 3 \r\n");
    // CN2 learns "x = a and y = b" first and "y = b" later: absorption
    // removes the earlier, special rule, while the default rule, which
    // would cover all of them, absorbs nothing.
    dTable t = Load("< a a d >\n[ x y d ]\na a P ;\nb b P ;\na b Q ;\nb c P ;\nb c P ;\nb a P ;\n");
    // The run without absorption is the baseline that the absorbed run is cut from.
    const std::string all = RunLearningCommand(Learner::Cn2, t, off, sink, clock).text;
    const std::string first = "( x, a ) ^ ( y, b ) -> ( d, Q ) 1 1 \r\n";
    const std::string header = "! Start Time: T\r\n! Stop Time: T\r\n";
    // This asserts that the special rule comes first, so the offset used below lands right after
    // it.
    ASSERT_EQ(all.substr(0, header.size() + first.size()), header + first);
    // The absorbed text must equal the baseline minus only its first rule, so the default rule and
    // every later rule survive.
    EXPECT_EQ(RunLearningCommand(Learner::Cn2, t, on, sink, clock).text, header + all.substr(header.size() + first.size()));
    // No run here shows any message.
    EXPECT_TRUE(sink.shown.empty());
}
