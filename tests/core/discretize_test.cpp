// Discretization: cut points of the three methods, their texts, and cutting
// tables with cuts found elsewhere.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "veltrane/algorithms/arff.h"
#include "veltrane/algorithms/discretize.h"
#include "veltrane/model/table.h"

using namespace veltrane;

namespace {

// Any load failure is recorded as a test failure that also prints the text, but the table is still
// returned, so later checks run on whatever the load left behind. The sink's messages are thrown
// away.
dTable Load(const std::string& text)
{
    RecordingSink sink;
    dTable t;
    EXPECT_TRUE(t.LoadTable(text, sink)) << text;
    return t;
}

// The file is read in binary so its line endings reach the ARFF import unchanged. The import, with
// default options, produces table text, which then goes through Load. A failed import fails the
// test, but the text it produced is still loaded.
dTable LoadArff(const char* name)
{
    std::ifstream in(std::string(VELTRANE_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    RecordingSink sink;
    std::string text;
    EXPECT_TRUE(ImportArff(ss.str(), name, ArffOptions(), sink, text));
    return Load(text);
}

// A table of one numeric column x and a class column from pairs.
dTable XClass(const std::vector<std::pair<std::string, std::string>>& rows)
{
    // The first line types the two columns and the second names them. Each pair then adds one row
    // ending in " ;", so {"1", "a"} becomes "1 a ;".
    std::string text = "< a d >\n[ x class ]\n";
    for (const auto& [x, c] : rows)
        text += x + " " + c + " ;\n";
    return Load(text);
}

// Only the method and the bin count are set; every other option keeps its default. When FindCuts
// yields no column, the result is the single string "no column", so an expected empty list of cuts
// can be told apart from no column at all.
std::vector<std::string> Cuts(const dTable& t, DiscretizeMethod method, int bins = 10)
{
    DiscretizeOptions options;
    options.method = method;
    options.bins = bins;
    RecordingSink sink;
    CutSet cuts;
    EXPECT_TRUE(FindCuts(t, options, sink, cuts));
    return cuts.columns.empty() ? std::vector<std::string>{"no column"} : cuts.columns[0].cuts;
}

using Strings = std::vector<std::string>;

}  // namespace

TEST(CutText, ShortestTextBetweenNeighbours)
{
    struct Case {
        double target, below, above;
        bool lowInclusive;
        const char* expected;
    };
    const Case cases[] = {
        {5.15, 5.1, 5.2, false, "5.15"},   // 5 and 5.2 do not lie strictly between
        {2.45, 1.9, 3.0, false, "2"},      // one digit is enough far from both
        {64.5, 64, 65, false, "64.5"},     // "64" would put 64 above the cut
        {-0.25, -0.5, 0, false, "-0.2"},   // no "-0": it is not below 0
        {0.5, 0, 1, false, "0.5"},
        {1500, 1000, 2000, false, "1500"},
        {69.25, 69, 70, true, "69"},       // equal width: the lower value may sit on the cut
        {0.000125, 0.0001, 0.00015, false, "0.00013"},
        {1.0, 1.0, std::nextafter(1.0, 2.0), false, "1"},  // neighbours too close for decimals
        {1.5e20, 1e20, 2e20, false, "1.5e+20"},
    };
    // Each case gives the cut's value, its nearest values below and above, and whether the lower
    // value may sit on the cut. The expected text is the shortest number that keeps the cut
    // strictly between them.
    for (const Case& c : cases)
        EXPECT_EQ(CutText(c.target, c.below, c.above, c.lowInclusive), c.expected) << c.target;
    // An empty end stands for an infinite bound. Intervals are open below and closed above, which
    // is why a value equal to a cut falls into the lower interval in the tests further down.
    EXPECT_EQ(IntervalText("", "5.15"), "(-inf-5.15]");
    EXPECT_EQ(IntervalText("5.15", "6.35"), "(5.15-6.35]");
    EXPECT_EQ(IntervalText("6.35", ""), "(6.35-inf]");
    EXPECT_EQ(IntervalText("", ""), "(-inf-inf]");
}

TEST(Discretize, MdlCutsOfIrisAndWeather)
{
    // Iris: the cuts at the class boundaries that the entropy method finds
    // (the midpoints 5.55, 6.15; 2.95, 3.35; 2.45, 4.75; 0.8, 1.75 between
    // neighbouring values; 2.45 lies between 1.9 and 3.0, where "2" is the
    // shortest text). Weather: fourteen examples cannot pay for any cut of
    // temperature or humidity.
    struct Case {
        const char* file;
        const char* column;
        Strings cuts;
    };
    const Case cases[] = {
        {"iris.arff", "sepallength", {"5.55", "6.15"}},
        {"iris.arff", "sepalwidth", {"2.95", "3.35"}},
        {"iris.arff", "petallength", {"2", "4.75"}},
        {"iris.arff", "petalwidth", {"0.8", "1.75"}},
        {"weather.arff", "temperature", {}},
        {"weather.arff", "humidity", {}},
    };
    for (const Case& c : cases) {
        dTable t = LoadArff(c.file);
        DiscretizeOptions options;
        // With a single column named, FindCuts must return exactly one column of cuts. The method
        // is left at its default, the one written "(mdl)" in the text of the third test.
        options.columns = {c.column};
        RecordingSink sink;
        CutSet cuts;
        ASSERT_TRUE(FindCuts(t, options, sink, cuts)) << c.column;
        ASSERT_EQ(cuts.columns.size(), 1u);
        EXPECT_EQ(cuts.columns[0].cuts, c.cuts) << c.file << " " << c.column;
    }
}

TEST(Discretize, MdlWorkedByHand)
{
    // Four examples 1 2 | 3 4, classes a a | b b: the cut gains 1 bit; the
    // MDL price is (log2 3 + log2 7 - 2) / 4 = 0.598 bits, so it is taken.
    // Two examples of two classes: gain 1 > (0 + log2 7 - 2) / 2 = 0.404.
    // Alternating classes: the best cut gains less than its price.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> rows;
        Strings cuts;
    };
    // In the last case, the row with x unknown and the row "3 ?" are left out. That leaves 1 a, 2
    // a, 3 b, 4 b, the same as "two pure halves", so the cut is 2.5. With one repeated number
    // there is no gap between distinct values where a cut could go.
    const Case cases[] = {
        {"two pure halves", {{"1", "a"}, {"2", "a"}, {"3", "b"}, {"4", "b"}}, {"2.5"}},
        {"two examples", {{"1", "a"}, {"2", "b"}}, {"1.5"}},
        {"alternating classes", {{"1", "a"}, {"2", "b"}, {"3", "a"}, {"4", "b"}, {"5", "a"}, {"6", "b"}}, {}},
        {"one class", {{"1", "a"}, {"2", "a"}, {"3", "a"}}, {}},
        {"one repeated number", {{"7", "a"}, {"7", "b"}, {"7", "a"}, {"7", "b"}}, {}},
        {"three pure blocks",
         {{"1", "a"}, {"2", "a"}, {"3", "a"}, {"4", "b"}, {"5", "b"}, {"6", "b"}, {"7", "c"}, {"8", "c"}, {"9", "c"}},
         {"3.5", "6.5"}},
        {"unknown values and classes are left out",
         {{"?", "b"}, {"1", "a"}, {"2", "a"}, {"3", "?"}, {"3", "b"}, {"4", "b"}},
         {"2.5"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Cuts(XClass(c.rows), DiscretizeMethod::Mdl), c.cuts) << c.name;
}

TEST(Discretize, EqualWidthAndEqualFrequency)
{
    struct Case {
        const char* name;
        Strings xs;
        DiscretizeMethod method;
        int bins;
        Strings cuts;
    };
    using M = DiscretizeMethod;
    // Equal width over 0..10 in four bins gives 2.5, 5 and 7.5. All three lie between the
    // neighbours 0 and 10, so only the first is kept, and its shortest text is "2". Equal
    // frequency, 1 5 5 5 5 5 5 9 in four bins: the boundaries after the 2nd and 4th values both
    // land on 3 (the nearest change, with the lower change winning the tie at the 4th), and the
    // 6th gives 7. The duplicate 3s merge.
    const Case cases[] = {
        {"width: four bins of 0..8", {"0", "1", "2", "3", "4", "5", "6", "7", "8"}, M::EqualWidth, 4, {"2", "4", "6"}},
        {"width: cuts between the same neighbours: the first stays", {"0", "10"}, M::EqualWidth, 4, {"2"}},
        {"width: one repeated number", {"3", "3", "3"}, M::EqualWidth, 5, {}},
        {"frequency: even split", {"1", "2", "3", "4", "5", "6"}, M::EqualFrequency, 3, {"2.5", "4.5"}},
        {"frequency: a tie moves the cut to the nearest change", {"1", "1", "1", "1", "2", "3"}, M::EqualFrequency, 2,
         {"1.5"}},
        {"frequency: equally near changes, the lower wins", {"1", "2", "2", "2", "2", "3"}, M::EqualFrequency, 2,
         {"1.5"}},
        {"frequency: ties never split, duplicate cuts merge", {"1", "5", "5", "5", "5", "5", "5", "9"},
         M::EqualFrequency, 4, {"3", "7"}},
        {"frequency: more bins than values", {"1", "2"}, M::EqualFrequency, 10, {"1.5"}},
        {"frequency: one repeated number", {"4", "4"}, M::EqualFrequency, 3, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, std::string>> rows;
        for (const auto& x : c.xs)
            rows.emplace_back(x, "k");
        EXPECT_EQ(Cuts(XClass(rows), c.method, c.bins), c.cuts) << c.name;
    }
}

TEST(Discretize, CutsGoIntoTheTextAndCutAnotherTable)
{
    // x and y are numeric, and name holds words, so it is skipped. y's unknown is left out, which
    // leaves 10 a against 30 and 40 b, and so the cut 20.
    const dTable training = Load("< a a a d >\n[ x name y class ]\n"
                                 "1 p 10 a ;\n2 q ? a ;\n3 r 30 b ;\n4 s 40 b ;\n");
    RecordingSink sink;
    CutSet cuts;
    ASSERT_TRUE(FindCuts(training, DiscretizeOptions(), sink, cuts));
    // "name" is not numeric and "class" is the decision.
    ASSERT_EQ(cuts.columns.size(), 2u);
    std::string text;
    ASSERT_TRUE(ApplyCuts(training, cuts, sink, text));
    // The output starts with a comment block: the method, then one "! Cuts:" line per cut column.
    // The table follows with CRLF line ends, each numeric value replaced by its interval, and "?"
    // kept as it was.
    EXPECT_EQ(text,
              "! Cut points (mdl): a value up to a cut falls below it.\r\n"
              "! Cuts: x 2.5\r\n"
              "! Cuts: y 20\r\n"
              "< a a a d > \r\n[ x name y class ]\r\n"
              "(-inf-2.5] p (-inf-20] a ;\r\n(-inf-2.5] q ? a ;\r\n(2.5-inf] r (20-inf] b ;\r\n(2.5-inf] s (20-inf] b ;\r\n");

    // The comment block reads back to the same cuts, and the cuts cut a
    // testing table with values outside the training range and on a cut.
    CutSet back;
    ASSERT_TRUE(ReadCuts(text, "train.d", sink, back));
    ASSERT_EQ(back.columns.size(), 2u);
    EXPECT_EQ(back.columns[0].name, "x");
    EXPECT_EQ(back.columns[0].cuts, Strings{"2.5"});
    EXPECT_EQ(back.columns[1].cuts, Strings{"20"});
    // -7 lies below the training range, so it falls in the lowest interval. 2.5 and 20 sit exactly
    // on cuts and so fall below them, 20.5 and 99 go above, and the unknown y stays "?".
    const dTable testing = Load("< a a a d >\n[ x name y class ]\n-7 p 20 a ;\n2.5 q 20.5 b ;\n99 r ? b ;\n");
    ASSERT_TRUE(ApplyCuts(testing, back, sink, text));
    // The comparison starts at '<' so that the comment block in front of the table is skipped.
    EXPECT_EQ(text.substr(text.find('<')),
              "< a a a d > \r\n[ x name y class ]\r\n"
              "(-inf-2.5] p (-inf-20] a ;\r\n(-inf-2.5] q (20-inf] b ;\r\n(2.5-inf] r ? b ;\r\n");
    EXPECT_TRUE(sink.shown.empty());
    dTable reloaded = Load(text);
    // After cutting, the "?" still loads back as an unknown value.
    EXPECT_TRUE(reloaded.hasUnknowns);
}

TEST(Discretize, Refusals)
{
    const dTable t = Load("< a a d >\n[ x name class ]\n1 p a ;\n2 q b ;\n");
    const dTable words = Load("< a d >\n[ name class ]\np a ;\nq b ;\n");
    struct Case {
        const dTable* table;
        Strings columns;
        const char* message;
    };
    // Each refusal shows exactly one message. When a column is named that holds words, the message
    // quotes the first value that is not a number.
    const Case cases[] = {
        {&t, {"nope"}, "The table has no column named 'nope'."},
        {&t, {"class"}, "'class' is the decision column; it is never discretized."},
        {&t, {"x", "name"}, "The column 'name' holds the value 'p', which is not a number."},
        {&words, {}, "The table has no numeric column to discretize."},
    };
    for (const Case& c : cases) {
        DiscretizeOptions options;
        options.columns = c.columns;
        RecordingSink sink;
        CutSet cuts;
        EXPECT_FALSE(FindCuts(*c.table, options, sink, cuts)) << c.message;
        ASSERT_EQ(sink.shown.size(), 1u);
        EXPECT_EQ(sink.shown[0].text, c.message);
    }
    // A default-constructed table stands for a load that failed, and is refused with the
    // table-errors message.
    dTable broken;  // what a failed load leaves
    RecordingSink sink;
    CutSet cuts;
    EXPECT_FALSE(FindCuts(broken, DiscretizeOptions(), sink, cuts));
    EXPECT_EQ(sink.texts(), Strings{"This table contains errors.  Cannot Discretize."});

    // Cuts applied to a table that cannot take them.
    CutSet other;
    // These cuts are for a column that holds words, so ApplyCuts meets the non-number 'p' and
    // refuses.
    other.columns = {{"name", {"1"}}};
    sink.shown.clear();
    // The output starts non-empty to show that ApplyCuts clears it on failure.
    std::string text = "left over";
    EXPECT_FALSE(ApplyCuts(t, other, sink, text));
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(sink.texts(), Strings{"The column 'name' holds the value 'p', which is not a number."});
}

TEST(Discretize, CutsFilesThatCannotBeRead)
{
    // The messages name the file, and the line when one is at fault. Equal cuts count as out of
    // ascending order. A CRLF line is read like a LF line, and a "! Cuts:" line with only blanks
    // after it names no column.
    const std::pair<const char*, const char*> cases[] = {
        {"< a d >\n", "c.txt: no cut points found (lines beginning \"! Cuts:\")."},
        {"! Cuts: x 1\n! Cuts: y 2 abc\n", "c.txt, line 2: the cut 'abc' is not a number."},
        {"! Cuts: x 2 1\n", "c.txt, line 1: the cuts of 'x' are not in ascending order."},
        {"! Cuts: x 1 1\n", "c.txt, line 1: the cuts of 'x' are not in ascending order."},
        {"! Cuts: x 1\r\n! Cuts: x 2\r\n", "c.txt, line 2: the column 'x' has cuts twice."},
        {"! Cuts:   \n", "c.txt, line 1: a line of cuts names no column."},
    };
    for (const auto& [text, message] : cases) {
        RecordingSink sink;
        CutSet cuts;
        EXPECT_FALSE(ReadCuts(text, "c.txt", sink, cuts)) << message;
        EXPECT_EQ(sink.texts(), Strings{message});
    }
}

TEST(Discretize, StopsWhenAsked)
{
    const dTable t = Load("< a d >\n[ x class ]\n1 a ;\n2 b ;\n");
    StopFlag stop;
    // A stop requested before the call makes FindCuts return false without showing any message.
    stop.RequestStop();
    RecordingSink sink;
    CutSet cuts;
    EXPECT_FALSE(FindCuts(t, DiscretizeOptions(), sink, cuts, &stop));
    EXPECT_TRUE(sink.shown.empty());
}
