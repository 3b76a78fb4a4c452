/*
 * Checks splitting a table into training and testing parts. Each split is a rotation of the
 * examples cut at the training size, and successive testing windows step back through the table.
 * Training sizes round and clamp the percentage, and one split made alone matches the same split
 * from the full set. Titles take the first character of the file name, and each refusal clears the
 * output and shows one error.
 */
#include <gtest/gtest.h>

#include "veltrane/algorithms/prepare.h"

using namespace veltrane;

namespace {

// Ids e1 to en get codes 1 to n in row order; every third example has class y and the rest have
// class x.
dTable Numbered(int n)
{
    std::string text = "< a d >\r\n[ id class ]\r\n";
    for (int i = 1; i <= n; ++i)
        text += "e" + std::to_string(i) + (i % 3 ? " x ;\r\n" : " y ;\r\n");
    RecordingSink sink;
    dTable t;
    EXPECT_TRUE(t.LoadTable(text, sink));
    return t;
}

// The 0-based source indices of a part's examples (row k holds "e<index+1>",
// whose code is index + 1 in a numbered table).
std::vector<int> Indices(const dTable& t)
{
    std::vector<int> out;
    for (int k = 0; k < t.exampleCount; ++k)
        out.push_back(t.code(k, 0) - 1);
    return out;
}

}  // namespace

TEST(Split, TwentyFiveExamplesTenSplitsNinetyPercent)
{
    dTable t = Numbered(25);
    RecordingSink sink;
    std::vector<SplitPart> parts;
    ASSERT_TRUE(SplitTable(t, "golf.d", 10, 90, sink, parts));
    EXPECT_TRUE(sink.shown.empty());
    ASSERT_EQ(parts.size(), 10u);
    // The training size is 23, since 90 percent of 25 is 22.5 and rounds up. Split 0 starts at
    // example 0 and each later split r starts at 25 - 2r. A split's two testing examples are
    // therefore the two just before its start, as in split 1: start 23, testing 21 and 22.
    const int starts[] = {0, 23, 21, 19, 17, 15, 13, 11, 9, 7};
    for (int r = 0; r < 10; ++r) {
        SCOPED_TRACE(r);
        const SplitPart& p = parts[static_cast<size_t>(r)];
        EXPECT_EQ(p.training.exampleCount, 23);
        EXPECT_EQ(p.testing.exampleCount, 2);
        std::vector<int> walk = Indices(p.training);
        std::vector<int> rest = Indices(p.testing);
        // Training followed by testing must read the whole table from the split's start, round to
        // the example just before it.
        walk.insert(walk.end(), rest.begin(), rest.end());
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(walk[static_cast<size_t>(i)], (starts[r] + i) % 25);
        EXPECT_EQ(p.trainingTitle, "g" + std::to_string(r));
        EXPECT_EQ(p.testingTitle, "g" + std::to_string(r) + "a");
    }
    EXPECT_EQ(parts[1].testing.TableText(), "< a d > \r\n[ id class ]\r\ne22 x ;\r\ne23 x ;\r\n");
}

TEST(Split, TenfoldTestingPartsWalkBackThroughTheTable)
{
    dTable t = Numbered(20);
    RecordingSink sink;
    std::vector<SplitPart> parts;
    ASSERT_TRUE(SplitTable(t, "t", 10, 90, sink, parts));
    for (int r = 0; r < 10; ++r) {
        // With 20 examples and 18 in training, split 0 tests indices 18 and 19, and each next
        // window moves back by two until split 9 tests 0 and 1, so every example is tested once.
        const int first = (18 - 2 * r + 20) % 20;
        EXPECT_EQ(Indices(parts[static_cast<size_t>(r)].testing), (std::vector<int>{first, first + 1})) << r;
    }
}

