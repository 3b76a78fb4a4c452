// AQ: the single steps on hand-made states, and whole runs whose rules were
// worked out by hand, pass by pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "veltrane/algorithms/aq.h"
#include "veltrane/algorithms/consistency.h"
#include "veltrane/algorithms/learning.h"

using namespace veltrane;

namespace {

dTable Load(const std::string& text)
{
    dTable t;
    RecordingSink sink;
    EXPECT_TRUE(t.LoadTable(text, sink));
    CheckConsistency(t);
    return t;
}

TableOptions WithStar(int maxStar)
{
    TableOptions o;
    o.maxStar = maxStar;
    return o;
}

std::string Learn(const dTable& t, const TableOptions& o = {}, RecordingSink* sink = nullptr)
{
    RecordingSink local;
    LearningResult r = RunLearningCommand(Learner::Aq, t, o, sink ? *sink : local, [] { return std::string("T"); });
    EXPECT_TRUE(r.ok);
    return r.text;
}

const std::string kHeader = "! Start Time: T\r\n! Stop Time: T\r\n";

// color has three values (negation allowed), size two (never negated).
const char* kColors =
    "< a a d >\n[ color size class ]\n"
    "red small yes ;\nblue small no ;\ngreen big no ;\nred big yes ;\nblue big no ;\ngreen small yes ;\n";

ComplexList Star(int columns, const std::vector<std::vector<int>>& rows)
{
    ComplexList list(columns);
    for (const auto& r : rows)
        list.push_back(r.data());
    return list;
}

std::vector<std::vector<int>> Rows(const ComplexList& list)
{
    std::vector<std::vector<int>> rows;
    for (int i = 0; i < list.size(); ++i)
        rows.emplace_back(list.row(i), list.row(i) + list.columns());
    return rows;
}

}  // namespace

TEST(AqSteps, DifferenceVectorNegatesOnlyColumnsWithMoreThanTwoValues)
{
    // x has three values, y and z two.
    dTable t = Load("< a a a d >\n[ x y z d ]\nx1 y1 z1 p ;\nx2 y2 z1 n ;\nx3 y1 z2 n ;\n");
    struct Case {
        int e;
        bool allowNegation, permitted;
        std::vector<int> want;
    } cases[] = {
        {1, true, true, {-2, 1, 0, 0}},    // x differs: "not x2"; y only as "y1"
        {1, true, false, {1, 1, 0, 0}},    // a negative met before: equality only
        {1, false, true, {1, 1, 0, 0}},    // negation switched off
        {2, true, true, {-3, 0, 1, 0}},
        {0, true, true, {0, 0, 0, 0}},     // the seed against itself
    };
    for (const Case& c : cases) {
        TableOptions o;
        o.allowNegation = c.allowNegation;
        AqSearch search(Dataset::FromTable(t, Dataset::Facts::ofSource), o);
        std::vector<int> d(4, 7);
        search.DifferenceVector(0, c.e, c.permitted, d.data());
        EXPECT_EQ(d, c.want) << "e " << c.e << " allow " << c.allowNegation << " permitted " << c.permitted;
    }
}

TEST(AqSteps, FindCoveredNegativeScansTheFirstComplexOnlyAfterTheCursor)
{
    dTable t = Load(
        "< a a a d >\n[ x y z d ]\n"
        "x1 y1 z1 P ;\nx2 y1 z1 N ;\nx1 y2 z1 N ;\nx2 y2 z2 P ;\nx1 y2 z2 N ;\nx2 y1 z2 N ;\n");
    const std::vector<int> ySecond{0, 2, 0, 0};  // covers 2, 3, 4: negatives 2 and 4
    const std::vector<int> xSecond{2, 0, 0, 0};  // covers 1, 3, 5: negatives 1 and 5
    const std::vector<int> zSecond{0, 0, 2, 0};  // covers 3, 4, 5: negatives 4 and 5
    struct Case {
        std::vector<std::vector<int>> star;
        int cursor, found, cursorAfter;
    } cases[] = {
        {{ySecond, xSecond}, 1, 2, 2},
        {{ySecond, xSecond}, 2, 4, 4},
        // The first complex finds nothing after 4; the second starts over.
        {{ySecond, xSecond}, 4, 1, 1},
        // On the last example the first complex too starts over.
        {{ySecond, xSecond}, 5, 2, 2},
        // Negative 2 before the cursor is not seen by a lone first complex.
        {{ySecond}, 4, -1, 5},
        {{ySecond, zSecond}, 4, 4, 4},
        {{xSecond, ySecond}, 5, 1, 1},
    };
    AqSearch search(Dataset::FromTable(t, Dataset::Facts::ofSource), TableOptions{});
    search.StartConcept(1);
    for (const Case& c : cases) {
        search.SetStar(Star(4, c.star));
        int cursor = c.cursor;
        EXPECT_EQ(search.FindCoveredNegative(cursor), c.found) << "cursor " << c.cursor;
        EXPECT_EQ(cursor, c.cursorAfter) << "cursor " << c.cursor;
    }
}

