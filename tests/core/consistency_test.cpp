// The consistency check: conflicting pairs, their comment block, and the
// text without the conflicting examples.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "random_table.h"
#include "veltrane/algorithms/consistency.h"
#include "veltrane/algorithms/dataset.h"
#include "veltrane/model/coded.h"

using namespace veltrane;

namespace {

dTable LoadTable(const std::string& text)
{
    dTable t;
    RecordingSink sink;
    EXPECT_TRUE(t.LoadTable(text, sink)) << text;
    return t;
}

// The plain definition: every pair i < j, in order.
std::vector<std::pair<int, int>> PairwiseConflicts(const dTable& t)
{
    std::vector<std::pair<int, int>> pairs;
    const int d = t.decisionIndex;
    for (int i = 0; i < t.exampleCount; ++i) {
        bool known = false;
        for (int c = 0; c < t.attributeCount; ++c)
            if (c != d && t.code(i, c) != 0)
                known = true;
        for (int j = i + 1; j < t.exampleCount; ++j)
            if (known && t.code(i, d) != t.code(j, d) && Covers(t.row(i), t.row(j), t.attributeCount, d))
                pairs.emplace_back(i, j);
    }
    return pairs;
}

const std::string kHeader = "! *** There are conflicts in the table. ***\r\n!\r\n";

}  // namespace

TEST(Consistency, Cases)
{
    struct Case {
        const char* name;
        std::string examples;  // rows of a table "< a a d > [ x y z ]"
        std::vector<std::pair<int, int>> pairs;
    };
    const std::vector<Case> cases = {
        {"consistent", "a b y ; a c n ; a b y ;", {}},
        {"first two differ only in the decision", "a b y ; a b n ;", {{0, 1}}},
        {"unknown value in the first example", "? b y ; a b n ;", {{0, 1}}},
        {"unknown value in the second example", "a b n ; ? b y ;", {}},
        {"all values unknown", "? ? y ; a b n ; ? ? n ;", {}},
        {"unknown decision differs from a known one", "a b ? ; a b y ;", {{0, 1}}},
        {"pairs in order of the first, then the second example", "a b y ; ? b n ; a b n ; a b y ; a ? y ;",
         {{0, 2}, {1, 3}, {2, 3}}},
    };
    for (const Case& c : cases) {
        dTable t = LoadTable("< a a d > [ x y z ] " + c.examples);
        t.inconsistent = c.pairs.empty();  // the check sets it afresh
        ConsistencyResult r = CheckConsistency(t);
        EXPECT_EQ(r.pairs, c.pairs) << c.name;
        EXPECT_EQ(t.inconsistent, !c.pairs.empty()) << c.name;
        EXPECT_EQ(r.inconsistent(), !c.pairs.empty()) << c.name;
        std::vector<int> marks(static_cast<size_t>(t.exampleCount), 0);
        for (auto [i, j] : c.pairs)
            marks[static_cast<size_t>(i)] = marks[static_cast<size_t>(j)] = 1;
        EXPECT_EQ(r.conflicts, marks) << c.name;
        if (c.pairs.empty()) {
            EXPECT_EQ(r.block, "") << c.name;
        }
    }
}

TEST(Consistency, CommentBlockAndConflictFreeText)
{
    std::string text = "< a a d >\n[ x y z ]\n! old comment\na b y ;\n? b n ;\na b n ;\na b y ;\na ? y ;\n";
    for (int k = 0; k < 7; ++k)
        text += "c c y ;\n";
    text += "c c n ;\n";
    dTable t = LoadTable(text);
    ConsistencyResult r = CheckConsistency(t);
    EXPECT_EQ(r.block, kHeader +
                           "! Examples 000001 and 000003 conflict.\r\n"
                           "! Examples 000002 and 000004 conflict.\r\n"
                           "! Examples 000003 and 000004 conflict.\r\n"
                           "! Examples 000006 and 000013 conflict.\r\n"
                           "! Examples 000007 and 000013 conflict.\r\n"
                           "! Examples 000008 and 000013 conflict.\r\n"
                           "! Examples 000009 and 000013 conflict.\r\n"
                           "! Examples 000010 and 000013 conflict.\r\n"
                           "! Examples 000011 and 000013 conflict.\r\n"
                           "! Examples 000012 and 000013 conflict.\r\n"
                           "!\r\n");
    // The block is only comments: the text with it in front loads the same.
    EXPECT_EQ(LoadTable(r.block + text).TableText(), t.TableText());

    EXPECT_EQ(ConflictFreeText(t, r.conflicts), "< a a d > \r\n[ x y z ]\r\na ? y ; \r\n");
    // Nothing marked: every example, still with "; " before the line end.
    std::vector<int> none(static_cast<size_t>(t.exampleCount), 0);
    const std::string head = "< a a d > \r\n[ x y z ]\r\na b y ; \r\n? b n ; \r\n";
    EXPECT_EQ(ConflictFreeText(t, none).substr(0, head.size()), head);
}

TEST(Consistency, OnlyTheDecisionColumn)
{
    dTable t = LoadTable("< d > [ z ] y ; n ; y ;");
    ConsistencyResult r = CheckConsistency(t);
    EXPECT_TRUE(r.pairs.empty());
    EXPECT_FALSE(t.inconsistent);
}

