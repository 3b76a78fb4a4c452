// The typed face of the core: datasets and their views with their facts,
// learning into rule models, refusals as values, and evaluation, each checked
// against the text-based commands that the windows and the CLI run.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "veltrane/algorithms/api.h"
#include "veltrane/algorithms/consistency.h"
#include "veltrane/algorithms/distribution_vote.h"
#include "veltrane/algorithms/learning.h"
#include "random_table.h"

using namespace veltrane;

namespace {

std::string Example(const std::string& name)
{
    std::ifstream in(std::string(VELTRANE_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A table loaded as its window loads it: the load, then the silent consistency check.
dTable Loaded(const std::string& text)
{
    dTable t;
    NullSink quiet;
    EXPECT_TRUE(t.LoadTable(text, quiet));
    CheckConsistency(t);
    return t;
}

const char* kConflicting = "< a a d >\r\n[ x y c ]\r\n1 1 p ;\r\n1 1 q ;\r\n2 1 p ;\r\n";

}  // namespace

TEST(Dataset, FactsAndViews)
{
    Outcome<Dataset> data = ReadDataset(kConflicting);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->rows(), 3);
    EXPECT_EQ(data->columns(), 3);
    EXPECT_EQ(data->decisionColumn(), 2);
    EXPECT_TRUE(data->inconsistent());
    EXPECT_FALSE(data->hasUnknowns());
    EXPECT_EQ(data->row(1), (std::vector<int>{1, 1, 2}));

    // A view has facts of its own, unless it is cut as a copy of the table.
    const Dataset own = data->Rows({2, 0});
    EXPECT_FALSE(own.inconsistent());
    EXPECT_EQ(own.row(0), (std::vector<int>{2, 1, 1}));
    EXPECT_TRUE(data->Rows({2, 0}, Dataset::Facts::ofSource).inconsistent());

    Outcome<Dataset> unknowns = ReadDataset("< a d >\r\n[ x c ]\r\n1 p ;\r\n? q ;\r\n");
    ASSERT_TRUE(unknowns);
    EXPECT_TRUE(unknowns->hasUnknowns());
    EXPECT_FALSE(unknowns->Rows({0}).hasUnknowns());
    // Another character marks unknown values when the table says so.
    EXPECT_FALSE(ReadDataset("< a d >\r\n[ x c ]\r\n1 p ;\r\n? q ;\r\n", '*')->hasUnknowns());
}

namespace {

// Every code, the schema and the facts of two datasets.
void ExpectSameDataset(const Dataset& a, const Dataset& b, const std::string& what)
{
    ASSERT_EQ(a.rows(), b.rows()) << what;
    ASSERT_EQ(a.columns(), b.columns()) << what;
    EXPECT_EQ(a.schema().names, b.schema().names) << what;
    EXPECT_EQ(a.schema().flagLetters, b.schema().flagLetters) << what;
    EXPECT_EQ(a.decisionColumn(), b.decisionColumn()) << what;
    EXPECT_EQ(a.schema().unknownChar, b.schema().unknownChar) << what;
    for (int c = 0; c < a.columns(); ++c)
        EXPECT_EQ(a.schema().values[static_cast<size_t>(c)].values(), b.schema().values[static_cast<size_t>(c)].values())
            << what;
    EXPECT_EQ(a.RowCodes(), b.RowCodes()) << what;
    EXPECT_EQ(a.hasUnknowns(), b.hasUnknowns()) << what;
    EXPECT_EQ(a.inconsistent(), b.inconsistent()) << what;
}

}  // namespace

// A table handed over to a dataset gives the dataset that a copy of it
// gives, however many blocks of rows its codes take, and is left empty.
TEST(Dataset, TakenOverFromATable)
{
    property::Rng rng(99);
    property::TableShape shape;
    shape.unknownDecisions = true;
    std::vector<dTable> tables;
    for (int round = 0; round < 40; ++round) {
        dTable t;
        ASSERT_TRUE(property::LoadGrid(property::RandomGrid(rng, shape), t));
        tables.push_back(std::move(t));
    }
    // Long tables whose codes span many pages and blocks, one of one column.
    for (int columns : {1, 7, 300}) {
        std::string text = property::TableHeader(columns, columns / 2);
        for (int k = 0; k < 600000 / columns; ++k) {
            for (int c = 0; c < columns; ++c)
                text += (k * 7 + c) % 11 == 0 ? " ?" : " v" + std::to_string((k * 31 + c * 17) % (3 + c % 5));
            text += " ;\n";
        }
        dTable t;
        NullSink quiet;
        ASSERT_TRUE(t.LoadTable(text, quiet));
        tables.push_back(std::move(t));
    }
    for (size_t i = 0; i < tables.size(); ++i) {
        dTable& t = tables[i];
        CheckConsistency(t);
        t.unknownChar = i % 2 == 0 ? '?' : '*';
        for (Dataset::Facts facts : {Dataset::Facts::Own, Dataset::Facts::ofSource, Dataset::Facts::clean}) {
            const Dataset copied = Dataset::FromTable(t, facts);
            dTable handed = t;
            const Dataset moved = Dataset::FromTable(std::move(handed), facts);
            ExpectSameDataset(moved, copied, "table " + std::to_string(i));
            EXPECT_TRUE(handed.empty());
            EXPECT_EQ(handed.exampleCount, 0);
            EXPECT_TRUE(handed.examples.empty());
        }
    }
}

TEST(Dataset, TextReadAndWritten)
{
    const std::string golf = Example("golf.d");
    Outcome<Dataset> data = ReadDataset(golf);
    ASSERT_TRUE(data);
    EXPECT_EQ(WriteDataset(*data), Loaded(golf).TableText());
    EXPECT_EQ(WriteDataset(*ReadDataset(WriteDataset(*data))), WriteDataset(*data));

    Outcome<Dataset> bad = ReadDataset("< a d >\r\n[ x c ]\r\n1 p ;\r\n2 ;\r\n");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.refusal().kind, MessageKind::Error);
    EXPECT_NE(bad.refusal().text.find("error in example: 2"), std::string::npos);

    // A text read and given back gives the same dataset or the same refusal.
    for (const std::string& text : {golf, std::string(kConflicting), std::string("< a d >\r\n[ x c ]\r\n1 p ;\r\n2 ;\r\n"),
                                    std::string("< d > [ c ]"),
                                    std::string("< a x a d >\r\n[ u v w c ]\r\n* 1 * p ;\r\n2 * * q ;\r\n* 2 * q ;\r\n"),
                                    std::string("< a x d >\r\n[ u v c ]\r\n1 * p ;\r\n1 2 q ;\r\n")}) {
        std::string taken = text;
        Outcome<Dataset> consumed = ReadDatasetConsuming(taken, '*');
        EXPECT_TRUE(taken.empty());
        Outcome<Dataset> read = ReadDataset(text, '*');
        ASSERT_EQ(consumed.ok(), read.ok()) << text;
        if (read) {
            ExpectSameDataset(*consumed, *read, text);
            // The codes go straight into the columns: the dataset of the
            // table read row by row, its facts included.
            dTable table;
            table.unknownChar = '*';
            NullSink quiet;
            ASSERT_TRUE(table.LoadTable(text, quiet));
            ExpectSameDataset(*read, Dataset::FromTable(table), text);
        }
        else
            EXPECT_EQ(consumed.refusal().text, read.refusal().text);
    }
}

// A view of a view reads the rows of its source that it names, and its
// codes lie in one piece exactly when those are the source's first rows in order.
TEST(Dataset, ViewsOfViews)
{
    Outcome<Dataset> data = ReadDataset(Example("golf.d"));
    ASSERT_TRUE(data);
    struct Case {
        std::vector<int> first, second;
        bool inPlace;
    };
    const std::vector<Case> cases = {
        {{0, 1, 2, 3}, {0, 1}, true},
        {{3, 2, 1, 0}, {3, 2}, true},
        {{5, 1, 4}, {1, 2}, false},
        {{0, 1, 2}, {}, true},
        {{2, 0}, {1}, true},
        {{1, 2}, {0}, false},
    };
    for (const Case& c : cases) {
        const Dataset second = data->Rows(c.first).Rows(c.second);
        ASSERT_EQ(second.rows(), static_cast<int>(c.second.size()));
        for (size_t k = 0; k < c.second.size(); ++k)
            EXPECT_EQ(second.row(static_cast<int>(k)), data->row(c.first[static_cast<size_t>(c.second[k])]));
        EXPECT_EQ(second.columnCodes(0) != nullptr, c.inPlace);
        EXPECT_EQ(second.sourceRows() == nullptr, c.inPlace);
    }
}

// A conflicting table is refused by AQ even when nobody ran the consistency
// check on it (it once gave "( TRUE ) -> ( c, p )" as a success).
TEST(TypedLearning, RefusalsAsValues)
{
    dTable unchecked;
    NullSink quiet;
    ASSERT_TRUE(unchecked.LoadTable("< a a d >\r\n[ a b c ]\r\n1 1 p ;\r\n1 1 q ;\r\n", quiet));
    ASSERT_FALSE(unchecked.inconsistent);
    Outcome<RuleModel> aq = LearnAq(Dataset::FromTable(unchecked));
    ASSERT_FALSE(aq);
    EXPECT_EQ(aq.refusal().kind, MessageKind::Warning);
    EXPECT_EQ(aq.refusal().text, StringText(msg::kInconsistent));
    EXPECT_TRUE(LearnCn2(Dataset::FromTable(unchecked)));

    struct Case {
        const char* table;
        MessageKind kind;
        int id;
    };
    for (const Case& c : {Case{"< a d >\r\n[ x c ]\r\n1 p ;\r\n? q ;\r\n", MessageKind::Error, msg::kHasUnknowns}}) {
        Outcome<Dataset> data = ReadDataset(c.table);
        ASSERT_TRUE(data);
        for (bool aqLearner : {true, false}) {
            Outcome<RuleModel> learned = aqLearner ? LearnAq(*data) : LearnCn2(*data);
            ASSERT_FALSE(learned);
            EXPECT_EQ(learned.refusal().kind, c.kind);
            EXPECT_EQ(learned.refusal().text, StringText(c.id));
        }
    }
    Outcome<RuleModel> none = LearnCn2(Dataset());
    ASSERT_FALSE(none);
    EXPECT_EQ(none.refusal().text, StringText(msg::kTableErrorsLearn));
    Outcome<Dataset> golf = ReadDataset(Example("golf.d"));
    Outcome<RuleModel> noRows = LearnAq(golf->Rows({}));
    ASSERT_FALSE(noRows);
    EXPECT_EQ(noRows.refusal().text, StringText(msg::kTableErrorsLearn));
}

// The star width comes from the table settings unless the options name one.
TEST(TypedLearning, StarWidthFromTheSettingsOrTheOptions)
{
    const Dataset data = *ReadDataset("< a a d >\n[ x y d ]\n"
                                      "b c P ;\nc b Q ;\nc c P ;\na c Q ;\nb c P ;\na a P ;\na b P ;\n");
    LearnOptions wide;
    LearnOptions bySettings;
    bySettings.table.maxStar = 1;
    LearnOptions byOption;
    byOption.table.maxStar = 15;
    byOption.maxStar = 1;
    const std::string narrow = WriteRules(*LearnAq(data, bySettings));
    EXPECT_EQ(WriteRules(*LearnAq(data, byOption)), narrow);
    EXPECT_NE(WriteRules(*LearnAq(data, wide)), narrow);
}

// The typed learners write the same rule sets as the learning command, and
// their models test as the Rule Accuracy Test tests the written text.
TEST(TypedLearning, SameRulesAndFiguresAsTheCommands)
{
    const auto fixed = [] { return std::string("12:00:00"); };
    for (const char* name : {"golf.d", "lenses.d", "conflicts.d"}) {
        const dTable table = Loaded(Example(name));
        const Dataset data = Dataset::FromTable(table);
        for (bool aq : {true, false}) {
            for (bool absorption : {true, false}) {
                SCOPED_TRACE(std::string(name) + (aq ? " aq" : " cn2") + (absorption ? "" : " no absorption"));
                LearnOptions options;
                options.table.absorption = absorption;
                NullSink quiet;
                const LearningResult command =
                    RunLearningCommand(aq ? Learner::Aq : Learner::Cn2, table, options.table, quiet, fixed);
                Outcome<RuleModel> model = aq ? LearnAq(data, options) : LearnCn2(data, options);
                ASSERT_EQ(model.ok(), command.ok);
                if (!command.ok)
                    continue;
                const std::string header = "! Start Time: 12:00:00\r\n! Stop Time: 12:00:00\r\n";
                EXPECT_EQ(WriteRules(*model, header), command.text);

                RuleSet rules;
                ASSERT_TRUE(rules.Load(command.text, quiet));
                EXPECT_EQ(model->unordered, rules.unordered == 1);
                const RuleSet converted = ToRuleSet(*model);
                for (int i = 0; i < rules.ruleCount; ++i)
                    EXPECT_EQ(converted.RuleText(i, true, true), rules.RuleText(i, true, true));
                EXPECT_EQ(converted.conditionCounts, rules.conditionCounts);

                for (VoteFormula vote : {VoteFormula::Strength, VoteFormula::SpecificityStrengthPerSpread}) {
                    CheckerOptions checker = InitialCheckerOptions(rules, vote);
                    const AccuracyRun run = RunRuleAccuracyTest(table, name, rules, "r", checker, quiet);
                    ClassifyOptions classify;
                    classify.vote = vote;
                    Outcome<Evaluation> evaluation = Evaluate(*model, data, classify);
                    ASSERT_EQ(evaluation.ok(), run.ok);
                    if (!run.ok)
                        continue;
                    EXPECT_EQ(evaluation->predicted, run.classification.predicted);
                    EXPECT_EQ(evaluation->counts.correct, run.counts.correct);
                    EXPECT_EQ(evaluation->errorRate(), run.errorRate());
                    for (int r = 0; r < data.rows(); ++r)
                        EXPECT_EQ(Classify(*model, data, r, classify), run.classification.predicted[static_cast<size_t>(r)]);
                }
            }
        }
    }
}

// Every learner goes through the one procedure: AQ and CN2 refuse unknown
// values (and AQ conflicts) where the others learn from them, AQ and CN2
// learn no rule from no examples where the others refuse, and the start hook
// runs once the refusals are past.
TEST(TypedLearning, EveryLearnerThroughOneProcedure)
{
    const Dataset golf = *ReadDataset(Example("golf.d"));
    const Dataset unknowns = *ReadDataset("< a d >\r\n[ x c ]\r\n1 p ;\r\n? q ;\r\n2 q ;\r\n");
    const Dataset conflicting = *ReadDataset(kConflicting);
    const Dataset none = golf.Rows({});
    LearnOptions tolerant;
    tolerant.table.learners.aqNoiseStrength = 2;
    struct Case {
        Learner learner;
        const Dataset& data;
        int refusal;  // 0: learned
        LearnOptions options = {};
    } cases[] = {
        {Learner::Aq, unknowns, msg::kHasUnknowns},
        {Learner::Cn2, unknowns, msg::kHasUnknowns},
        {Learner::Aq, unknowns, 0, tolerant},
        {Learner::Cn2Standard, unknowns, 0},
        {Learner::Ripper, unknowns, 0},
        {Learner::Aq, conflicting, msg::kInconsistent},
        {Learner::Cn2, conflicting, 0},
        {Learner::Cn2StandardUnordered, conflicting, 0},
        {Learner::Aq, none, 0},
        {Learner::Cn2, none, 0},
        {Learner::Cn2Standard, none, msg::kTableErrorsLearn},
        {Learner::Ripper, Dataset(), msg::kTableErrorsLearn},
        {Learner::Aq, Dataset(), msg::kTableErrorsLearn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(&c - cases));
        int started = 0;
        LearnHooks hooks;
        hooks.started = [&started] { ++started; };
        Outcome<RuleModel> learned = Learn(c.learner, c.data, c.options, nullptr, hooks);
        EXPECT_EQ(learned.ok(), c.refusal == 0);
        EXPECT_EQ(started, learned.ok() ? 1 : 0);
        if (!learned) {
            EXPECT_EQ(learned.refusal().text, StringText(c.refusal));
        } else if (c.data.rows() == 0) {
            // AQ learns no rule; CN2 its default rule alone.
            EXPECT_EQ(learned->size(), c.learner == Learner::Aq ? 0 : 1);
        }
    }
}

// Cross-validation tests the models it learns as the rule sets their texts
// load as: the direct conversion must give the same rule set for every learner.
TEST(TypedLearning, EveryModelConvertsToTheRuleSetItsTextLoadsAs)
{
    const Learner learners[] = {Learner::Aq, Learner::Cn2, Learner::Cn2Standard, Learner::Cn2StandardUnordered,
                                Learner::Ripper};
    for (const char* name : {"golf.d", "lenses.d", "conflicts.d"}) {
        const Dataset data = *ReadDataset(Example(name));
        for (Learner learner : learners) {
            for (bool negated : {false, true}) {
                SCOPED_TRACE(std::string(name) + " learner " + std::to_string(static_cast<int>(learner)) +
                             (negated ? " negated" : ""));
                LearnOptions options;
                options.table.allowNegation = negated;
                options.table.learners.negated = negated;
                Outcome<RuleModel> model = Learn(learner, data, options);
                // A text without a rule does not load (cross-validation then tests no rule).
                if (!model || model->size() == 0)
                    continue;
                NullSink quiet;
                RuleSet loaded;
                ASSERT_TRUE(loaded.Load(WriteRules(*model, "! Start Time: T\r\n! Stop Time: T\r\n"), quiet));
                const RuleSet converted = ToRuleSet(*model);
                ASSERT_EQ(converted.ruleCount, loaded.ruleCount);
                EXPECT_EQ(converted.unordered, loaded.unordered);
                EXPECT_EQ(converted.conditionCounts, loaded.conditionCounts);
                EXPECT_EQ(converted.strengths, loaded.strengths);
                EXPECT_EQ(converted.spreads, loaded.spreads);
                for (int i = 0; i < loaded.ruleCount; ++i)
                    EXPECT_EQ(converted.RuleText(i, true, true), loaded.RuleText(i, true, true));
            }
        }
    }
}

TEST(TypedEvaluation, RefusalsAndLoadedRules)
{
    const Dataset golf = *ReadDataset(Example("golf.d"));
    Outcome<RuleSet> rules = ReadRules(Example("golf.r"));
    ASSERT_TRUE(rules);
    Outcome<RuleModel> coded = CodeRuleSet(*rules, golf);
    ASSERT_TRUE(coded);
    NullSink quiet;
    dTable table = golf.ToTable();
    const AccuracyRun run =
        RunRuleAccuracyTest(table, "golf.d", *rules, "golf.r", InitialCheckerOptions(*rules), quiet);
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(Evaluate(*coded, golf)->predicted, run.classification.predicted);

    // A CN2 list holds a default rule: it cannot be read as unordered.
    Outcome<RuleModel> list = LearnCn2(golf);
    ClassifyOptions unordered;
    unordered.unordered = true;
    Outcome<Evaluation> refused = Evaluate(*list, golf, unordered);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.refusal().text, text::kRemoveDefaultRule);

