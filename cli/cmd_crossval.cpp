// Cross-validation: crossval aq|cn2 TABLE.d. For every split of the table,
// learn on the training part and run the Rule Accuracy Test of the learned
// rules on the testing part.
#include <algorithm>
#include <cmath>

#include "algorithms/api.h"
#include "algorithms/classify.h"
#include "algorithms/learning.h"
#include "algorithms/prepare.h"
#include "cli/test_options.h"
#include "model/table_options.h"

namespace veltrane::cli {
namespace {

// Writes the messages of an outcome as message boxes: its notes, then the refusal.
template <typename T>
void Show(const Outcome<T>& outcome, MessageSink& sink)
{
    for (const Message& note : outcome.notes)
        sink.show(note.kind, MessageSink::kCaption, note.text);
    if (!outcome)
        sink.show(outcome.refusal().kind, MessageSink::kCaption, outcome.refusal().text);
}

int CrossValidate(const std::vector<std::string>& argv)
{
    auto names = WithCommon(TestOptionNames());
    for (const auto& [name, takesValue] : TableSettingOptions())
        names[name] = takesValue;
    Args args(argv, names);
    if (args.positional.size() != 2)
        throw UsageError{"expected a learner (aq or cn2) and one input file"};
    const std::string& which = args.positional[0];
    if (which != "aq" && which != "cn2")
        throw UsageError{"the learner is aq or cn2, not '" + which + "'"};
    const Learner learner = which == "aq" ? Learner::Aq : Learner::Cn2;
    const TableSettings settings = ReadTableSettings(args);
    const TestSettings test = ReadTestSettings(args);
    const TableOptions& tableOptions = settings.options;

    StderrSink sink;
    LoadedTable t = LoadTableFile(args.positional[1], args, sink, settings.unknownChar, settings.maxStar);
    if (t.table.inError) {
        sink.error(StringText(msg::kTableErrorsLearn));
        return kRefused;
    }
    if (!CanSplit(t.table, settings.options.subTableCount, sink))
        return kRefused;
    const int trainingSize = TrainingSize(t.table.exampleCount, settings.options.trainPercent);
    LearnOptions learnOptions;
    learnOptions.table = tableOptions;
    learnOptions.maxStar = settings.maxStar;
    const Dataset data = Dataset::FromTable(t.table);
    const int examples = data.rows();
    const int n = std::clamp(trainingSize, 0, examples);

    // Each fold is a pair of views of the table in Split's cyclic walk; like
    // the sub-tables of Split they carry the table's facts along.
    std::vector<double> rates;
    std::string out;
    for (int r = 0; r < settings.options.subTableCount; ++r) {
        std::vector<int> training, testing;
        int index = static_cast<int>(static_cast<long long>(r) * n % examples);
        for (int i = 0; i < examples; ++i) {
            (i < n ? training : testing).push_back(index);
            if (++index == examples)
                index = 0;
        }
        const Dataset trainingPart = data.Rows(std::move(training), Dataset::Facts::ofSource);
        const Dataset testingPart = data.Rows(std::move(testing), Dataset::Facts::ofSource);
        Outcome<RuleModel> learned = learner == Learner::Aq ? LearnAq(trainingPart, learnOptions)
                                                            : LearnCn2(trainingPart, learnOptions);
        Show(learned, sink);
        if (!learned)
            return kRefused;
        ClassifyOptions classify;
        classify.unordered = test.unordered ? *test.unordered : learned->unordered;
        classify.vote = test.options.voteFormula;
        classify.allowDefaultRule = test.options.allowDefaultRule;
        Outcome<Evaluation> run = Evaluate(*learned, testingPart, classify);
        Show(run, sink);
        if (!run)
            return kRefused;
        rates.push_back(run->errorRate());
        AppendFormat(out, "Fold %d: training %d, testing %d, error rate %4.3f percent\r\n", r + 1,
                     trainingPart.rows(), testingPart.rows(), run->errorRate());
    }

    // Left-to-right sums, divided by the number of folds (population deviation).
    double sum = 0.0;
    for (double rate : rates)
        sum += rate;
    const double folds = static_cast<double>(rates.size());
    const double mean = sum / folds;
    double squares = 0.0;
    for (double rate : rates)
        squares += (rate - mean) * (rate - mean);
    const double deviation = std::sqrt(squares / folds);
    AppendFormat(out, "Mean error rate: %4.3f percent\r\n", mean);
    AppendFormat(out, "Standard deviation: %4.3f percent\r\n", deviation);
    WriteOutput(args, out);
    return kDone;
}

const Registrar kCrossval({"crossval",
                           "crossval aq|cn2 TABLE.d [--subtables K] [--train P] [table settings] "
                           "[--ordered|--unordered] [--no-default-rule] "
                           "[--vote strength|spec-strength|spec-strength-spread] [-o FILE]",
                           "learn on each split of a table and test the rules on the rest",
                           "Splits the table as split does (K sub-tables, P percent for training), learns\n"
                           "rules with AQ or CN2 on each training part and runs the Rule Accuracy Test of\n"
                           "them on its testing part: one line per fold, then the mean error rate and the\n"
                           "standard deviation over the folds. Table settings: --unknown-char C,\n"
                           "--maxstar N, --threshold X, --negation on|off, --drop-during on|off,\n"
                           "--drop-after on|off, --absorption on|off. The rules keep their own order unless\n"
                           "--ordered or --unordered is given.\n",
                           CrossValidate});

}  // namespace
}  // namespace veltrane::cli
