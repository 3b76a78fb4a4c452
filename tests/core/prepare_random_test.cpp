/*
 * Checks the seeded random generator and the example orders built from it. It covers the fixed
 * draws after seeding with one, the fixed permutations for small counts and the two-draw index
 * beyond 32768 examples. It also checks that randomizing a table moves whole examples the same way
 * on every run and leaves the source as it was.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "veltrane/algorithms/prepare.h"
#include "veltrane/algorithms/random.h"

using namespace veltrane;

namespace {

// Codes of the examples' first column in row order.
std::vector<int> FirstColumn(const dTable& t)
{
    std::vector<int> out;
    for (int k = 0; k < t.exampleCount; ++k)
        out.push_back(t.code(k, 0));
    return out;
}

// Names run e1 to en in row order, so each id's code equals its number and FirstColumn reads back
// the original position plus one.
std::string NumberedTable(int n)
{
    std::string text = "< a d >\r\n[ id class ]\r\n";
    for (int i = 1; i <= n; ++i)
        text += "e" + std::to_string(i) + (i % 2 ? " odd ;\r\n" : " even ;\r\n");
    return text;
}

}  // namespace

TEST(RandomGenerator, FirstDrawsAfterSeedingWithOne)
{
    RandomGenerator g(1);
    std::vector<int> draws;
    for (int i = 0; i < 7; ++i)
        draws.push_back(g.Next());
    EXPECT_EQ(draws, (std::vector<int>{41, 18467, 6334, 26500, 19169, 15724, 11478}));
    // Seeding again restarts the sequence from its first draw.
    g.Seed(1);
    EXPECT_EQ(g.Next(), 41);
}

TEST(RandomOrder, WorkedExamples)
{
    // 0-based versions of 2, 3, 5, 1, 4 and 2, 8, 5, 1, 10, 9, 3, 6, 7, 4.
    EXPECT_EQ(RandomOrder(5), (std::vector<int>{1, 2, 4, 0, 3}));
    EXPECT_EQ(RandomOrder(10), (std::vector<int>{1, 7, 4, 0, 9, 8, 2, 5, 6, 3}));
    EXPECT_EQ(RandomOrder(1), (std::vector<int>{0}));
    EXPECT_TRUE(RandomOrder(0).empty());
}

TEST(RandomOrder, BeyondOneDrawTwoDrawsMakeAnIndex)
{
    // Up to 32768 examples one draw is one index; beyond, (41 << 15 | 18467) mod N.
    EXPECT_EQ(RandomOrder(32768)[0], 41);
    // With 40000 examples, 41 << 15 is 1343488, or-ed with 18467 it gives 1361955, and mod 40000
    // that leaves 1955.
    EXPECT_EQ(RandomOrder(40000)[0], ((41 << 15) | 18467) % 40000);
    // Sizes on both sides of 32768 must still give a permutation: once sorted, each order is 0 to
    // n - 1 with nothing missing or repeated.
    for (int n : {2, 32767, 32768, 32769, 200000}) {
        std::vector<int> order = RandomOrder(n);
        std::sort(order.begin(), order.end());
        std::vector<int> all(static_cast<size_t>(n));
        std::iota(all.begin(), all.end(), 0);
        EXPECT_EQ(order, all) << "n = " << n;
    }
}

TEST(RandomizeTable, MovesWholeExamplesTheSameWayEveryRun)
{
    RecordingSink sink;
    dTable source;
    ASSERT_TRUE(source.LoadTable(NumberedTable(10), sink));
    dTable first, second;
    ASSERT_TRUE(RandomizeTable(source, sink, first));
    ASSERT_TRUE(RandomizeTable(source, sink, second));
    EXPECT_TRUE(sink.shown.empty());
    // This is RandomOrder(10) plus one, since the ids carry their original row numbers.
    EXPECT_EQ(FirstColumn(first), (std::vector<int>{2, 8, 5, 1, 10, 9, 3, 6, 7, 4}));
    EXPECT_EQ(first.TableText(), second.TableText());
    EXPECT_EQ(first.TableText(),
              "< a d > \r\n[ id class ]\r\n"
              "e2 even ;\r\ne8 even ;\r\ne5 odd ;\r\ne1 odd ;\r\ne10 even ;\r\n"
              "e9 odd ;\r\ne3 odd ;\r\ne6 even ;\r\ne7 odd ;\r\ne4 even ;\r\n");
    EXPECT_EQ(FirstColumn(source), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(RandomizeTable, RefusesAnEmptyTable)
{
    RecordingSink sink;
    dTable t;  // what a failed load leaves
    dTable result;
    EXPECT_FALSE(RandomizeTable(t, sink, result));
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_EQ(sink.shown[0].kind, MessageKind::Error);
    EXPECT_EQ(sink.shown[0].caption, "Veltrane");
    EXPECT_EQ(sink.shown[0].text, "This table contains errors.  Cannot Randomize.");
}
