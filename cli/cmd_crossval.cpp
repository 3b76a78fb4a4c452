// Cross-validation: crossval aq|cn2 TABLE.d. For every split of the table,
// learn on the training part and run the Rule Accuracy Test of the learned
// rules on the testing part.
#include <cmath>

#include "algorithms/classify.h"
#include "algorithms/learning.h"
#include "algorithms/prepare.h"
#include "cli/test_options.h"
#include "model/table_options.h"

namespace veltrane::cli {
namespace {

// Whether a learned text holds a rule besides its comment lines.
bool HasRules(const std::string& text)
{
    size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] != '!')
            return true;
        pos = text.find('\n', pos);
        if (pos == std::string::npos)
            break;
        ++pos;
    }
    return false;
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

    // One split at a time, so that only one pair of sub-tables is held.
    std::vector<double> rates;
    std::string out;
    for (int r = 0; r < settings.options.subTableCount; ++r) {
        SplitPart part;
        MakeSplit(t.table, t.title, r, trainingSize, part);
        LearningResult learned = RunLearningCommand(learner, part.training, tableOptions, sink);
        if (!learned.ok)
            return kRefused;
        // The learned text becomes a rule set document and is built from it.
        // A fold that learned no rule (AQ on an empty training part) has a
        // rule set that classifies nothing, not a rule set in error.
        RuleSet rules;
        if (HasRules(learned.text) && !rules.Load(learned.text, sink)) {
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
