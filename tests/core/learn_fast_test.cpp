// The fast counting of the learners against the plain definitions: bit-set
// coverage against Covers, the bit-set DropConditions against the plain one,
// and both learners against the straightforward reference on random tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <optional>
#include <random>
#include <string>

#include "veltrane/algorithms/aq.h"
#include "veltrane/algorithms/cn2.h"
#include "veltrane/algorithms/consistency.h"
#include "veltrane/algorithms/coverage.h"
#include "veltrane/algorithms/dataset.h"
#include "veltrane/algorithms/simplify.h"
#include "reference/learn_reference.h"

using namespace veltrane;

namespace {

// A random table: columns with 2..maxValues values (or `wide` distinct
// values in the last condition column), a few classes, unknowns on request.
dTable RandomTable(std::mt19937& rng, int examples, int attributes, int maxValues, int classes, int wide = 0,
                   bool unknowns = false)
{
    std::string text = "<";
    for (int a = 0; a < attributes; ++a)
        text += " a";
    text += " d >\n[";
    for (int a = 0; a < attributes; ++a)
        text += " c" + std::to_string(a);
    text += " class ]\n";
    std::vector<int> values(static_cast<size_t>(attributes));
    for (int a = 0; a < attributes; ++a)
        values[static_cast<size_t>(a)] =
            wide && a == attributes - 1 ? wide : 2 + static_cast<int>(rng() % static_cast<unsigned>(maxValues - 1));
    for (int e = 0; e < examples; ++e) {
        for (int a = 0; a < attributes; ++a) {
            if (unknowns && rng() % 7 == 0)
                text += "? ";
            else
                text += "v" + std::to_string(rng() % static_cast<unsigned>(values[static_cast<size_t>(a)])) + " ";
        }
        text += "k" + std::to_string(rng() % static_cast<unsigned>(classes)) + " ;\n";
    }
    dTable t;
    NullSink sink;
    EXPECT_TRUE(t.LoadTable(text, sink));
    return t;
}

std::vector<int> RandomComplex(std::mt19937& rng, const dTable& t)
{
    std::vector<int> c(static_cast<size_t>(t.attributeCount), 0);
    for (int a = 0; a < t.attributeCount; ++a) {
        if (a == t.decisionIndex || rng() % 3 != 0)
            continue;
        const int values = t.valueLists[static_cast<size_t>(a)].size();
        int v = 1 + static_cast<int>(rng() % static_cast<unsigned>(values + 1));  // sometimes beyond the list
        c[static_cast<size_t>(a)] = rng() % 2 ? v : -v;
    }
    return c;
}

void ExpectSameRules(const reference::Rules& want, const RuleList& got, const std::string& what)
{
    ASSERT_EQ(static_cast<int>(want.rows.size()), got.size()) << what;
    for (int i = 0; i < got.size(); ++i) {
        EXPECT_EQ(want.rows[static_cast<size_t>(i)], std::vector<int>(got.row(i), got.row(i) + got.columns()))
            << what << " rule " << i;
        EXPECT_EQ(want.strengths[static_cast<size_t>(i)], got.strengths[static_cast<size_t>(i)]) << what << " rule " << i;
        EXPECT_EQ(want.spreads[static_cast<size_t>(i)], got.spreads[static_cast<size_t>(i)]) << what << " rule " << i;
    }
}

// The table as a user leaves it before AQ: its conflicting examples removed.
dTable WithoutConflicts(dTable t)
{
    ConsistencyResult r = CheckConsistency(t);
    if (!r.inconsistent())
        return t;
    NullSink sink;
    dTable clean;
    clean.LoadTable(ConflictFreeText(t, r.conflicts), sink);
    return clean;
}

// AQ on the engine learns on t what the plain reference learns.
void ExpectAqAsReference(const dTable& t, const TableOptions& o, const std::string& what)
{
    RecordingSink sink;
    RuleList fast = LearnAq(Dataset::FromTable(t, Dataset::Facts::ofSource), o, sink);
    ExpectSameRules(reference::LearnAq(t, o), fast, what);
}

}  // namespace