TEST(Split, TrainingSizes)
{
    struct Case {
        int examples, percent, expected;
    };
    // These cases show rounding half up (9.5 gives 10, 9.4 gives 9, 3.5 gives 4) and percentages
    // clamped to 0..100 (150 gives all 10, -20 gives 0).
    const Case cases[] = {{25, 90, 23}, {10, 99, 10}, {10, 90, 9},  {10, 94, 9}, {10, 95, 10}, {10, 100, 10},
                          {10, 0, 0},   {10, 150, 10}, {10, -20, 0}, {7, 50, 4},  {1, 1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(TrainingSize(c.examples, c.percent), c.expected) << c.examples << " at " << c.percent;
}

TEST(Split, EmptyPartsAndClampedPercentages)
{
    dTable t = Numbered(10);
    RecordingSink sink;
    std::vector<SplitPart> parts;
    // 99 percent of 10 rounds to 10, leaving an empty testing part whose text is only the two
    // header lines.
    ASSERT_TRUE(SplitTable(t, "t", 2, 99, sink, parts));
    EXPECT_EQ(parts[1].training.exampleCount, 10);
    EXPECT_EQ(parts[1].testing.exampleCount, 0);
    EXPECT_EQ(parts[1].testing.TableText(), "< a d > \r\n[ id class ]\r\n");
    ASSERT_TRUE(SplitTable(t, "t", 3, 250, sink, parts));
    EXPECT_EQ(parts[2].training.exampleCount, 10);
    // A negative percentage clamps to zero, so all ten examples go to testing, here in source
    // order.
    ASSERT_TRUE(SplitTable(t, "t", 3, -5, sink, parts));
    EXPECT_EQ(parts[2].training.exampleCount, 0);
    EXPECT_EQ(Indices(parts[2].testing), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_TRUE(sink.shown.empty());
}

TEST(Split, MakeSplitMatchesSplitTable)
{
    dTable t = Numbered(13);
    RecordingSink sink;
    std::vector<SplitPart> parts;
    ASSERT_TRUE(SplitTable(t, "golf.d", 7, 70, sink, parts));
    for (int r = 0; r < 7; ++r) {
        SplitPart one;
        // TrainingSize(13, 70) is 9, the same size SplitTable derives from 70 percent of 13.
        MakeSplit(t, "golf.d", r, TrainingSize(13, 70), one);
        EXPECT_EQ(one.training.TableText(), parts[static_cast<size_t>(r)].training.TableText());
        EXPECT_EQ(one.testing.TableText(), parts[static_cast<size_t>(r)].testing.TableText());
        EXPECT_EQ(one.testingTitle, parts[static_cast<size_t>(r)].testingTitle);
    }
}

TEST(Split, Titles)
{
    EXPECT_EQ(SubTableTitle("golf.d", 0, false), "g0");
    EXPECT_EQ(SubTableTitle("golf.d", 12, true), "g12a");
    // A first character of several UTF-8 bytes is kept whole, while a lead byte with no
    // continuation byte is kept on its own; an empty name leaves just the number and suffix.
    EXPECT_EQ(SubTableTitle("\xC3\xA9t\xC3\xA9.d", 3, false), "\xC3\xA9" "3");         // é
    EXPECT_EQ(SubTableTitle("\xE2\x82\xAC.d", 1, true), "\xE2\x82\xAC" "1a");          // €
    EXPECT_EQ(SubTableTitle("\xF0\x9F\x8C\xB2x", 0, false), "\xF0\x9F\x8C\xB2" "0");   // a tree
    EXPECT_EQ(SubTableTitle("\xC3", 0, false), "\xC3" "0");                            // cut short
    EXPECT_EQ(SubTableTitle("\xC3x", 0, false), "\xC3" "0");                           // no continuation
    EXPECT_EQ(SubTableTitle("", 4, true), "4a");
}

TEST(Split, Refusals)
{
    struct Case {
        int examples, subTables;
        bool empty;  // what a failed load leaves
        const char* text;
    };
    const Case cases[] = {
        {2, 3, false,
         "There are not enough examples in this table to split into the\n number of sub-tables you have specified "
         "in Options | Defaults."},
        {5, 0, false, "Please specify a valid number for the number of sub-tables\n to create when splitting."},
        {5, -2, false, "Please specify a valid number for the number of sub-tables\n to create when splitting."},
        {5, 3, true, "This table contains errors.  Cannot Split."},
    };
    for (const Case& c : cases) {
        dTable t = c.empty ? dTable() : Numbered(c.examples);
        RecordingSink sink;
        // Starting with one element shows that a refusal clears the vector.
        std::vector<SplitPart> parts(1);
        EXPECT_FALSE(SplitTable(t, "t", c.subTables, 90, sink, parts));
        EXPECT_TRUE(parts.empty());
        ASSERT_EQ(sink.shown.size(), 1u);
        EXPECT_EQ(sink.shown[0].kind, MessageKind::Error);
        EXPECT_EQ(sink.shown[0].text, c.text);
    }
}
