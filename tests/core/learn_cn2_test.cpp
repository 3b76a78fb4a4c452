// CN2: the formulas, the tie rules, the candidate cap, and whole runs whose
// rules were worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "veltrane/algorithms/cn2.h"
#include "veltrane/algorithms/learning.h"
#include "reference/learn_reference.h"

using namespace veltrane;

namespace {

dTable Load(const std::string& text)
{
    dTable t;
    RecordingSink sink;
    EXPECT_TRUE(t.LoadTable(text, sink));
    return t;
}

TableOptions Star(int maxStar)
{
    TableOptions o;
    o.maxStar = maxStar;
    return o;
}

std::string Learn(const dTable& t, const TableOptions& o = {})
{
    RecordingSink sink;
    LearningResult r = RunLearningCommand(Learner::Cn2, t, o, sink, [] { return std::string("T"); });
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(sink.shown.empty());
    return r.text;
}

const std::string kHeader = "! Start Time: T\r\n! Stop Time: T\r\n";

const char* kColors =
    "< a a d >\n[ color size class ]\n"
    "red small yes ;\nblue small no ;\ngreen big no ;\nred big yes ;\nblue big no ;\ngreen small yes ;\n";

}  // namespace

TEST(Cn2Figures, EntropyAndSignificanceFollowTheFixedFormulas)
{
    // Two decisions counted 2 and 1: the terms in code order, each
    // (p * log10 p) * 3.32193, summed left to right. (volatile keeps the
    // compiler from folding log10 with its own, differently rounded one.)
    volatile double two = 2, one = 1, three = 3;
    const double p1 = two / three, p2 = one / three;
    const double entropy = -((p1 * std::log10(p1)) * 3.32193 + (p2 * std::log10(p2)) * 3.32193);
    EXPECT_EQ(EntropyOfCounts({{1, 2}, {2, 1}}, 3), entropy);
    EXPECT_EQ(EntropyOfCounts({}, 0), 0.0);
    EXPECT_EQ(EntropyOfCounts({{2, 4}}, 4), 0.0);
    // Against a table of 10 examples, 5 / 3 / 2 per decision.
    const std::vector<int> classCounts{0, 5, 3, 2};
    const double significance = 2 * (p1 * std::log10(p1 / (5 / 10.0)) + p2 * std::log10(p2 / (2 / 10.0)));
    EXPECT_EQ(SignificanceOfCounts({{1, 2}, {3, 1}}, 3, classCounts, 10), significance);
    EXPECT_EQ(SignificanceOfCounts({}, 0, classCounts, 10), 0.0);
    // An even split of two equally frequent decisions is worth nothing.
    EXPECT_EQ(SignificanceOfCounts({{1, 1}, {2, 1}}, 2, {0, 4, 4}, 8), 0.0);
}

TEST(Cn2Figures, FiguresOfAComplexAgainstActiveAndAllExamples)
{
    dTable t = Load(kColors);
    const std::vector<int> small{0, 1, 0};  // examples 0 yes, 1 no, 5 yes
    std::vector<char> active{1, 1, 1, 1, 1, 1};
    const Dataset data = Dataset::FromTable(t);
    const std::vector<int> counts = ClassCounts(data);
    EXPECT_EQ(counts, (std::vector<int>{0, 3, 3}));
    EXPECT_EQ(Entropy(data, small.data(), active), EntropyOfCounts({{1, 2}, {2, 1}}, 3));
    active[1] = 0;  // only yes examples are left: entropy 0, significance unchanged
    EXPECT_EQ(Entropy(data, small.data(), active), 0.0);
    EXPECT_EQ(Significance(data, small.data(), counts), SignificanceOfCounts({{1, 2}, {2, 1}}, 3, counts, 6));
}