    // Rules about columns the dataset lacks do not apply to it.
    Outcome<RuleSet> foreign = ReadRules("( colour, red ) -> ( play, yes ) 1 1\r\n");
    ASSERT_TRUE(foreign);
    Outcome<RuleModel> none = CodeRuleSet(*foreign, golf);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.refusal().text, StringText(msg::kNoRuleApplies));
    EXPECT_FALSE(ReadRules("nothing here at all"));
}

// A code that no example of a view holds may still be a value of its source:
// a condition on a value the dataset lacks stays unmet on the whole source
// (it once took the code of rain, a value the rows of the view lacked).
TEST(TypedEvaluation, RulesCodedOnAViewHoldOnTheirSource)
{
    const Dataset golf = *ReadDataset(Example("golf.d"));
    const Dataset noRain = golf.Rows({0, 1, 2});
    Outcome<RuleModel> coded = CodeRuleSet(*ReadRules("( outlook, foggy ) -> ( play, yes ) 1 1\r\n"), noRain);
    ASSERT_TRUE(coded);
    EXPECT_EQ(Evaluate(*coded, golf)->predicted, std::vector<int>(14, 0));
    EXPECT_EQ(WriteRules(*coded).find("rain"), std::string::npos);
}

namespace {

// A table of 9,000 examples (three blocks of the engine) with a column of
// about 90 values, which a block tests example by example, and unknown values.
std::string NoisyTable()
{
    std::string text = "< a a a d >\r\n[ few many gaps class ]\r\n";
    unsigned state = 12345;
    const auto next = [&state](unsigned n) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % n;
    };
    for (int k = 0; k < 9000; ++k) {
        const unsigned few = next(3), many = next(90), gaps = next(5);
        const unsigned cls = next(10) == 0 ? next(3) : many < 9 ? many % 3 : few;
        text += "f" + std::to_string(few) + " m" + std::to_string(many) + " " +
                (gaps == 0 ? std::string("?") : "g" + std::to_string(gaps % 2)) + " c" + std::to_string(cls) + " ;\r\n";
    }
    return text;
}