// The grouping must find exactly the pairs of the plain definition, in the
// same order, with and without unknown values, wherever the decision is.
TEST(Consistency, AgreesWithPairwiseDefinition)
{
    std::mt19937 rng(2024);
    for (int round = 0; round < 300; ++round) {
        const int columns = 1 + static_cast<int>(rng() % 5);
        const int decision = static_cast<int>(rng() % static_cast<unsigned>(columns));
        const int values = 1 + static_cast<int>(rng() % 3);
        const int unknownPercent = round % 3 == 0 ? 0 : static_cast<int>(rng() % 40);
        // Some tables are long enough for the rows holding a value to be
        // intersected as bit sets.
        const int examples = 1 + static_cast<int>(rng() % (round % 10 == 9 ? 700 : 60));
        std::string text = property::TableHeader(columns, decision);
        for (int k = 0; k < examples; ++k) {
            for (int c = 0; c < columns; ++c) {
                if (static_cast<int>(rng() % 100) < unknownPercent)
                    text += " ?";
                else
                    text += " v" + std::to_string(rng() % static_cast<unsigned>(c == decision ? 2 : values));
            }
            text += " ;\n";
        }
        dTable t = LoadTable(text);
        ConsistencyResult r = CheckConsistency(t);
        auto expected = PairwiseConflicts(t);
        ASSERT_EQ(r.pairs, expected) << text;
        EXPECT_EQ(t.inconsistent, !expected.empty());
    }
}

// Long tables where most rows hold unknown values: some rows are matched
// through the sorted rows, others through the rows holding their values,
// and the pairs must still be those of the definition.
TEST(Consistency, ManyRowsWithUnknownValues)
{
    std::mt19937 rng(77);
    for (int round = 0; round < 4; ++round) {
        const int columns = 6 + round * 2;
        const int decision = round % 2 == 0 ? columns - 1 : 0;
        std::string text = property::TableHeader(columns, decision);
        for (int k = 0; k < 1500; ++k) {
            for (int c = 0; c < columns; ++c) {
                if (c != decision && static_cast<int>(rng() % 100) < 15 + 10 * round)
                    text += " ?";
                else
                    text += " v" + std::to_string(rng() % static_cast<unsigned>(c == decision ? 3 : 2 + c % 3));
            }
            text += " ;\n";
        }
        dTable t = LoadTable(text);
        ConsistencyResult r = CheckConsistency(t);
        ASSERT_EQ(r.pairs, PairwiseConflicts(t)) << "round " << round;
        // The same rows read column by column, in place and as a view.
        const Dataset data = Dataset::FromTable(t);
        EXPECT_EQ(CheckConsistency(data).pairs, r.pairs) << "round " << round;
        std::vector<int> reversed(static_cast<size_t>(data.rows()));
        for (int k = 0; k < data.rows(); ++k)
            reversed[static_cast<size_t>(k)] = data.rows() - 1 - k;
        const Dataset view = data.Rows(reversed);
        dTable viewTable = view.ToTable();
        EXPECT_EQ(CheckConsistency(view).pairs, CheckConsistency(viewTable).pairs) << "round " << round;
    }
}

// A dataset's facts come from its columns, without a table of its rows: the
// same as the table's load and check find, on random tables with unknown
// values (the decision's too), repeated and conflicting rows, and on views
// of them in another order or with rows left out.
TEST(Consistency, DatasetFactsAgreeWithTheTable)
{
    property::Rng rng(515);
    property::TableShape shape;
    shape.maxExamples = 2500;
    shape.maxColumns = 40;
    shape.maxValues = 90;
    shape.maxCells = 60000;
    shape.unknownDecisions = true;
    shape.duplicates = 0.5;
    shape.conflicts = 0.3;
    int inconsistent = 0;
    for (int round = 0; round < 120; ++round) {
        const property::Grid grid = property::RandomGrid(rng, shape);
        dTable t;
        ASSERT_TRUE(property::LoadGrid(grid, t)) << grid.Text();
        const bool unknowns = t.hasUnknowns;
        const ConsistencyResult expected = CheckConsistency(t);
        inconsistent += expected.inconsistent();

        const Dataset data = Dataset::FromTable(t);
        EXPECT_EQ(data.hasUnknowns(), unknowns) << grid.Text();
        EXPECT_EQ(data.inconsistent(), expected.inconsistent()) << grid.Text();
        const ConsistencyResult fromColumns = CheckConsistency(data);
        ASSERT_EQ(fromColumns.pairs, expected.pairs) << grid.Text();
        EXPECT_EQ(fromColumns.conflicts, expected.conflicts);
        EXPECT_EQ(fromColumns.block, expected.block);

        // A view of every other row, backwards, then a shuffled one.
        std::vector<int> rows;
        for (int k = data.rows() - 1; k >= 0; k -= 2)
            rows.push_back(k);
        std::vector<int> shuffled(static_cast<size_t>(data.rows()));
        for (int k = 0; k < data.rows(); ++k)
            shuffled[static_cast<size_t>(k)] = k;
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        for (const std::vector<int>& list : {rows, shuffled}) {
            const Dataset view = data.Rows(list);
            dTable viewTable = view.ToTable();
            const ConsistencyResult ofTable = CheckConsistency(viewTable);
            EXPECT_EQ(view.inconsistent(), ofTable.inconsistent()) << grid.Text();
            EXPECT_EQ(HasConflicts(view), ofTable.inconsistent());
            EXPECT_EQ(CheckConsistency(view).pairs, ofTable.pairs) << grid.Text();
        }
    }
    // The tables are drawn so that both kinds are met often.
    EXPECT_GT(inconsistent, 20);
    EXPECT_LT(inconsistent, 100);
}
