// Cross-validation: crossval aq|cn2 TABLE.d. For every split of the table,
// learn on the training part and run the Rule Accuracy Test of the learned
// rules on the testing part. The work is the core's (CrossValidate); this
// file reads the options and writes the figures.
#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "veltrane/algorithms/evaluation.h"
#include "cli/learners.h"
#include "cli/test_options.h"
#include "veltrane/model/table_options.h"

namespace veltrane::cli {
namespace {

// Splits the list at commas and accepts only the four names. A trailing or doubled comma yields an
// empty item, which is refused. For example, "aq,cn2" gives two learners, while "aq,aq" is refused
// as naming aq twice.
std::vector<Learner> ReadLearners(const std::string& list, bool unordered)
{
    std::vector<Learner> learners;
    size_t begin = 0;
    while (true) {
        const size_t end = list.find(',', begin);
        const std::string item = list.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        if (item != "aq" && item != "cn2" && item != "cn2-standard" && item != "ripper")
            throw UsageError{"option --learners takes a comma list of aq, cn2, cn2-standard and ripper, not '" + list +
                             "'"};
        const Learner learner = LearnerOfName(item, unordered);
        // Duplicates are judged by the Learner value that LearnerOfName returns, not by the
        // spelling of the name.
        if (std::find(learners.begin(), learners.end(), learner) != learners.end())
            throw UsageError{"option --learners names " + item + " twice"};
        learners.push_back(learner);
        if (end == std::string::npos)
            return learners;
        begin = end + 1;
    }
}

uint32_t ReadSeed(const std::string& text)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long long n = std::strtoull(text.c_str(), &end, 10);
    // The digit check rejects what strtoull would accept, such as a leading sign or spaces. ERANGE
    // and the bound keep the value within uint32_t: "4294967296" is refused, while "007" gives 7.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || *end != '\0' ||
        errno == ERANGE || n > 4294967295ull)
        throw UsageError{"option --seed needs a whole number from 0 to 4294967295, not '" + text + "'"};
    return static_cast<uint32_t>(n);
}

int CrossValidate(const std::vector<std::string>& argv)
{
    // The option table is assembled from the common, test, table-setting and learner options.
    // std::map::merge leaves keys that are already present untouched, so the learner options
    // cannot change how an earlier option is parsed.
    auto names = WithCommon(TestOptionNames());
    for (const auto& [name, takesValue] : TableSettingOptions())
        names[name] = takesValue;
    for (const char* name : {"learners", "seed", "threads", "format"})
        names[name] = true;
    names["stratified"] = false;
    names["confusion"] = false;
    names.merge(LearnerOptionNames("ripper-seed"));
    Args args(argv, names);

    CrossValidationOptions options;
    std::string tablePath;
    // There are two call forms: --learners with a single table path, or a learner name followed by
    // the table path.
    if (args.has("learners")) {
        if (args.positional.size() != 1)
            throw UsageError{"with --learners, expected one input file"};
        options.learners = ReadLearners(args.get("learners"), args.has("unordered"));
        tablePath = args.positional[0];
    } else {
        if (args.positional.size() != 2)
            throw UsageError{std::string("expected a learner (") + kLearnerNames + ") and one input file"};
        // For cn2-standard, --unordered also asks for the unordered form.
        options.learners = {LearnerOfName(args.positional[0], args.has("unordered"))};
        tablePath = args.positional[1];
    }
    TableSettings settings = ReadTableSettings(args);
    ReadLearnerOptions(args, "ripper-seed", settings.options.learners);
    const TestSettings test = ReadTestSettings(args);
    // The fold count and training percentage come from the table settings (--subtables, --train).
    // The vote and checker options come from the test settings.
    options.learning = settings.options;
    options.folds = settings.options.subTableCount;
    options.trainPercent = settings.options.trainPercent;
    options.unordered = test.unordered;
    options.checker = test.options;
    options.distributionVote = test.distribution;
    // A distribution vote classifies unordered, so combining it with an explicit --ordered is a
    // usage error.
    if (test.distribution.value_or(false) && args.has("ordered"))
        throw UsageError{"--vote distribution classifies unordered; it excludes --ordered"};
    // Without --stratified or --seed the folds are the Split command's walk.
    options.scheme = args.has("stratified") ? FoldScheme::Stratified
                     : args.has("seed")     ? FoldScheme::Shuffled
                                            : FoldScheme::Split;
    // The seed is read only when it is given; otherwise the options keep their default.
    if (args.has("seed"))
        options.seed = ReadSeed(args.get("seed"));
    // Split accepts any fold count, but the stratified and shuffled schemes need at least two
    // folds, since each fold is tested once against the others.
    if (options.scheme != FoldScheme::Split && options.folds < 2)
        throw UsageError{"option --subtables needs at least 2 folds with --stratified or --seed"};
    // Zero means the option was not given. The range check runs only when --threads is present.
    options.threads = args.getInt("threads", 0);
    if (args.has("threads") && (options.threads < 1 || options.threads > 256))
        throw UsageError{"option --threads needs a whole number from 1 to 256"};
    const std::string format = args.get("format", "text");
    if (format != "text" && format != "csv" && format != "json")
        throw UsageError{"option --format takes text, csv or json, not '" + format + "'"};

    StderrSink sink;
    // A table in error is refused with an error message before any fold is built.
    LoadedTable t = LoadTableFile(tablePath, args, sink, settings.unknownChar);
    if (RefusedInError(t, sink, MessageKind::Error, StringText(msg::kTableErrorsLearn)))
        return kRefused;
    // The table is needed no more once its examples are in the dataset.
    const Dataset data = Dataset::FromTable(std::move(t.table), Dataset::Facts::ofSource);
    CrossValidation evaluation;
    // Only the table member was moved out, so t.title is still intact here. Any status other than
    // Done exits 1 with no output.
    if (veltrane::CrossValidate(data, t.title, options, sink, evaluation) != EvaluationStatus::Done)
        return kRefused;

    std::string out;
    if (format == "csv") {
        out = EvaluationCsv(evaluation);
    } else if (format == "json") {
        out = EvaluationJson(evaluation);
    } else {
        // In the text form, a learner's name heads its fold lines only when there are several
        // learners, and a blank line separates one learner's block from the next.
        const bool several = evaluation.learners.size() > 1;
        for (const LearnerEvaluation& learner : evaluation.learners) {
            if (several)
                out += std::string(out.empty() ? "" : "\r\n") + LearnerName(learner.learner) + "\r\n";
            out += FoldLines(learner);
            if (args.has("confusion"))
                out += "\r\n" + ConfusionText(learner.confusion);
        }
        // The paired test compares the first two learners, in the order --learners listed them.
        if (evaluation.paired)
            out += "\r\n" + PairedTestText(*evaluation.paired, evaluation.learners[0].learner,
                                           evaluation.learners[1].learner);
    }
    WriteOutput(args, out);
    return kDone;
}

