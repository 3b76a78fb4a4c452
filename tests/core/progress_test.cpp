// The progress-and-stop hook of the long operations: with a hook that never
// stops, the result is the one made without a hook and the reports reach
// their total; a stop request answered at any of the moments the operation
// asks gives a stopped run without a result.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "veltrane/algorithms/classify.h"
#include "veltrane/algorithms/consistency.h"
#include "veltrane/algorithms/csv.h"
#include "veltrane/algorithms/learning.h"
#include "veltrane/algorithms/prepare.h"
#include "veltrane/algorithms/report.h"
#include "veltrane/algorithms/simplify.h"
#include "veltrane/model/progress.h"
#include "veltrane/model/ruleset.h"
#include "veltrane/model/table.h"

using namespace veltrane;

namespace {

// Answers "stop" from the (stopAt + 1)-th question on (never for -1) and
// keeps every report.
class ScriptedProgress : public Progress {
public:
    explicit ScriptedProgress(int stopAt = -1) : stopAt_(stopAt) {}
    struct Entry {
        std::int64_t done, total;
        std::string phase;
    };
    void Report(std::int64_t done, std::int64_t total, const std::string& phase) override
    {
        reports.push_back({done, total, phase});
    }
    bool StopRequested() const override
    {
        // asked_ counts every question, including the one answered with stop, so after a stop at
        // stopAt the count is stopAt + 1; the stop test relies on this to check that no question
        // follows a stop.
        const bool stop = stopAt_ >= 0 && asked_ >= stopAt_;
        ++asked_;
        return stop;
    }
    int asked() const { return asked_; }
    std::vector<Entry> reports;

private:
    int stopAt_;
    // Mutable because StopRequested is const yet still has to count.
    mutable int asked_ = 0;
};

// Builds a table text from a fixed seed: six attributes, where attribute a draws from 2 + a
// values, and a decision among three. With unknowns, each cell takes one extra draw and becomes ?
// when that draw is divisible by 11; otherwise a value is drawn.
std::string TableTextOf(int examples, unsigned seed, bool unknowns)
{
    std::mt19937 rng(seed);
    std::string text = "< a a a a a a d >\n[ c0 c1 c2 c3 c4 c5 class ]\n";
    for (int e = 0; e < examples; ++e) {
        for (int a = 0; a < 6; ++a)
            text += unknowns && rng() % 11 == 0 ? std::string("? ") : "v" + std::to_string(rng() % (2 + a)) + " ";
        text += "k" + std::to_string(rng() % 3) + " ;\n";
    }
    return text;
}

// NullSink takes the load's messages; the only check is that the load succeeds.
dTable Load(const std::string& text)
{
    dTable t;
    NullSink sink;
    EXPECT_TRUE(t.LoadTable(text, sink));
    return t;
}

// One operation run with a hook: its result as text ("" for none) and
// whether the run itself says it stopped (where it can say so).
struct Outcome {
    std::string result;
    // Left false where a case builds its outcome from the result alone.
    bool saysStopped = false;
};
using Operation = std::function<Outcome(Progress*)>;

struct Case {
    const char* name;
    Operation run;
};

std::vector<Case> Cases(const std::string& csvPath)
{
    // Static locals are built once per process, so both fixture tests and every case share the
    // same tables and rule sets.
    static const std::string plainText = TableTextOf(600, 7, false);
    static const std::string unknownText = TableTextOf(600, 8, true);
    // Not const, because CheckConsistency on this table sets its inconsistent flag, which the
    // consistency case reads.
    static dTable conflicting = Load(plainText);  // random rows repeat with other decisions
    // The conflict-free copy of the same rows, used by the learning, simplifying, binarizing,
    // splitting and writing cases.
    static const dTable plain = Load(ConflictFreeText(conflicting, CheckConsistency(conflicting).conflicts));
    static const dTable withUnknowns = Load(unknownText);
    // A fixed clock gives the same clock text in every run, so hooked and unhooked results can
    // compare equal.
    static const auto fixedClock = []() { return std::string("12:00:00"); };
    // Rules without absorption or dropping, so that both find work.
    static const auto learned = [](Learner learner) {
        NullSink sink;
        TableOptions options;
        options.absorption = false;
        options.dropDuringGeneration = false;
        return RunLearningCommand(learner, plain, options, sink, fixedClock).text;
    };
    static const auto rulesOf = [](const std::string& text) {
        NullSink sink;
        RuleSet r;
        r.Load(text, sink);
        return r;
    };
    static const std::string aqText = learned(Learner::Aq);
    static const RuleSet orderedRules = rulesOf(learned(Learner::Cn2));
    static const RuleSet unorderedRules = rulesOf(aqText);
    static const RuleSet doubledRules = rulesOf(aqText + aqText);  // absorption keeps one of each

    // Each helper returns a closure, so one case can run many times with different hooks.
    auto learn = [](Learner learner, bool absorption) {
        return [learner, absorption](Progress* p) {
            NullSink sink;
            TableOptions options;
            options.absorption = absorption;
            LearningResult r = RunLearningCommand(learner, plain, options, sink, fixedClock, p);
            return Outcome{r.text, r.stopped};
        };
    };
    // The rule-accuracy case tests the conflicting table against CN2's rules as ordered or AQ's
    // rules as unordered, with all three report sections on.
    auto test = [](bool unordered) {
        return [unordered](Progress* p) {
            NullSink sink;
            CheckerOptions options;
            options.treatAsUnordered = unordered;
            options.reportAttributes = options.reportConcepts = options.reportExamples = true;
            AccuracyRun r = RunRuleAccuracyTest(conflicting, "t.d", unordered ? unorderedRules : orderedRules, "t.r",
                                                options, sink, {}, p);
            return Outcome{r.report, r.stopped};
        };
    };
    // AQ's noise step, on a table with unknown values and conflicts: the
    // filling, the choice of a strength and both learnings report and stop.
    auto tolerant = [](int strength) {
        return [strength](Progress* p) {
            NullSink sink;
            TableOptions options;
            options.learners.aqNoiseStrength = strength;
            LearningResult r = RunLearningCommand(Learner::Aq, withUnknowns, options, sink, fixedClock, p);
            return Outcome{r.text, r.stopped};
        };
    };
    return {
        {"learn aq", learn(Learner::Aq, false)},
        {"learn aq, noise strength chosen", tolerant(-1)},
        {"learn aq, noise strength 3", tolerant(3)},
        {"learn aq, absorbed", learn(Learner::Aq, true)},
        {"learn cn2", learn(Learner::Cn2, true)},
        {"test ordered", test(false)},
        {"test unordered", test(true)},
        {"absorb",
         [](Progress* p) {
             NullSink sink;
             SimplifyResult r = ApplyAbsorption(plain, doubledRules, false, sink, p);
             // The removed count is appended so that any change in how many rules are removed
             // shows; when nothing is produced the result is empty.
             return Outcome{r.produced ? r.text + std::to_string(r.removed) : std::string(), r.stopped};
         }},
        {"drop conditions",
         [](Progress* p) {
             NullSink sink;
             SimplifyResult r = ApplyDroppingConditions(plain, unorderedRules, sink, p);
             return Outcome{r.produced ? r.text + std::to_string(r.removed) : std::string(), r.stopped};
         }},
        {"consistency",
         [](Progress* p) {
             ConsistencyResult r = CheckConsistency(conflicting, p);
             // The table's flag after a stop is checked on its own below.
             return Outcome{r.stopped ? std::string() : r.block + (conflicting.inconsistent ? "!" : "."), r.stopped};
         }},
        {"conflict removal",
         [](Progress* p) {
             ConsistencyResult r = CheckConsistency(conflicting);
             // Only ConflictFreeText gets the hook; the conflicts come from an unhooked check made
             // first.
             return Outcome{ConflictFreeText(conflicting, r.conflicts, p)};
         }},
        {"binarize",
         [](Progress* p) {
             NullSink sink;
             std::string text;
             // A refused binarize gives an empty result, which the listening test rejects.
             return Outcome{BinarizeTable(plain, sink, text, p) ? text : std::string()};
         }},
        {"replace unknowns",
         [](Progress* p) {
             NullSink sink;
             dTable out;
             return Outcome{ReplaceUnknowns(withUnknowns, sink, out, p) ? out.TableText() : std::string()};
         }},
        {"split",
         [](Progress* p) {
             NullSink sink;
             std::vector<SplitPart> parts;
             std::string all;
             // All parts are joined with their titles, so a difference in any part or title shows
             // in the comparison.
             if (SplitTable(plain, "t", 5, 70, sink, parts, p))
                 for (const SplitPart& part : parts)
                     all += part.trainingTitle + part.training.TableText() + part.testingTitle + part.testing.TableText();
             return Outcome{all};
         }},
        {"csv text",
         [](Progress* p) {
             // 3 MiB of x with a separator every 40 bytes: a newline where the offset is a
             // multiple of 400, and a comma otherwise.
             std::string data(3 << 20, 'x');
             for (size_t i = 0; i < data.size(); i += 40)
                 data[i] = i % 400 == 0 ? '\n' : ',';
             return Outcome{CsvTableText(data, p)};
         }},
        {"csv import",
         [csvPath](Progress* p) {
             NullSink sink;
             std::string text;
             return Outcome{ImportCsvFile(csvPath, sink, text, p) ? text : std::string()};
         }},
        {"load",
         [](Progress* p) {
             dTable t;
             NullSink sink;
             return Outcome{t.LoadTable(plainText, sink, p) ? t.TableText() : std::string()};
         }},
        {"write",
         [](Progress* p) {
             std::string out;
             plain.TableText(out, p);
             return Outcome{out};
         }},
    };
}

class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One file per test and process: ctest may run the tests of this
        // fixture at once, and other builds' tests may run beside them.
        csvPath_ = ::testing::TempDir() + "progress_" + std::to_string(getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".csv";
        // Writes about 2.5 MiB of CSV for the import case: a three-column header, then two data
        // rows repeated.
        std::FILE* f = std::fopen(csvPath_.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::string data = "a,b,class\n";
        while (data.size() < (5u << 20) / 2)
            data += "1,two,yes\n3,4,no\n";
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
    void TearDown() override { std::remove(csvPath_.c_str()); }
    std::string csvPath_;
};

TEST_F(ProgressTest, ListeningChangesNothingAndReachesTheTotal)
{
    for (const Case& c : Cases(csvPath_)) {
        SCOPED_TRACE(c.name);
        const Outcome silent = c.run(nullptr);
        // An empty result here would make the comparisons below, and the stop test's empty-result
        // check, prove nothing.
        ASSERT_FALSE(silent.result.empty());
        ScriptedProgress listener;
        const Outcome heard = c.run(&listener);
        EXPECT_EQ(heard.result, silent.result);
        EXPECT_FALSE(heard.saysStopped);
        EXPECT_FALSE(listener.stopped());
        ASSERT_FALSE(listener.reports.empty());
        // At least one stop question must be asked, or the stop test would have no point to stop
        // at.
        EXPECT_GT(listener.asked(), 0);
        const ScriptedProgress::Entry& last = listener.reports.back();
        // The final report must show the work as complete and carry a non-empty phase text.
        EXPECT_EQ(last.done, last.total);
        EXPECT_FALSE(last.phase.empty());
        for (const auto& r : listener.reports) {
            EXPECT_LE(r.done, r.total);
            EXPECT_GE(r.done, 0);
        }
    }
}

TEST_F(ProgressTest, AStopAtAnyQuestionGivesAStoppedRunWithoutResult)
{
    for (const Case& c : Cases(csvPath_)) {
        SCOPED_TRACE(c.name);
        ScriptedProgress counter;
        c.run(&counter);
        const int questions = counter.asked();
        // Stops at the first, second, middle and last question counted in the unstopped run;
        // indices outside 0..questions - 1 are skipped, so with a single question only index 0
        // runs.
        for (int at : {0, 1, questions / 2, questions - 1}) {
            if (at < 0 || at >= questions)
                continue;
            SCOPED_TRACE(at);
            ScriptedProgress stopper(at);
            const Outcome stopped = c.run(&stopper);
            EXPECT_TRUE(stopper.stopped());
            EXPECT_EQ(stopped.result, "");
            EXPECT_EQ(stopper.asked(), at + 1) << "asked again after the stop";
        }
    }
}

TEST(ProgressHook, AStoppedCheckLeavesTheTableFlagAsItWas)
{
    dTable t = Load("< a d >\n[ x c ]\n1 p ;\n1 q ;\n");
    // The flag is cleared first so that only the check's own effect shows; the two rows share x
    // but differ in decision, so a full check finds a conflict.
    t.inconsistent = false;
    ScriptedProgress stopper(0);
    ConsistencyResult r = CheckConsistency(t, &stopper);
    EXPECT_TRUE(r.stopped);
    // A stop at the first question leaves both the result and the table's flag unset, while the
    // complete check after it sets them.
    EXPECT_FALSE(r.inconsistent());
    EXPECT_FALSE(t.inconsistent);
    EXPECT_TRUE(CheckConsistency(t).inconsistent());
    EXPECT_TRUE(t.inconsistent);
}

TEST(ProgressHook, PhaseTextsGroupThousands)
{
    // Numbers in phase texts get a comma every three digits, and a negative number keeps its sign
    // in front.
    EXPECT_EQ(CountPhase("example", 40000, 100000), "example 40,000 of 100,000");
    EXPECT_EQ(CountPhase("concept", 3, 7), "concept 3 of 7");
    EXPECT_EQ(GroupedNumber(1234567), "1,234,567");
    EXPECT_EQ(GroupedNumber(0), "0");
    EXPECT_EQ(GroupedNumber(-1000), "-1,000");
}

}  // namespace