TEST(LearnCoverage, BitSetsAgreeWithCoversOnRandomComplexes)
{
    std::mt19937 rng(7);
    // Dense and many-valued (index list) columns, with and without unknowns,
    // on sizes around the 64-bit word boundary.
    for (int examples : {1, 63, 64, 65, 300}) {
        for (bool unknowns : {false, true}) {
            dTable t = RandomTable(rng, examples, 5, 5, 3, 90, unknowns);
            CoverageIndex index(t);
            ExampleSet cover;
            for (int trial = 0; trial < 200; ++trial) {
                std::vector<int> c = RandomComplex(rng, t);
                index.Cover(c.data(), cover);
                for (int k = 0; k < t.exampleCount; ++k)
                    ASSERT_EQ(cover.test(k), Covers(c.data(), t.row(k), t.attributeCount, t.decisionIndex) == 1)
                        << "examples " << examples << " trial " << trial << " example " << k;
                ASSERT_EQ(cover.count(), [&] {
                    int n = 0;
                    for (int k = 0; k < t.exampleCount; ++k)
                        n += Covers(c.data(), t.row(k), t.attributeCount, t.decisionIndex);
                    return n;
                }());
            }
        }
    }
}

// An index of a dataset reads its columns in place, or copies those of a
// view whose rows are not its source's first rows in order; either way it
// holds the view's codes and covers what Covers covers on the view's rows,
// and it keeps codes read in place alive after the dataset is gone.
TEST(LearnCoverage, DatasetViewsReadInPlaceOrCopiedCoverTheirOwnRows)
{
    std::mt19937 rng(23);
    for (bool unknowns : {false, true}) {
        const dTable t = RandomTable(rng, 130, 5, 5, 3, 90, unknowns);
        std::vector<int> all(static_cast<size_t>(t.exampleCount));
        std::iota(all.begin(), all.end(), 0);
        std::vector<int> shuffled = all;
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        shuffled.resize(70);
        const std::vector<int> prefix(all.begin(), all.begin() + 100);
        struct Case {
            const char* name;
            std::vector<int> rows;
            bool inPlace;
        } cases[] = {{"all", all, true}, {"prefix", prefix, true}, {"shuffled", shuffled, false},
                     {"repeated", {3, 3, 0, 129}, false}, {"none", {}, true}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::optional<CoverageIndex> index;
            dTable rows;
            {
                const Dataset view = Dataset::FromTable(t, Dataset::Facts::ofSource).Rows(c.rows);
                EXPECT_EQ(view.columnCodes(0) != nullptr, c.inPlace);
                rows = view.ToTable();
                index.emplace(view);
            }
            ASSERT_EQ(index->exampleCount(), rows.exampleCount);
            for (int k = 0; k < rows.exampleCount; ++k)
                for (int a = 0; a < rows.attributeCount; ++a)
                    ASSERT_EQ(index->columnCodes(a)[k], rows.code(k, a)) << "example " << k << " column " << a;
            ExampleSet cover;
            for (int trial = 0; trial < 100; ++trial) {
                const std::vector<int> complex = RandomComplex(rng, t);
                index->Cover(complex.data(), cover);
                for (int k = 0; k < rows.exampleCount; ++k)
                    ASSERT_EQ(cover.test(k), Covers(complex.data(), rows.row(k), rows.attributeCount,
                                                    rows.decisionIndex) == 1)
                        << "trial " << trial << " example " << k;
            }
        }
    }
}

TEST(LearnCoverage, FastDropConditionsDropsWhatDropConditionsDrops)
{
    std::mt19937 rng(11);
    for (int examples : {5, 70, 200}) {
        dTable t = RandomTable(rng, examples, 6, 4, 2, 80);
        CoverageIndex index(t);
        for (int trial = 0; trial < 300; ++trial) {
            std::vector<int> slow = RandomComplex(rng, t);
            // Complexes taken from examples cover something, which makes
            // dropping interesting.
            if (trial % 2) {
                const int* row = t.row(static_cast<int>(rng() % static_cast<unsigned>(t.exampleCount)));
                for (int a = 0; a < t.attributeCount; ++a)
                    if (slow[static_cast<size_t>(a)] != 0)
                        slow[static_cast<size_t>(a)] = row[a];
            }
            std::vector<int> fast = slow;
            const int want = reference::DropConditionsByExamples(slow.data(), t);
            EXPECT_EQ(index.DropConditions(fast.data()), want);
            EXPECT_EQ(fast, slow);
        }
    }
}