TEST(Cn2Figures, MajorityTiesGoToTheDecisionThatReachedTheCountFirst)
{
    dTable t = Load("< a d >\n[ x d ]\nv a ;\nv b ;\nv b ;\nv a ;\nv c ;\nv c ;\nv c ;\n");
    const CoverageIndex index(t);
    auto select = [&](std::vector<int> examples) {
        ExampleSet s(t.exampleCount);
        for (int k : examples)
            s.set(k);
        return MajorityDecision(index, s);
    };
    EXPECT_EQ(select({0, 1, 2, 3}), 2);     // b reaches 2 at example 2, a only at 3
    EXPECT_EQ(select({0, 1, 3}), 1);
    EXPECT_EQ(select({0, 1}), 1);           // 1 each: a first
    EXPECT_EQ(select({1, 0}), 1);           // table order, not selection order
    EXPECT_EQ(select({0, 1, 2, 3, 4, 5, 6}), 3);
    EXPECT_EQ(select({}), 0);
}

TEST(Cn2Figures, ChooseBeamTakesTheLastCandidateThatIsNoWorse)
{
    struct Case {
        std::vector<double> e, s;
        int maxStar;
        std::vector<int> want;
    } cases[] = {
        // All equal: each place gets the last one left.
        {{0, 0, 0}, {1, 1, 1}, 15, {2, 1, 0}},
        // Lower entropy but lower significance does not replace.
        {{0.5, 0.2, 0.5}, {0.3, 0.1, 0.3}, 2, {2, 0}},
        {{1, 0, 0.9}, {0, 0.6, 0.04}, 3, {1, 2, 0}},
        // A later candidate that is worse in one figure never replaces.
        {{0.2, 0.1, 0.3}, {0.5, 0.4, 0.6}, 1, {0}},
        {{0.2, 0.1}, {0.5, 0.6}, 0, {1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseBeam(c.e, c.s, c.maxStar), c.want);
}

TEST(Cn2Search, CandidateCapIsCountedIn64BitsAndCutsTheList)
{
    // One example, eleven condition columns: 3 x 12 x 1 = 36 candidates at
    // most, while eleven single-selector complexes give 55 distinct pairs.
    std::string text = "<";
    for (int a = 0; a < 11; ++a)
        text += " a";
    text += " d >\n[";
    for (int a = 0; a < 11; ++a)
        text += " c" + std::to_string(a);
    text += " d ]\n";
    for (int a = 0; a < 11; ++a)
        text += "v ";
    text += "k ;\n";
    dTable t = Load(text);
    Cn2Search search(Dataset::FromTable(t), TableOptions{});
    EXPECT_EQ(search.candidateCap(), 36);
    search.StartSearch();
    ComplexList singles(12);
    for (int a = 0; a < 11; ++a) {
        std::vector<int> c(12, 0);
        c[static_cast<size_t>(a)] = 1;
        singles.push_back(c.data());
    }
    search.SetBeam(singles);
    std::vector<BeamCandidate> capped = search.SpecializeBeam();
    EXPECT_EQ(capped.size(), 36u);
    search.setCandidateCap(1000);
    std::vector<BeamCandidate> all = search.SpecializeBeam();
    ASSERT_EQ(all.size(), 55u);
    // The cap keeps the first candidates in order; duplicates are skipped.
    for (size_t i = 0; i < capped.size(); ++i) {
        EXPECT_EQ(capped[i].parent, all[i].parent);
        EXPECT_EQ(capped[i].column, all[i].column);
    }
    EXPECT_EQ(all[10].parent, 1);   // c0 gets ten partners, c1 nine more: c2 .. c10
    EXPECT_EQ(all[10].column, 2);

    // 27,000 examples: 3 x 1 x 27000^2 does not fit an int.
    std::string big = "< d >\n[ d ]\n";
    for (int k = 0; k < 27000; ++k)
        big += "k ;\n";
    dTable bigTable = Load(big);
    EXPECT_EQ(Cn2Search(Dataset::FromTable(bigTable, Dataset::Facts::ofSource), TableOptions{}).candidateCap(), std::int64_t(2187000000));
}

TEST(Cn2Learn, ColorsWorkedByHand)
{
    // Search 1: blue and red are pure (entropy 0, significance 2 log10 2);
    // the scan ends on blue. Its specialisations are pure too but below the
    // threshold, so "color = blue" stays. Search 2 picks red the same way.
    // Search 3 (examples 2 and 5 left): small and big both cover one active
    // example; small comes last. Search 4: big. The default rule is "no",
    // which reaches 3 examples first (at example 4).
    dTable t = Load(kColors);
    EXPECT_EQ(Learn(t), kHeader +
                            "( color, blue ) -> ( class, no ) 2 2 \r\n"
                            "( color, red ) -> ( class, yes ) 2 2 \r\n"
                            "( size, small ) -> ( class, yes ) 2 3 \r\n"
                            "( size, big ) -> ( class, no ) 2 3 \r\n"
                            "( TRUE ) -> ( class, no ) 3 6 \r\n");
    // With the threshold at 0.6 the pure pairs pass in search 3 and 4, but
    // in search 1 a pure pair only equals "blue" and does not replace it.
    TableOptions low;
    low.significanceThreshold = 0.6;
    EXPECT_EQ(Learn(t, low), kHeader +
                                 "( color, blue ) -> ( class, no ) 2 2 \r\n"
                                 "( color, red ) -> ( class, yes ) 2 2 \r\n"
                                 "( color, green ) ^ ( size, big ) -> ( class, no ) 1 1 \r\n"
                                 "( color, green ) ^ ( size, small ) -> ( class, yes ) 1 1 \r\n"
                                 "( TRUE ) -> ( class, no ) 3 6 \r\n");
    // A significance exactly at the threshold passes.
    TableOptions exact;
    volatile double ratio = 2;  // p / q of a pure complex, computed at run time as the learner does
    exact.significanceThreshold = 2 * (1.0 * std::log10(ratio));
    EXPECT_EQ(Learn(t, exact), Learn(t, low));
    exact.significanceThreshold = std::nextafter(exact.significanceThreshold, 1.0);
    EXPECT_EQ(Learn(t, exact), Learn(t, TableOptions{}));
}

TEST(Cn2Learn, ThresholdsAtTheSignificanceOfEachPairOfSelectors)
{
    // The threshold is set in turn to the significance of every complex of
    // two selectors taken from an example of the golf table, so that the
    // search meets complexes exactly at it (which pass) and others just
    // below it (which do not); the learner must agree with the reference
    // every time, and the boundary must decide some runs.
    std::ifstream in(VELTRANE_SOURCE_DIR "/examples/golf.d", std::ios::binary);
    const dTable t = Load(std::string(std::istreambuf_iterator<char>(in), {}));
    ASSERT_EQ(t.exampleCount, 14);
    const Dataset data = Dataset::FromTable(t);
    const std::vector<int> classCounts = ClassCounts(data);
    auto rulesText = [&](const TableOptions& o) {
        NullSink sink;
        const RuleList rules = LearnCn2(data, o, sink);
        return WriteCodedRules(std::string(), rules, rules.size(), t);
    };
    int decided = 0;
    for (int k = 0; k < t.exampleCount; ++k) {
        for (int a = 0; a < t.attributeCount; ++a) {
            for (int b = a + 1; b < t.attributeCount; ++b) {
                if (a == t.decisionIndex || b == t.decisionIndex)
                    continue;
                std::vector<int> complex(static_cast<size_t>(t.attributeCount), 0);
                complex[static_cast<size_t>(a)] = t.code(k, a);
                complex[static_cast<size_t>(b)] = t.code(k, b);
                TableOptions at;
                at.significanceThreshold = Significance(data, complex.data(), classCounts);
                TableOptions above = at;
                above.significanceThreshold = std::nextafter(at.significanceThreshold, 10.0);
                const reference::Rules want = reference::LearnCn2(t, at);
                const std::string got = rulesText(at);
                ASSERT_EQ(got, WriteCodedRules(std::string(), reference::ToRuleList(want, t.attributeCount),
                                               static_cast<int>(want.rows.size()), t))
                    << "threshold " << at.significanceThreshold << " from example " << k << ", columns " << a << " "
                    << b;
                decided += got != rulesText(above);
            }
        }
    }
    EXPECT_GT(decided, 0);
}

TEST(Cn2Learn, OneDecisionGivesSingleSelectorRules)
{
    // Every significance is 0: each search keeps the pick of its first pass,
    // the last candidate (entropy and significance all equal).
    dTable t = Load("< a a d >\n[ x y d ]\np q k ;\np r k ;\ns q k ;\n");
    EXPECT_EQ(Learn(t), kHeader +
                            "( y, r ) -> ( d, k ) 1 1 \r\n"
                            "( y, q ) -> ( d, k ) 2 2 \r\n"
                            "( TRUE ) -> ( d, k ) 3 3 \r\n");
}

TEST(Cn2Learn, EdgeTables)
{
    struct Case {
        const char* name;
        std::string table;
        int maxStar;
        std::string rules;
    } cases[] = {
        {"one column", "< d >\n[ d ]\na ;\nb ;\na ;\n", 15, "( TRUE ) -> ( d, a ) 2 3 \r\n"},
        // One example: one rule, then the rule count reaches the example count.
        {"one example", "< a d >\n[ x d ]\np k ;\n", 15, "( x, p ) -> ( d, k ) 1 1 \r\n( TRUE ) -> ( d, k ) 1 1 \r\n"},
        // Conflicting examples are fine for CN2.
        {"conflicts", "< a d >\n[ x d ]\np a ;\np b ;\nq b ;\n", 15,
         "( x, q ) -> ( d, b ) 1 1 \r\n( x, p ) -> ( d, a ) 1 2 \r\n( TRUE ) -> ( d, b ) 2 3 \r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Learn(Load(c.table), Star(c.maxStar)), kHeader + c.rules) << c.name;
}

TEST(Cn2Learn, MaxStarBelowOneActsAsOne)
{
    const std::string one = Learn(Load(kColors), Star(1));
    EXPECT_EQ(Learn(Load(kColors), Star(0)), one);
    EXPECT_EQ(Learn(Load(kColors), Star(-7)), one);
}

TEST(Cn2Figures, ChooseBeamMatchesAFreshScanForEveryPlace)
{
    // The beam choice resumes each scan where the last one left off; it must
    // pick what scanning all candidates again for every place picks.
    std::mt19937 rng(5);
    for (int trial = 0; trial < 500; ++trial) {
        const int n = 1 + static_cast<int>(rng() % 40);
        std::vector<double> e(static_cast<size_t>(n)), s(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            // Few distinct values, so that ties are common.
            e[static_cast<size_t>(i)] = static_cast<double>(rng() % 4) / 2;
            s[static_cast<size_t>(i)] = static_cast<double>(rng() % 4) / 3;
        }
        const int maxStar = static_cast<int>(rng() % 50);
        std::vector<char> chosen(static_cast<size_t>(n), 0);
        std::vector<int> want;
        for (int place = 0; place < std::min(std::max(maxStar, 1), n); ++place) {
            int cur = -1;
            for (int i = 0; i < n; ++i)
                if (!chosen[static_cast<size_t>(i)] &&
                    (cur < 0 || (e[static_cast<size_t>(i)] <= e[static_cast<size_t>(cur)] &&
                                 s[static_cast<size_t>(i)] >= s[static_cast<size_t>(cur)])))
                    cur = i;
            chosen[static_cast<size_t>(cur)] = 1;
            want.push_back(cur);
        }
        ASSERT_EQ(ChooseBeam(e, s, maxStar), want) << "trial " << trial;
    }
}