TEST(AqSteps, SpecializeStarAddsPerColumnThenPerComplex)
{
    dTable t = Load("< a a a d >\n[ x y z d ]\nx1 y1 z1 p ;\nx2 y2 z2 n ;\nx3 y1 z1 n ;\n");
    AqSearch search(Dataset::FromTable(t, Dataset::Facts::ofSource), TableOptions{});
    search.StartConcept(1);
    search.SetStar(Star(4, {{-2, 0, 0, 0}, {0, 1, 0, 0}, {-3, 0, 0, 0}, {1, 0, 0, 0}}));
    const std::vector<int> d{-3, 0, 1, 0};
    StarCandidates c = search.SpecializeStar(d.data(), 0);
    const std::vector<std::vector<int>> want{
        {-2, 0, 0, 0}, {0, 1, 0, 0}, {-3, 0, 0, 0}, {1, 0, 0, 0},  // the star itself
        {1, 0, 0, 0},    // not x2 and not x3: the seed's own value
        {-3, 1, 0, 0},   // no entry: d's selector
        // {-3,...} already holds d's selector: nothing
        {-3, 0, 0, 0},   // x1 widened to "not x3"
        {-2, 0, 1, 0}, {0, 1, 1, 0}, {-3, 0, 1, 0}, {1, 0, 1, 0},
    };
    EXPECT_EQ(Rows(c.complexes), want);
    EXPECT_EQ(c.parent, (std::vector<int>{0, 1, 2, 3, 0, 1, 3, 0, 1, 2, 3}));
    EXPECT_EQ(c.column, (std::vector<int>{-1, -1, -1, -1, 0, 0, 0, 2, 2, 2, 2}));
}

TEST(AqSteps, ChooseStarTiesAndTheStopFlag)
{
    struct Case {
        std::vector<int> pos, neg;
        int maxStar;
        std::vector<int> want;
        bool stop;
    } cases[] = {
        // Clean candidates first: most positives, the last among equals.
        {{3, 5, 5, 2}, {0, 0, 0, 1}, 2, {2, 1}, true},
        {{3, 5, 5, 2}, {0, 0, 0, 1}, 4, {2, 1, 0, 3}, true},
        // Ratios 2, 2, 1, 2: the scan keeps moving to the last of equals.
        {{2, 4, 1, 6}, {1, 2, 1, 3}, 3, {3, 1, 0}, false},
        // 1/3 and 2/6 are the same double.
        {{1, 2}, {3, 6}, 15, {1, 0}, false},
        // MAXSTAR below 1 gives one place.
        {{1, 2}, {1, 1}, 0, {1}, false},
        {{1, 2}, {1, 1}, -4, {1}, false},
    };
    for (const Case& c : cases) {
        bool stop = false;
        EXPECT_EQ(ChooseStar(c.pos, c.neg, c.maxStar, stop), c.want);
        EXPECT_EQ(stop, c.stop);
    }
}

