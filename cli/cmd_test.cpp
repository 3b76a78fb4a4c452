// The Rule Accuracy Test: test RULES.r TABLE.d.
#include <optional>

#include "veltrane/algorithms/classify.h"
#include "veltrane/algorithms/distribution_vote.h"
#include "veltrane/algorithms/evaluation.h"
#include "cli/test_options.h"

namespace veltrane::cli {

// Declared outside the anonymous namespace, so code in other files can combine these names with
// its own. Across this file, the value marks whether an option takes an argument: vote and report
// do, and the three order flags do not.
std::map<std::string, bool> TestOptionNames()
{
    return {{"ordered", false}, {"unordered", false}, {"no-default-rule", false}, {"vote", true}, {"report", true}};
}

// Turns the order, default-rule, vote and report options into TestSettings. settings.unordered and
// settings.distribution are set only by their own options, so without those options they keep
// their defaults.
TestSettings ReadTestSettings(const Args& args)
{
    if (args.has("ordered") && args.has("unordered"))
        throw UsageError{"--ordered and --unordered exclude each other"};
    TestSettings settings;
    CheckerOptions& options = settings.options;
    if (args.has("ordered"))
        settings.unordered = false;
    if (args.has("unordered"))
        settings.unordered = true;
    if (args.has("no-default-rule"))
        options.allowDefaultRule = false;
    if (args.has("vote")) {
        const std::string vote = args.get("vote");
        // distribution is set only when --vote is given: true for distribution and false for every
        // formula name. Without --vote it stays empty.
        settings.distribution = vote == "distribution";
        if (*settings.distribution) {
            // Decided by RunDistributionAccuracyTest; the formula stays unused.
        } else if (vote == "strength")
            options.voteFormula = VoteFormula::Strength;
        else if (vote == "spec-strength")
            options.voteFormula = VoteFormula::SpecificityStrength;
        else if (vote == "spec-strength-spread")
            options.voteFormula = VoteFormula::SpecificityStrengthPerSpread;
        else
            throw UsageError{"option --vote takes strength, spec-strength, spec-strength-spread or distribution, "
                             "not '" + vote + "'"};
    }
    if (args.has("report")) {
        const std::string list = args.get("report");
        // Walks the comma list item by item. Example: "concepts,examples" reads "concepts" (begin
        // 0, end 8), then "examples" from begin 9 with no comma left, and stops. An empty list or
        // a trailing comma yields an empty item, which is refused. Repeated items and "all" only
        // set flags, so they combine freely.
        size_t begin = 0;
        while (true) {
            size_t end = list.find(',', begin);
            const std::string item = list.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
            if (item == "attributes")
                options.reportAttributes = true;
            else if (item == "concepts")
                options.reportConcepts = true;
            else if (item == "examples")
                options.reportExamples = true;
            else if (item == "all")
                options.reportAttributes = options.reportConcepts = options.reportExamples = true;
            else
                throw UsageError{"option --report takes a comma list of attributes, concepts, examples or all, "
                                 "not '" + item + "'"};
            if (end == std::string::npos)
                break;
            begin = end + 1;
        }
    }
    return settings;
}

namespace {

// Reads the options, loads the rules and the table, then runs either the rule accuracy test or the
// distribution test. It streams the report to the output and appends the confusion matrix when
// asked.
int Test(const std::vector<std::string>& argv)
{
    auto names = WithCommon(TestOptionNames());
    // Besides the shared test options, test takes --unknown-char, the --confusion flag and
    // --training with its file.
    names["unknown-char"] = true;
    names["confusion"] = false;
    names["training"] = true;
    Args args(argv, names);
    if (args.positional.size() != 2)
        throw UsageError{"expected 2 input files"};
    TableSettings settings = ReadTableSettings(args);
    TestSettings test = ReadTestSettings(args);
    StderrSink sink;
    LoadedRules r = LoadRulesFile(args.positional[0], args, sink);
    LoadedTable t = LoadTableFile(args.positional[1], args, sink, settings.unknownChar);
    // Without --vote, or with a formula name, the empty or false optional counts as no
    // distribution.
    const bool distribution = test.distribution.value_or(false);
    // One comparison covers both directions: --vote distribution without --training and --training
    // without --vote distribution are each refused.
    if (distribution != args.has("training"))
        throw UsageError{"--vote distribution and --training TRAIN.d go together"};
    if (distribution && args.has("ordered"))
        throw UsageError{"--vote distribution classifies unordered; it excludes --ordered"};
    const CheckerOptions options = test.For(r.rules);
    // The report is written while it is made; the output opens with its
    // first piece, so that a refused test writes nothing.
    std::optional<OutputStream> output;
    std::string piece;
    // Each piece that TextOut passes on is written at once, and the first piece opens the output.
    // The lambda reaches output by reference, so output must outlive report.
    TextOut report(piece, [&](std::string_view bytes) {
        if (!output)
            output.emplace(args);
        output->Write(bytes);
    });
    AccuracyRun run;
    if (distribution) {
        // The training table is loaded only for the distribution vote, with the same unknown-value
        // character as the tested table.
        LoadedTable training = LoadTableFile(args.get("training"), args, sink, settings.unknownChar);
        if (RefusedInError(t, sink, MessageKind::Warning, text::kTableHasErrors))
            return kRefused;
        run = RunDistributionAccuracyTest(t.table, t.title, r.rules, r.title, training.table, options, sink, report);
    } else {
        if (RefusedInError(t, sink, MessageKind::Warning, text::kTableHasErrors))
            return kRefused;
        run = RunRuleAccuracyTest(t.table, t.title, r.rules, r.title, options, sink, report);
    }
    if (!run.ok)
        return kRefused;
    // The matrix is appended to the pending piece after a CRLF and before Finish, so it leaves
    // through the same stream right after the report. ConfusionOfRun builds it from the run and
    // the same checker options.
    if (args.has("confusion"))
        piece += "\r\n" + ConfusionText(ConfusionOfRun(t.table, r.rules, options, run));
    report.Finish();
    // A report that passed no bytes on still opens the output here, so a successful test always
    // opens its output before finishing it.
    if (!output)
        output.emplace(args);
    output->Finish();
    return kDone;
}

const Registrar kTest({"test",
                       "test RULES.r TABLE.d [--ordered|--unordered] [--no-default-rule] "
                       "[--vote strength|spec-strength|spec-strength-spread] [--report LIST] [--unknown-char C] "
                       "[--confusion] [-o FILE]",
                       "apply a rule set to a decision table and write the statistics report",
                       "The order is the rule set's own (unordered unless it holds a \"( TRUE )\" rule)\n"
                       "unless --ordered or --unordered is given. Unordered classification votes with\n"
                       "--vote (default spec-strength); ordered classification lets a default rule fire\n"
                       "unless --no-default-rule is given. LIST is a comma list of attributes,\n"
                       "concepts, examples, or all: the report sections besides the general statistics.\n"
                       "--confusion adds, after the report, the confusion matrix (actual decision by\n"
                       "predicted decision, with a column of unclassified examples) and per class the\n"
                       "precision, recall, F1 and support (\"-\" where a measure is undefined).\n"
                       "--vote distribution --training TRAIN.d classifies unordered the way an unordered\n"
                       "cn2-standard rule set is meant to be read: every covering rule adds the number\n"
                       "of examples of each class that it covers in TRAIN.d (the table the rules were\n"
                       "learned from), and the class with the largest sum wins; an example no rule\n"
                       "covers takes the most frequent class of TRAIN.d unless --no-default-rule is\n"
                       "given. The report's rule lines then show each rule's coverage in TRAIN.d.\n",
                       Test});

}  // namespace
}  // namespace veltrane::cli
