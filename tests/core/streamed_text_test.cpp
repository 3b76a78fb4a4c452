// Texts written in pieces equal the texts made whole, a consuming load builds
// the model a plain load builds, and binarization skips reading its text back
// only where that text is sure to load.
#include <gtest/gtest.h>

#include "veltrane/algorithms/classify.h"
#include "veltrane/algorithms/consistency.h"
#include "veltrane/algorithms/prepare.h"
#include "veltrane/algorithms/report.h"

using namespace veltrane;

namespace {

struct Case {
    const char* name;
    const char* text;
    int unknownChar;
};

// Small tables with the features that change written text: unknown values,
// conflicts, a value glued across a comment (so holding "!"), an unknown
// marker that is a comma.
const Case kCases[] = {
    {"plain", "< a a d >\r\n[ x y c ]\r\nr s p ;\r\nt s q ;\r\nr u p ;\r\nr s q ;\r\n", '?'},
    {"unknowns", "< a a d >\r\n[ x y c ]\r\n? s p ;\r\nt ? q ;\r\nr u p ;\r\nr s r ;\r\n", '?'},
    {"glued value", "< a a d >\r\n[ x y c ]\r\nab!c\r\n!d s p ;\r\nt s q ;\r\nr u r ;\r\n", '?'},
    {"comma marker", "< a a d >\r\n[ x y c ]\r\nr s p ;\r\nt s q ;\r\nr u r ;\r\n", ','},
};

dTable Load(const Case& c)
{
    NullSink sink;
    dTable t;
    t.unknownChar = c.unknownChar;
    t.LoadTable(c.text, sink);
    return t;
}

// The text a writer hands over in pieces of `piece` bytes, joined.
template <class Write>
std::string Streamed(Write write, size_t piece)
{
    std::string joined, buffer;
    TextOut out(buffer, [&](std::string_view p) { joined += p; }, piece);
    write(out);
    out.Finish();
    return joined;
}

}  // namespace

TEST(StreamedText, PiecesJoinToTheWholeText)
{
    for (const Case& c : kCases) {
        dTable t = Load(c);
        ASSERT_FALSE(t.empty()) << c.name;
        const ConsistencyResult check = CheckConsistency(t);
        for (size_t piece : {size_t{1}, size_t{7}, size_t{1} << 20}) {
            EXPECT_EQ(Streamed([&](TextOut& o) { t.TableText(o); }, piece), t.TableText()) << c.name;
            EXPECT_EQ(Streamed([&](TextOut& o) { WriteConflictFreeText(o, t, check.conflicts); }, piece),
                      ConflictFreeText(t, check.conflicts))
                << c.name;
            if (t.notBinary) {
                EXPECT_EQ(Streamed([&](TextOut& o) { WriteBinarizedText(o, t); }, piece), BinarizedText(t)) << c.name;
            }
        }
    }
}

TEST(StreamedText, ReportInPiecesEqualsTheWholeReport)
{
    dTable t = Load(kCases[1]);
    NullSink sink;
    RuleSet rules;
    rules.Load("( x, r ) -> ( c, p ) 2 3 \r\n( y, ~s ) -> ( c, q ) 1 1 \r\n( y, s ) -> ( c, q ) 1 2 \r\n", sink);
    for (bool unordered : {false, true}) {
        CheckerOptions options = InitialCheckerOptions(rules, VoteFormula::SpecificityStrengthPerSpread);
        options.treatAsUnordered = unordered;
        options.reportAttributes = options.reportConcepts = options.reportExamples = true;
        const AccuracyRun whole = RunRuleAccuracyTest(t, "t.d", rules, "r.r", options, sink);
        ASSERT_TRUE(whole.ok);
        const std::string pieces = Streamed(
            [&](TextOut& o) { EXPECT_TRUE(RunRuleAccuracyTest(t, "t.d", rules, "r.r", options, sink, o).ok); }, 5);
        EXPECT_EQ(pieces, whole.report) << unordered;
    }
}

TEST(StreamedText, ConsumingLoadBuildsTheSameModel)
{
    for (const Case& c : kCases) {
        const dTable plain = Load(c);
        NullSink sink;
        dTable consumed;
        consumed.unknownChar = c.unknownChar;
        std::string text = c.text;
        EXPECT_EQ(consumed.LoadTableConsuming(text, sink), !plain.empty()) << c.name;
        EXPECT_TRUE(text.empty());
        EXPECT_EQ(consumed.TableText(), plain.TableText()) << c.name;
        EXPECT_EQ(consumed.hasUnknowns, plain.hasUnknowns) << c.name;
    }
}

// Where the check says the binarized text loads, it does; a value glued
// across a comment ("ab!d") and a comma as the unknown marker are left to
// the real load.
TEST(StreamedText, BinarizedTextLoadsOnlyWhereItDoes)
{
    for (const Case& c : kCases) {
        dTable t = Load(c);
        if (!t.notBinary)
            continue;
        RecordingSink sink;
        dTable back;
        back.unknownChar = t.unknownChar;
        const bool loads = back.LoadTable(BinarizedText(t), sink);
        if (BinarizedTextLoads(t)) {
            EXPECT_TRUE(loads) << c.name;
        }
    }
    EXPECT_FALSE(BinarizedTextLoads(Load(kCases[2])));  // "ab!d" is no plain token
    EXPECT_FALSE(BinarizedTextLoads(Load(kCases[3])));  // nor is the comma marker
    EXPECT_TRUE(BinarizedTextLoads(Load(kCases[0])));
}