TEST(AqSteps, ChooseStarMatchesThePlaceByPlaceScan)
{
    // The star filled place by place as the procedure describes it, on
    // small counts so that ties (equal positives, equal ratios such as 1/2
    // and 2/4, clean candidates) are frequent.
    const auto byPlaces = [](const std::vector<int>& pos, const std::vector<int>& neg, int maxStar, bool& stop) {
        const int count = static_cast<int>(pos.size());
        std::vector<char> chosen(pos.size(), 0);
        std::vector<int> star;
        for (int place = 0; place < std::min(std::max(maxStar, 1), count); ++place) {
            int pick = -1;
            bool clean = false;
            for (int i = 0; i < count; ++i)
                clean = clean || (!chosen[i] && neg[i] == 0 && pos[i] >= 1);
            for (int i = 0; i < count; ++i) {
                if (chosen[i])
                    continue;
                if (clean) {
                    if (neg[i] == 0 && pos[i] >= 1 && (pick < 0 || pos[i] >= pos[pick]))
                        pick = i;
                } else if (pick < 0) {
                    pick = i;
                } else if ((neg[i] == 0 && (neg[pick] != 0 || pos[i] >= pos[pick])) ||
                           (neg[i] != 0 && neg[pick] != 0 &&
                            static_cast<double>(pos[i]) / neg[i] >= static_cast<double>(pos[pick]) / neg[pick])) {
                    pick = i;
                }
            }
            stop = stop || neg[pick] == 0;
            chosen[pick] = 1;
            star.push_back(pick);
        }
        return star;
    };
    unsigned state = 7;
    const auto next = [&state](unsigned range) {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) % range);
    };
    for (int round = 0; round < 2000; ++round) {
        const int count = 1 + next(40);
        std::vector<int> pos(static_cast<size_t>(count)), neg(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            pos[static_cast<size_t>(i)] = next(5);
            neg[static_cast<size_t>(i)] = next(3) == 0 ? 0 : next(9);
        }
        const int maxStar = next(20) - 2;
        bool stopWant = false, stopGot = false;
        const std::vector<int> want = byPlaces(pos, neg, maxStar, stopWant);
        ASSERT_EQ(ChooseStar(pos, neg, maxStar, stopGot), want) << "round " << round;
        ASSERT_EQ(stopGot, stopWant) << "round " << round;
    }
}

TEST(AqLearn, ColorsWorkedByHand)
{
    // yes, seed 0: star [not blue]; negative 2 gives candidates not blue, red,
    // not blue & small; red and not-blue-&-small both clean with 2 positives:
    // the later wins. Seed 3 then gets red. no: seeds 1 and 2 likewise.
    dTable t = Load(kColors);
    EXPECT_EQ(Learn(t), kHeader +
                            "( color, ~blue ) ^ ( size, small ) -> ( class, yes ) 2 2 \r\n"
                            "( color, red ) -> ( class, yes ) 2 2 \r\n"
                            "( color, blue ) -> ( class, no ) 2 2 \r\n"
                            "( color, ~red ) ^ ( size, big ) -> ( class, no ) 2 2 \r\n");
    TableOptions plain;
    plain.allowNegation = false;
    plain.dropDuringGeneration = false;
    const std::string text = Learn(t, plain);
    EXPECT_EQ(text.find('~'), std::string::npos) << text;
}

TEST(AqLearn, SecondMeetingOfANegativeUsesEqualityOnly)
{
    // MAXSTAR 1. For concept Q, seed 1 (c b) meets negatives 2, 5, 6; the
    // star narrows to "x = c" (the y condition dropped), the cursor wraps
    // and meets 2 again: this time d is "y = b" instead of "y not c".
    dTable t = Load(
        "< a a d >\n[ x y d ]\n"
        "b c P ;\nc b Q ;\nc c P ;\na c Q ;\nb c P ;\na a P ;\na b P ;\n");
    EXPECT_EQ(Learn(t, WithStar(1)), kHeader +
                            "( x, ~a ) ^ ( y, ~b ) -> ( d, P ) 3 3 \r\n"
                            "( x, ~c ) ^ ( y, ~c ) -> ( d, P ) 2 2 \r\n"
                            "( x, c ) ^ ( y, b ) -> ( d, Q ) 1 1 \r\n"
                            "( x, a ) ^ ( y, c ) -> ( d, Q ) 1 1 \r\n");
}