TEST(LearnFast, AqMatchesTheReferenceOnRandomTables)
{
    std::mt19937 rng(2024);
    int endless = 0, runs = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const int examples = 2 + static_cast<int>(rng() % 40);
        dTable t = RandomTable(rng, examples, 2 + static_cast<int>(rng() % 5), 2 + static_cast<int>(rng() % 4),
                               2 + static_cast<int>(rng() % 3), trial % 10 == 0 ? 70 : 0);
        // Conflicting examples are removed, as a user would before AQ;
        // every fifth table keeps them to exercise the endless-loop check.
        if (trial % 5 != 0)
            t = WithoutConflicts(t);
        TableOptions o;
        o.maxStar = static_cast<int>(rng() % 6) - 1;
        o.allowNegation = rng() % 2;
        o.dropDuringGeneration = rng() % 2;
        o.dropAfterGeneration = rng() % 2;
        RecordingSink sink;
        RuleList fast = LearnAq(Dataset::FromTable(t, Dataset::Facts::ofSource), o, sink);
        reference::Rules slow = reference::LearnAq(t, o);
        const std::string what = "trial " + std::to_string(trial);
        ExpectSameRules(slow, fast, what);
        EXPECT_EQ(slow.endless, sink.shown.size() == 1) << what;
        endless += slow.endless;
        ++runs;
    }
    // The tables must reach both endings for the comparison to mean much.
    EXPECT_GT(endless, 0);
    EXPECT_LT(endless, runs / 2);
}

// Many columns and few values: the first star holds many one-selector
// complexes, so most two-selector candidates come up from both of their
// parents, and a narrow star ranks many of them out.
TEST(LearnFast, AqMatchesTheReferenceOnWideTables)
{
    std::mt19937 rng(77);
    for (int trial = 0; trial < 40; ++trial) {
        const int examples = 20 + static_cast<int>(rng() % 60);
        dTable t = RandomTable(rng, examples, 8 + static_cast<int>(rng() % 9), 2 + static_cast<int>(rng() % 2), 2);
        t = WithoutConflicts(t);
        TableOptions o;
        o.maxStar = 1 + static_cast<int>(rng() % 4);
        o.allowNegation = rng() % 2;
        o.dropDuringGeneration = rng() % 2;
        ExpectAqAsReference(t, o, "trial " + std::to_string(trial));
    }
}

// More columns than the concept's pair tables keep positives for: the
// first star's pairs take their negatives from the tables and count only
// their positives.
TEST(LearnFast, AqMatchesTheReferenceOnTablesOfManyColumns)
{
    std::mt19937 rng(5);
    for (int trial = 0; trial < 6; ++trial) {
        const int examples = 30 + static_cast<int>(rng() % 40);
        dTable t = RandomTable(rng, examples, 65 + static_cast<int>(rng() % 20), 2 + static_cast<int>(rng() % 3), 3);
        t = WithoutConflicts(t);
        TableOptions o;
        o.maxStar = 1 + static_cast<int>(rng() % 5);
        o.allowNegation = trial % 3 != 2;
        o.dropDuringGeneration = rng() % 2;
        ExpectAqAsReference(t, o, "trial " + std::to_string(trial));
    }
}

TEST(LearnFast, Cn2MatchesTheReferenceOnRandomTables)
{
    std::mt19937 rng(99);
    for (int trial = 0; trial < 200; ++trial) {
        const int examples = 1 + static_cast<int>(rng() % 45);
        dTable t = RandomTable(rng, examples, 1 + static_cast<int>(rng() % 5), 2 + static_cast<int>(rng() % 4),
                               1 + static_cast<int>(rng() % 4), trial % 10 == 0 ? 70 : 0);
        TableOptions o;
        o.maxStar = static_cast<int>(rng() % 6) - 1;
        o.dropAfterGeneration = rng() % 2;
        o.significanceThreshold = 0.1 + 0.1 * static_cast<double>(rng() % 10);
        NullSink sink;
        RuleList fast = LearnCn2(Dataset::FromTable(t, Dataset::Facts::ofSource), o, sink);
        ExpectSameRules(reference::LearnCn2(t, o), fast, "trial " + std::to_string(trial));
    }
}

// A column of more values than the coverage index keeps as bit sets: the
// order of its values among the active examples is kept up to date from
// each value's own examples as rules take examples away.
TEST(LearnFast, Cn2MatchesTheReferenceWithAColumnOfManyValues)
{
    std::mt19937 rng(5);
    for (int trial = 0; trial < 6; ++trial) {
        const dTable t = RandomTable(rng, 160 + 20 * trial, 2 + trial % 3, 3, 2 + trial % 2, 400);
        const Dataset data = Dataset::FromTable(t, Dataset::Facts::ofSource);
        ASSERT_FALSE(CoverageIndex(data).isDense(t.attributeCount - 2)) << "trial " << trial;
        TableOptions o;
        o.maxStar = 1 + trial % 4;
        o.significanceThreshold = 0.5 * static_cast<double>(trial % 3);
        NullSink sink;
        ExpectSameRules(reference::LearnCn2(t, o), LearnCn2(data, o, sink), "trial " + std::to_string(trial));
    }
}
