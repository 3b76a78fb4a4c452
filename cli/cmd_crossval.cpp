// Cross-validation: crossval aq|cn2 TABLE.d. For every split of the table,
// learn on the training part and run the Rule Accuracy Test of the learned
// rules on the testing part.
#include <cmath>

#include "algorithms/classify.h"
#include "algorithms/learning.h"
#include "algorithms/prepare.h"
#include "cli/learners.h"
#include "cli/test_options.h"
#include "model/table_options.h"

namespace veltrane::cli {
namespace {

int CrossValidate(const std::vector<std::string>& argv)
{
    auto names = WithCommon(TestOptionNames());
    for (const auto& [name, takesValue] : TableSettingOptions())
        names[name] = takesValue;
    names.merge(LearnerOptionNames());
    Args args(argv, names);
    if (args.positional.size() != 2)
        throw UsageError{std::string("expected a learner (") + kLearnerNames + ") and one input file"};
    // For cn2-standard, --unordered also asks for the unordered form.
    const ChosenLearner learner = ChooseLearner(args.positional[0], args.has("unordered"));
    TableSettings settings = ReadTableSettings(args);
    ReadLearnerOptions(args, settings.options.learners);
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

    // One split at a time, so that only one pair of sub-tables is held.
    std::vector<double> rates;
    std::string out;
    for (int r = 0; r < settings.options.subTableCount; ++r) {
        SplitPart part;
        MakeSplit(t.table, t.title, r, trainingSize, part);
        LearningResult learned = RunChosenLearner(learner, part.training, tableOptions, sink);
        if (!learned.ok)
            return kRefused;
        // The learned text becomes a rule set document and is built from it.
        RuleSet rules;
        if (!rules.Load(learned.text, sink)) {
            rules.hasErrors = 1;
        }
        rules.loadComplete = 1;
        // The rule set's title is that of a generated document; it appears only in
        // the report, which crossval does not print.
        AccuracyRun run = RunRuleAccuracyTest(part.testing, part.testingTitle, rules, "Untitled.r",
                                              test.For(rules), sink);
        if (!run.ok)
            return kRefused;
        rates.push_back(run.errorRate());
        AppendFormat(out, "Fold %d: training %d, testing %d, error rate %4.3f percent\r\n", r + 1,
                     part.training.exampleCount, part.testing.exampleCount, run.errorRate());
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
                           "crossval aq|cn2|cn2-standard|ripper TABLE.d [--subtables K] [--train P] [table settings] "
                           "[learner options] "
                           "[--ordered|--unordered] [--no-default-rule] "
                           "[--vote strength|spec-strength|spec-strength-spread] [-o FILE]",
                           "learn on each split of a table and test the rules on the rest",
                           "Splits the table as split does (K sub-tables, P percent for training), learns\n"
                           "rules with AQ or CN2 on each training part and runs the Rule Accuracy Test of\n"
                           "them on its testing part: one line per fold, then the mean error rate and the\n"
                           "standard deviation over the folds. Table settings: --unknown-char C,\n"
                           "--maxstar N, --threshold X, --negation on|off, --drop-during on|off,\n"
                           "--drop-after on|off, --absorption on|off. The rules keep their own order unless\n"
                           "--ordered or --unordered is given. Learner options as for learn: --aq-significance X,\n"
                           "--significance X, --negated on|off, --seed S, --passes K; for cn2-standard,\n"
                           "--unordered also learns the unordered form.\n",
                           CrossValidate});

}  // namespace
}  // namespace veltrane::cli
