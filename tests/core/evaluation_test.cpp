/*
 * Checks the evaluation code on small hand-worked cases: confusion matrices and per-class measures
 * built from predicted codes, the Student t functions and the corrected resampled paired t-test,
 * the fold dealer's generator and its fold partitions, cross-validation runs, and what each rule
 * covers. The helpers build tables in the "< a d >" text form with CRLF lines, either one example
 * per class letter or a synthetic table that both learners can learn from. Expected figures are
 * written out so that a change in rounding, order or threading shows up as a difference in text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "veltrane/algorithms/evaluation.h"
#include "veltrane/algorithms/prepare.h"

using namespace veltrane;

namespace {

// A table of one attribute (the example's number) and the decision, one
// example per character of classes ("aab" gives a, a, b).
dTable Classes(const std::string& classes)
{
    // One row per character, named e1, e2 and so on, so "aab" gives "e1 a ;", "e2 a ;" and "e3 b
    // ;".
    std::string text = "< a d >\r\n[ id class ]\r\n";
    for (size_t i = 0; i < classes.size(); ++i)
        text += "e" + std::to_string(i + 1) + " " + classes[i] + " ;\r\n";
    RecordingSink sink;
    dTable t;
    EXPECT_TRUE(t.LoadTable(text, sink));
    return t;
}

// Labels are appended in the order given, so a predicted code k stands for names[k - 1] and 0
// means unclassified.
ValueList Labels(const std::vector<std::string>& names)
{
    ValueList list;
    for (const std::string& name : names)
        list.append(name);
    return list;
}

std::string ReadGolf()
{
    // The file is read in binary so that its CRLF line endings are kept as they are.
    std::ifstream in(VELTRANE_SOURCE_DIR "/examples/golf.d", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Prints "-" for an undefined measure and three decimals otherwise, the form used by the expected
// strings.
std::string Shown(const Measure& m) { return m.defined ? Format("%.3f", m.value) : "-"; }

// A table that both learners can learn from: the class follows two of four
// attributes, with some noise, and every combination of values is distinct.
dTable Learnable(int n)
{
    std::string text = "< a a a a d >\r\n[ p q r s class ]\r\n";
    for (int i = 0; i < n; ++i) {
        // p, q and r cycle with periods 3, 12 and 60, and s counts blocks of 60, so every row is
        // distinct. The class is "yes" when p is 0 and q is below 2, or when r is 4, or as noise
        // every 17th row. Otherwise it is "maybe" when q is 3 and "no" for the rest. For example,
        // i = 17 gives p2 q1 r1 s0 yes.
        const int p = i % 3, q = (i / 3) % 4, r = (i / 12) % 5, s = i / 60;
        const bool yes = (p == 0 && q < 2) || (r == 4) || (i % 17 == 0);
        text += Format("p%d q%d r%d s%d %s ;\r\n", p, q, r, s, yes ? "yes" : (q == 3 ? "maybe" : "no"));
    }
    RecordingSink sink;
    dTable t;
    EXPECT_TRUE(t.LoadTable(text, sink));
    return t;
}

}  // namespace

// Confusion matrices and per-class measures worked out by hand. Predicted
// codes: 0 unclassified, else the label's position.
TEST(Confusion, HandWorkedCases)
{
    // The cells hold one row per class present in the table, in row-major order, with one column
    // per label plus a last column for unclassified. In the first case, a gets e1→a, e2→a, e3→b,
    // giving 2 1 0 0, so precision and recall are both 2/3. c is never predicted, so its precision
    // and F1 are "-".
    struct Case {
        const char* name;
        std::string classes;
        std::vector<std::string> labels;  // decision values, then those only the rules name
        std::vector<int> predicted;
        std::vector<int64_t> cells;        // rows of labels.size() + 1
        std::vector<std::string> measures;  // per class: precision recall F1 support
    };
    const std::vector<Case> cases = {
        {"three classes, c never predicted",
         "aaabbc",
         {"a", "b", "c"},
         {1, 1, 2, 2, 0, 1},
         {2, 1, 0, 0,  //
          0, 1, 0, 1,  //
          1, 0, 0, 0},
         {"0.667 0.667 0.667 3", "0.500 0.500 0.500 2", "- 0.000 - 1"}},
        {"all correct",
         "abab",
         {"a", "b"},
         {1, 2, 1, 2},
         {2, 0, 0,  //
          0, 2, 0},
         {"1.000 1.000 1.000 2", "1.000 1.000 1.000 2"}},
        {"nothing correct: precision and recall 0 give F1 0",
         "ab",
         {"a", "b"},
         {2, 1},
         {0, 1, 0,  //
          1, 0, 0},
         {"0.000 0.000 0.000 1", "0.000 0.000 0.000 1"}},
        {"a decision only the rules name gets its own column",
         "aab",
         {"a", "b", "z"},
         {3, 1, 3},
         {1, 0, 1, 0,  //
          0, 0, 1, 0},
         {"1.000 0.500 0.667 2", "- 0.000 - 1"}},
        {"nothing classified",
         "aab",
         {"a", "b"},
         {0, 0, 0},
         {0, 0, 2,  //
          0, 0, 1},
         {"- 0.000 - 2", "- 0.000 - 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const dTable t = Classes(c.classes);
        const ConfusionMatrix m = ConfusionOf(t, Labels(c.labels), c.predicted);
        EXPECT_EQ(m.cells, c.cells);
        // Total counts every example, unclassified ones included.
        EXPECT_EQ(m.Total(), static_cast<int64_t>(c.classes.size()));
        const std::vector<ClassMeasures> measures = MeasuresOf(m);
        std::vector<std::string> shown;
        for (const ClassMeasures& x : measures)
            shown.push_back(Shown(x.precision) + " " + Shown(x.recall) + " " + Shown(x.f1) + " " +
                            std::to_string(x.support));
        EXPECT_EQ(shown, c.measures);
    }
}

// A fold without an example of a class keeps the class's row: support 0,
// recall undefined; the fold matrices add up to the whole.
TEST(Confusion, FoldWithoutAnExampleOfAClass)
{
    const dTable whole = Classes("aaaabbbbc");
    // The fold holds rows 0, 1 and 4 (a, a, b). It is given the whole table's list of class
    // values, so c keeps its row even though none of its examples are in the fold.
    const dTable fold = SubTableOf(whole, {0, 1, 4});
    const ConfusionMatrix m = ConfusionOf(fold, whole.valueLists[1], {1, 2, 2});
    ASSERT_EQ(m.actual, (std::vector<std::string>{"a", "b", "c"}));
    const std::vector<ClassMeasures> measures = MeasuresOf(m);
    EXPECT_EQ(measures[2].support, 0);
    EXPECT_FALSE(measures[2].recall.defined);
    EXPECT_FALSE(measures[2].precision.defined);

    ConfusionMatrix total;
    total.Add(m);
    // The second fold holds rows 2, 3, 5, 6, 7, 8 (a a b b b c), predicted a a b b unclassified c.
    // Added to the first, b's row becomes 0 3 0 1, and c is right once.
    total.Add(ConfusionOf(SubTableOf(whole, {2, 3, 5, 6, 7, 8}), whole.valueLists[1], {1, 1, 2, 2, 0, 3}));
    EXPECT_EQ(total.Total(), 9);
    EXPECT_EQ(total.RowTotal(2), 1);
    EXPECT_EQ(total.at(2, 2), 1);
    const std::string text = ConfusionText(total);
    EXPECT_NE(text.find("actual \\ predicted  a  b  c  unclassified\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("b                   0  3  0             1\r\n"), std::string::npos) << text;
}

TEST(StudentT, QuantilesAndDistribution)
{
    // Two-sided 5% critical values from the printed tables.
    const std::pair<int, double> table[] = {{1, 12.7062}, {2, 4.3027}, {4, 2.7764}, {9, 2.2622},
                                            {29, 2.0452}, {100, 1.9840}};
    for (const auto& [df, value] : table) {
        const double q = StudentTQuantile(0.975, df);
        EXPECT_NEAR(q, value, 5e-5) << df;
        // The CDF at the quantile returns 0.975, so the two functions invert each other. The 0.025
        // quantile is the negated 0.975 one, by the distribution's symmetry.
        EXPECT_NEAR(StudentTCdf(q, df), 0.975, 1e-10) << df;
        EXPECT_NEAR(StudentTQuantile(0.025, df), -q, 1e-9) << df;
    }
    EXPECT_DOUBLE_EQ(StudentTCdf(0.0, 5), 0.5);
    // One degree of freedom is the Cauchy distribution: F(1) = 3/4.
    EXPECT_NEAR(StudentTCdf(1.0, 1), 0.75, 1e-12);
    EXPECT_NEAR(StudentTCdf(-1.0, 1), 0.25, 1e-12);
}

// The corrected resampled t-test worked out by hand.
TEST(PairedTest, HandWorkedCases)
{
    struct Case {
        const char* name;
        std::vector<double> a, b;
        double ratio;
        bool tDefined;
        double t, p;
        bool significant;
    };
    // The variance is scaled by 1/n plus the ratio: 7 / sqrt(0.45 x 7.5) = 3.8103 on 4 degrees of
    // freedom. When every difference is the same the variance is zero and t is undefined. Then p
    // is 1 and not significant if the differences are zero, and p is 0 and significant otherwise.
    const std::vector<Case> cases = {
        // d = 5 5 10 10 5: mean 7, s^2 = 30 / 4 = 7.5, t = 7 / sqrt((1/5 + 1/4) x 7.5).
        {"five folds, a clearly worse", {10, 20, 30, 40, 50}, {5, 15, 20, 30, 45}, 0.25, true, 3.810317, 0.018935,
         true},
        // d = -1 2 -1 -1 3 -1: mean 1/6, s^2 = 3.3667, t = 0.15001.
        {"six folds, no difference", {10, 12, 9, 11, 13, 8}, {11, 10, 10, 12, 10, 9}, 0.2, true, 0.150008, 0.886622,
         false},
        {"the same error everywhere", {3, 4, 5}, {3, 4, 5}, 0.5, false, 0, 1, false},
        {"a constant difference", {3, 4, 5}, {1, 2, 3}, 0.5, false, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PairedTest p = CorrectedPairedTTest(c.a, c.b, c.ratio);
        EXPECT_EQ(p.degreesOfFreedom, static_cast<int>(c.a.size()) - 1);
        EXPECT_EQ(p.tDefined, c.tDefined);
        if (c.tDefined) {
            EXPECT_NEAR(p.t, c.t, 1e-5);
        }
        EXPECT_NEAR(p.pValue, c.p, 1e-5);
        EXPECT_EQ(p.significant, c.significant);
    }
    // The sign follows the order of the learners.
    EXPECT_NEAR(CorrectedPairedTTest({5, 15, 20, 30, 45}, {10, 20, 30, 40, 50}, 0.25).t, -3.810317, 1e-5);
}

TEST(Folds, GeneratorIsSplitMix64)
{
    // The published first outputs of SplitMix64 seeded with 0.
    FoldRandom random(0);
    EXPECT_EQ(random.Next(), 0xE220A8397B1DCDAFull);
    EXPECT_EQ(random.Next(), 0x6E789E6AA1B965F4ull);
    EXPECT_EQ(random.Next(), 0x06C45D188009454Full);
}

TEST(Folds, StratifiedAndShuffledFoldsPartitionTheTable)
{
    // 50 a, 30 b, 7 c, 1 d, shuffled into a mixed order.
    std::string classes = std::string(50, 'a') + std::string(30, 'b') + std::string(7, 'c') + "d";
    // Swapping each position with position (i x 37) mod 88 mixes the classes so they are no longer
    // in blocks. The later k of 88 gives exactly one example per fold.
    for (size_t i = 0; i < classes.size(); ++i)
        std::swap(classes[i], classes[(i * 37) % classes.size()]);
    const dTable t = Classes(classes);
    const Dataset data = Dataset::FromTable(t);
    const int n = t.exampleCount;
    for (FoldScheme scheme : {FoldScheme::Stratified, FoldScheme::Shuffled})
        for (int k : {2, 3, 7, 10, 88})
            for (uint32_t seed : {1u, 2u, 4000000000u}) {
                SCOPED_TRACE(Format("scheme %d, k %d, seed %u", static_cast<int>(scheme), k, seed));
                const std::vector<FoldRows> folds = MakeFolds(data, scheme, k, 90, seed);
                ASSERT_EQ(static_cast<int>(folds.size()), k);
                std::vector<int> tested(static_cast<size_t>(n), 0);
                for (const FoldRows& f : folds) {
                    // Sizes differ by one at most; training is the rest, both in table order.
                    EXPECT_LE(std::abs(static_cast<int>(f.testing.size()) * k - n), k);
                    EXPECT_EQ(f.testing.size() + f.training.size(), static_cast<size_t>(n));
                    EXPECT_TRUE(std::is_sorted(f.testing.begin(), f.testing.end()));
                    EXPECT_TRUE(std::is_sorted(f.training.begin(), f.training.end()));
                    for (int row : f.testing)
                        ++tested[static_cast<size_t>(row)];
                    if (scheme != FoldScheme::Stratified)
                        continue;
                    // Each class within one example of its share of the whole.
                    for (int code = 1; code <= t.decisionValueCount; ++code) {
                        int inClass = 0, inFold = 0;
                        for (int row = 0; row < n; ++row)
                            inClass += t.code(row, 1) == code;
                        for (int row : f.testing)
                            inFold += t.code(row, 1) == code;
                        // A class's count in the fold stays strictly less than one example away
                        // from its even share. The single d with k = 2 has a share of 0.5, so a
                        // fold may hold 0 or 1 of it.
                        EXPECT_LT(std::fabs(inFold - static_cast<double>(inClass) / k), 1.0) << code;
                    }
                }
                // Every row is tested exactly once across the folds, so the folds' testing parts
                // partition the table.
                EXPECT_EQ(tested, std::vector<int>(static_cast<size_t>(n), 1));
                // The same seed deals the same folds.
                const std::vector<FoldRows> again = MakeFolds(data, scheme, k, 90, seed);
                for (int f = 0; f < k; ++f)
                    EXPECT_EQ(again[static_cast<size_t>(f)].testing, folds[static_cast<size_t>(f)].testing);
            }
    EXPECT_NE(MakeFolds(data, FoldScheme::Stratified, 5, 90, 1)[0].testing,
              MakeFolds(data, FoldScheme::Stratified, 5, 90, 2)[0].testing);
}

TEST(Folds, SameSeedSameFoldsOnEveryPlatform)
{
    // The folds of golf.d's fourteen examples, stratified and shuffled with seed 1.
    dTable golf;
    RecordingSink sink;
    ASSERT_TRUE(golf.LoadTable(ReadGolf(), sink));
    const auto testing = [](const Dataset& data, FoldScheme scheme) {
        std::string s;
        for (const FoldRows& f : MakeFolds(data, scheme, 3, 90, 1)) {
            for (int row : f.testing)
                s += std::to_string(row) + " ";
            s += "| ";
        }
        return s;
    };
    const Dataset data = Dataset::FromTable(golf);
    // Stratified: 2, 2 and 1 of the five "no" examples (rows 0, 1, 5, 7, 13).
    EXPECT_EQ(testing(data, FoldScheme::Stratified), "4 7 11 12 13 | 1 3 5 6 9 | 0 2 8 10 | ");
    EXPECT_EQ(testing(data, FoldScheme::Shuffled), "1 3 9 11 13 | 0 4 5 8 10 | 2 6 7 12 | ");
    // A view of rows out of order deals as the table of those rows does.
    const std::vector<int> rows{13, 2, 7, 0, 11, 5, 9, 1, 12, 4};
    // A row view of the dataset must deal exactly as a table copied from the same rows does, for
    // all three schemes.
    const Dataset view = data.Rows(rows);
    const Dataset copied = Dataset::FromTable(SubTableOf(golf, rows));
    for (FoldScheme scheme : {FoldScheme::Stratified, FoldScheme::Shuffled, FoldScheme::Split})
        EXPECT_EQ(testing(view, scheme), testing(copied, scheme)) << static_cast<int>(scheme);
}

TEST(CrossValidation, FiguresDoNotDependOnTheThreadCount)
{
    const dTable t = Learnable(240);
    for (FoldScheme scheme : {FoldScheme::Stratified, FoldScheme::Split}) {
        CrossValidationOptions options;
        options.learners = {Learner::Aq, Learner::Cn2};
        options.scheme = scheme;
        options.folds = 6;
        options.trainPercent = 80;
        options.seed = 7;
        std::string first;
        for (int threads : {1, 2, 3, 12}) {
            options.threads = threads;
            RecordingSink sink;
            CrossValidation e;
            ASSERT_EQ(CrossValidate(t, "t.d", options, sink, e), EvaluationStatus::Done);
            // The messages of the folds (a learner's warnings) come in fold order too.
            std::string json = EvaluationJson(e) + EvaluationText(e) + EvaluationCsv(e);
            for (const std::string& text : sink.texts())
                json += text;
            if (first.empty())
                first = json;
            EXPECT_EQ(json, first) << threads;
            ASSERT_EQ(e.learners.size(), 2u);
            ASSERT_TRUE(e.paired.has_value());
            for (const LearnerEvaluation& l : e.learners) {
                ASSERT_EQ(l.folds.size(), 6u);
                int64_t errors = 0, tested = 0;
                for (const FoldOutcome& f : l.folds) {
                    errors += f.errors;
                    tested += f.testing;
                    EXPECT_EQ(f.confusion.Total(), f.testing);
                    EXPECT_GT(f.rules, 0);
                }
                EXPECT_EQ(l.errors, errors);
                EXPECT_EQ(l.tested, tested);
                // The diagonal of the summed matrix holds the correct answers.
                int64_t correct = 0;
                for (int r = 0; r < static_cast<int>(l.confusion.actual.size()); ++r)
                    correct += l.confusion.at(r, r);
                // Correct answers plus errors equal the examples tested, so an unclassified
                // example counts as an error.
                EXPECT_EQ(correct + l.errors, l.tested);
            }
        }
    }
}

namespace {

// Counts reports down from the given number. It asks to stop once none are left, so 0 stops at the
// first check. It also keeps the last done and total figures it was given.
class StopAfter : public Progress {
public:
    explicit StopAfter(int reports) : left_(reports) {}
    void Report(std::int64_t done, std::int64_t total, const std::string&) override
    {
        --left_;
        lastDone = done;
        lastTotal = total;
    }
    bool StopRequested() const override { return left_ <= 0; }
    std::int64_t lastDone = 0, lastTotal = 0;

private:
    int left_;
};

}  // namespace

TEST(CrossValidation, ProgressStopAndRefusals)
{
    const dTable t = Learnable(120);
    CrossValidationOptions options;
    options.folds = 4;
    options.learners = {Learner::Cn2, Learner::Aq};
    options.threads = 2;

    StopAfter listener(1000);
    RecordingSink sink;
    CrossValidation e;
    ASSERT_EQ(CrossValidate(t, "t.d", options, sink, e, &listener), EvaluationStatus::Done);
    // With 4 folds and 2 learners there are 8 units of work. The listener with 1000 reports never
    // asks to stop, and the last report is 8 of 8.
    EXPECT_EQ(listener.lastDone, 8);
    EXPECT_EQ(listener.lastTotal, 8);

    StopAfter stopper(0);
    EXPECT_EQ(CrossValidate(t, "t.d", options, sink, e, &stopper), EvaluationStatus::Stopped);
    // A stopped run leaves no learners in the result and shows no message.
    EXPECT_TRUE(e.learners.empty());
    EXPECT_TRUE(sink.shown.empty());

    // An inconsistent table refuses AQ on the first fold: one message, whatever
    // the threads did with the other folds.
    dTable conflicting = Classes("aabb");
    // The inconsistent flag is set by hand on a table that is not actually inconsistent, to make
    // AQ refuse.
    conflicting.inconsistent = true;
    options.folds = 2;
    options.learners = {Learner::Aq};
    ASSERT_EQ(CrossValidate(conflicting, "c.d", options, sink, e), EvaluationStatus::Refused);
    EXPECT_EQ(sink.texts(), std::vector<std::string>{StringText(msg::kInconsistent)});

    // Too few examples for the folds.
    RecordingSink few;
    options.folds = 5;
    // With four examples and five folds, only the too-few message appears, even though the table
    // is also flagged inconsistent.
    EXPECT_EQ(CrossValidate(conflicting, "c.d", options, few, e), EvaluationStatus::Refused);
    EXPECT_EQ(few.texts(), std::vector<std::string>{StringText(msg::kTooFewExamples)});
}

TEST(CrossValidation, ADatasetRunsAsItsTableDoes)
{
    const dTable t = Learnable(150);
    CrossValidationOptions options;
    options.learners = {Learner::Aq, Learner::Cn2StandardUnordered};
    options.folds = 5;
    options.threads = 2;
    const auto run = [&options](const auto& source, int folds) {
        options.folds = folds;
        RecordingSink sink;
        CrossValidation e;
        const EvaluationStatus status = CrossValidate(source, "t.d", options, sink, e);
        // The status is folded into the compared text as a number, so refusals, such as 151 folds
        // for 150 examples or 0 folds, must match between the dataset and the table as well as
        // their figures.
        std::string all = std::to_string(static_cast<int>(status)) + EvaluationJson(e);
        for (const std::string& text : sink.texts())
            all += text;
        return all;
    };
    const Dataset data = Dataset::FromTable(t, Dataset::Facts::ofSource);
    // Figures, and the refusals of too few examples and of no folds.
    for (int folds : {5, 151, 0})
        EXPECT_EQ(run(data, folds), run(t, folds)) << folds;
    // A dataset without columns is refused as a table in error is.
    RecordingSink sink;
    CrossValidation e;
    // An empty table gives a dataset with no columns, which is refused with the message for
    // learning from a table in error.
    EXPECT_EQ(CrossValidate(Dataset::FromTable(dTable(), Dataset::Facts::ofSource), "e.d", options, sink, e),
              EvaluationStatus::Refused);
    EXPECT_EQ(sink.texts(), std::vector<std::string>{StringText(msg::kTableErrorsLearn)});
}

// What each rule covers, worked out by hand on golf.d: ordered, a rule gets
// the examples that reach it; unordered, every example it covers.
TEST(RuleCoverage, OrderedAndUnorderedByHand)
{
    dTable golf;
    RecordingSink sink;
    ASSERT_TRUE(golf.LoadTable(ReadGolf(), sink));
    struct Case {
        const char* name;
        std::string rules;
        bool unordered;
        std::vector<std::vector<int>> covered, misclassified;
        std::vector<int> conditions;
    };
    // Ordered, each example goes only to the first rule that covers it, so the default rule, with
    // no conditions, gets the five rows left over. Unordered, both rules keep every example they
    // cover, and an example is misclassified for a rule when its class differs from the rule's
    // decision: rows 2, 3 and 11 for "humidity high → no".
    const std::vector<Case> cases = {
        {"ordered, ending with a default rule",
         "( outlook, overcast ) -> ( play, yes ) 4 4 \r\n( outlook, sunny ) ^ ( humidity, high ) -> ( play, no ) 3 3 "
         "\r\n( outlook, rain ) ^ ( windy, true ) -> ( play, no ) 2 2 \r\n( TRUE ) -> ( play, yes ) 9 14 \r\n",
         false,
         {{2, 6, 11, 12}, {0, 1, 7}, {5, 13}, {3, 4, 8, 9, 10}},
         {{}, {}, {}, {}},
         {1, 2, 2, 0}},
        {"unordered, overlapping rules",
         "( humidity, high ) -> ( play, no ) 1 1 \r\n( windy, false ) -> ( play, yes ) 1 1 \r\n",
         true,
         {{0, 1, 2, 3, 7, 11, 13}, {0, 2, 3, 4, 7, 8, 9, 12}},
         {{2, 3, 11}, {0, 7}},
         {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleSet rules;
        ASSERT_TRUE(rules.Load(c.rules, sink));
        rules.loadComplete = 1;
        CheckerOptions options;
        options.treatAsUnordered = c.unordered;
        const AccuracyRun run = RunRuleAccuracyTest(golf, "golf.d", rules, "r", options, sink);
        ASSERT_TRUE(run.ok);
        const std::vector<RuleCoverage> coverage = CoverageOfRules(rules, run.classification);
        ASSERT_EQ(coverage.size(), c.covered.size());
        for (size_t i = 0; i < coverage.size(); ++i) {
            EXPECT_EQ(coverage[i].covered, c.covered[i]) << i;
            EXPECT_EQ(coverage[i].misclassified, c.misclassified[i]) << i;
            EXPECT_EQ(coverage[i].conditions, c.conditions[i]) << i;
        }
    }
}