void ExpectSameCounts(const OutcomeCounts& a, const OutcomeCounts& b)
{
    EXPECT_EQ(a.concepts, b.concepts);
    EXPECT_EQ(a.inConcept, b.inConcept);
    EXPECT_EQ(a.notClassified, b.notClassified);
    EXPECT_EQ(a.incorrect, b.incorrect);
    EXPECT_EQ(a.correct, b.correct);
    EXPECT_EQ(a.missedTotal, b.missedTotal);
    EXPECT_EQ(a.errorRate, b.errorRate);
}

}  // namespace

// Evaluate reads a dataset and its views in place: on every view it gives
// the predictions and figures that the Rule Accuracy Test gives on the table
// of the view's rows, for each procedure and vote, and Classify gives each
// row's decision alone.
TEST(TypedEvaluation, ViewsReadInPlaceTestAsTheTablesOfTheirRows)
{
    const Dataset data = *ReadDataset(NoisyTable());
    std::vector<int> all(static_cast<size_t>(data.rows()));
    for (int k = 0; k < data.rows(); ++k)
        all[static_cast<size_t>(k)] = k;
    std::vector<int> shuffled = all;
    std::reverse(shuffled.begin(), shuffled.end());
    std::rotate(shuffled.begin(), shuffled.begin() + 4321, shuffled.end());
    const Dataset training = data.Rows(std::vector<int>(all.begin(), all.begin() + 2000));
    const dTable trainingTable = training.ToTable();
    const struct {
        const char* name;
        Dataset view;
    } views[] = {
        {"all", data},
        {"shuffled", data.Rows(shuffled)},
        {"tail", data.Rows(std::vector<int>(all.begin() + 4000, all.end()))},
        {"one row", data.Rows({8999})},
        {"no rows", data.Rows({})},
    };
    struct Options {
        std::optional<bool> unordered;
        VoteFormula vote = VoteFormula::SpecificityStrength;
        bool allowDefaultRule = true;
        bool distribution = false;
    };
    const Options options[] = {
        {},
        {false, VoteFormula::SpecificityStrength, false},
        {true, VoteFormula::Strength},
        {true, VoteFormula::SpecificityStrengthPerSpread},
        {std::nullopt, VoteFormula::Strength, true, true},
        {std::nullopt, VoteFormula::Strength, false, true},
    };
    for (Learner learner : {Learner::Ripper, Learner::Cn2StandardUnordered}) {
        const Outcome<RuleModel> model = Learn(learner, training);
        ASSERT_TRUE(model);
        ASSERT_GT(model->size(), 1) << WriteRules(*model);
        const RuleSet rules = ToRuleSet(*model);
        for (const auto& v : views) {
            const dTable table = v.view.ToTable();
            for (const Options& o : options) {
                SCOPED_TRACE(std::string(v.name) + " learner " + std::to_string(static_cast<int>(learner)) +
                             " option " + std::to_string(&o - options));
                ClassifyOptions classify;
                classify.unordered = o.unordered;
                classify.vote = o.vote;
                classify.allowDefaultRule = o.allowDefaultRule;
                classify.training = o.distribution ? &training : nullptr;
                CheckerOptions checker = InitialCheckerOptions(rules, o.vote);
                checker.treatAsUnordered = o.unordered.value_or(model->unordered);
                checker.allowDefaultRule = o.allowDefaultRule;
                NullSink quiet;
                const AccuracyRun run =
                    o.distribution
                        ? RunDistributionAccuracyTest(table, "t", rules, "r", trainingTable, checker, quiet)
                        : RunRuleAccuracyTest(table, "t", rules, "r", checker, quiet);
                const Outcome<Evaluation> evaluation = Evaluate(*model, v.view, classify);
                ASSERT_EQ(evaluation.ok(), run.ok);
                if (!run.ok)
                    continue;
                EXPECT_EQ(evaluation->predicted, run.classification.predicted);
                ExpectSameCounts(evaluation->counts, run.counts);
                for (int r = 0; r < v.view.rows(); r += 997)
                    EXPECT_EQ(Classify(*model, v.view, r, classify), run.classification.predicted[static_cast<size_t>(r)]);
            }
        }
    }
}