// Registered at start-up like the core commands. The help text lists the table settings and
// learner options that the option table above accepts.
const Registrar kCrossval({"crossval",
                           "crossval aq|cn2|cn2-standard|ripper TABLE.d | crossval --learners aq,cn2,... TABLE.d "
                           "[--subtables K] "
                           "[--train P] [--stratified] [--seed S] [--threads N] [--format text|csv|json] "
                           "[--confusion] [table settings] [learner options] [--ordered|--unordered] [--no-default-rule] "
                           "[--vote strength|spec-strength|spec-strength-spread|distribution] [-o FILE]",
                           "learn on each split of a table and test the rules on the rest",
                           "Splits the table as split does (K sub-tables, P percent for training), learns\n"
                           "rules with AQ or CN2 on each training part and runs the Rule Accuracy Test of\n"
                           "them on its testing part: one line per fold, then the mean error rate and the\n"
                           "standard deviation over the folds. Table settings: --unknown-char C,\n"
                           "--maxstar N, --threshold X, --negation on|off, --drop-during on|off,\n"
                           "--drop-after on|off, --absorption on|off. The rules keep their own order unless\n"
                           "--ordered or --unordered is given.\n"
                           "--stratified deals the examples into K folds of the same class proportions and\n"
                           "--seed S shuffles them into K folds (each fold tests once, the others train);\n"
                           "the same seed gives the same folds everywhere (default 1). --learners aq,cn2\n"
                           "runs both learners on the same folds and adds the corrected resampled paired\n"
                           "t-test of their error rates. --threads N runs N folds at a time (default: one\n"
                           "per processor); the figures do not depend on it. --confusion adds each\n"
                           "learner's confusion matrix and per-class measures; --format csv or json gives\n"
                           "every figure in that format instead of the text.\n"
                           "Learners cn2-standard and ripper (see learn --help) take the learner options\n"
                           "--significance X, --negated on|off, --passes K and --ripper-seed S (crossval's\n"
                           "own --seed shuffles the folds); AQ takes --aq-significance X,\n"
                           "--aq-noise off|auto|K and --aq-noise-seed S. For cn2-standard,\n"
                           "--unordered also learns the unordered form, which is tested by summed class\n"
                           "distributions over each fold's training part (test --help, --vote distribution)\n"
                           "unless another --vote is given; --vote distribution tests every learner so.\n",
                           CrossValidate});

}  // namespace
}  // namespace veltrane::cli