TEST(AqLearn, TheNextScanStartsAfterTheCursor)
{
    // Concept P, seed 2: after negative 3 the star starts with "z = a",
    // which covers negative 1 before the cursor; its scan covers only
    // example 4, the next complex finds negative 4, and the widened and
    // both-negated replacements lead to two clean candidates of which the
    // later, "x not b and z = a", is the rule.
    dTable t = Load(
        "< a a a d >\n[ x y z d ]\n"
        "b c b Q ;\nb b a Q ;\na a a P ;\na a c Q ;\nc a b Q ;\n");
    EXPECT_EQ(Learn(t), kHeader +
                            "( x, ~a ) -> ( d, Q ) 3 3 \r\n"
                            "( z, ~a ) -> ( d, Q ) 3 3 \r\n"
                            "( x, ~b ) ^ ( z, a ) -> ( d, P ) 1 1 \r\n");
}

TEST(AqLearn, EndlessSpecialisationStopsWithTheRulesSoFar)
{
    // MAXSTAR 1: concept Q is learned, then seed 1 of P cycles through
    // negatives 2, 6, 7, 2, 7, 2 with the star stuck on "x not b and y not a".
    dTable t = Load(
        "< a a d >\n[ x y d ]\n"
        "b c Q ;\na c P ;\na b Q ;\nc b P ;\nc b P ;\nb b Q ;\nc a Q ;\nc c Q ;\n");
    RecordingSink sink;
    EXPECT_EQ(Learn(t, WithStar(1), &sink), kHeader +
                                       "( x, ~a ) ^ ( y, ~b ) -> ( d, Q ) 3 3 \r\n"
                                       "( x, ~c ) ^ ( y, ~c ) -> ( d, Q ) 2 2 \r\n");
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_EQ(sink.shown[0].kind, MessageKind::Warning);
    EXPECT_EQ(sink.shown[0].caption, "Veltrane");
    EXPECT_EQ(sink.shown[0].text, StringText(msg::kEndlessLoop));
    // A wider star gets through.
    RecordingSink quiet;
    Learn(t, WithStar(15), &quiet);
    EXPECT_TRUE(quiet.shown.empty());
}

TEST(AqLearn, EdgeTables)
{
    struct Case {
        const char* name;
        std::string table;
        bool absorption;
        bool dropAfter;
        std::string rules;
    } cases[] = {
        // One class: each distinct example becomes a rule of all its values.
        {"one class", "< a a d >\n[ x y d ]\np q k ;\np r k ;\ns q k ;\np q k ;\n", true, false,
         "( x, p ) ^ ( y, q ) -> ( d, k ) 2 2 \r\n( x, p ) ^ ( y, r ) -> ( d, k ) 1 1 \r\n"
         "( x, s ) ^ ( y, q ) -> ( d, k ) 1 1 \r\n"},
        // Only the decision column: the empty complex, once per concept;
        // absorption keeps the first (the frame's tests show both).
        {"one column", "< d >\n[ d ]\na ;\nb ;\na ;\n", true, false, "( TRUE ) -> ( d, a ) 2 3 \r\n"},
        {"one example", "< a d >\n[ x d ]\np k ;\n", true, false, "( x, p ) -> ( d, k ) 1 1 \r\n"},
        // Dropping after generation: y alone tells each example apart.
        {"drop after", "< a a d >\n[ x y d ]\np q k ;\ns r k ;\n", true, true,
         "( y, q ) -> ( d, k ) 1 1 \r\n( y, r ) -> ( d, k ) 1 1 \r\n"},
    };
    for (const Case& c : cases) {
        dTable t = Load(c.table);
        TableOptions o;
        o.absorption = c.absorption;
        o.dropAfterGeneration = c.dropAfter;
        EXPECT_EQ(Learn(t, o), kHeader + c.rules) << c.name;
    }
}

TEST(AqLearn, MaxStarBelowOneActsAsOne)
{
    const std::string table =
        "< a a d >\n[ x y d ]\n"
        "b c P ;\nc b Q ;\nc c P ;\na c Q ;\nb c P ;\na a P ;\na b P ;\n";
    const std::string one = Learn(Load(table), WithStar(1));
    EXPECT_EQ(Learn(Load(table), WithStar(0)), one);
    EXPECT_EQ(Learn(Load(table), WithStar(-3)), one);
    EXPECT_NE(Learn(Load(table), WithStar(15)), one);
}
