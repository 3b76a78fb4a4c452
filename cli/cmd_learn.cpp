// learn: rule induction from a decision table by any of the learners.
#include <cstdlib>

#include "veltrane/algorithms/learning.h"
#include "cli/cli.h"
#include "cli/learners.h"

namespace veltrane::cli {
namespace {

// Checks the arguments, loads the table, turns it into a dataset, runs the chosen learner and
// writes the rule set text, then rebuilds that text as a rule set document. Usage errors are
// thrown; refusals return kRefused before anything is written.
int Learn(const std::vector<std::string>& argv)
{
    auto options = WithCommon(TableSettingOptions());
    options.merge(LearnerOptionNames("seed"));
    options["unordered"] = false;
    Args args(argv, options);
    // The first positional argument names the learner and the second names the table file; any
    // other count is a usage error.
    if (args.positional.size() != 2)
        throw UsageError{std::string("expected a learner (") + kLearnerNames + ") and one input file"};
    const std::string& name = args.positional[0];
    // --unordered is accepted only for cn2-standard and is then passed to LearnerOfName, which
    // picks the learner from the name and that flag.
    if (args.has("unordered") && name != "cn2-standard")
        throw UsageError{"--unordered belongs to cn2-standard"};
    const Learner learner = LearnerOfName(name, args.has("unordered"));
    TableSettings s = ReadTableSettings(args);
    // Learner options are read into the settings that ReadTableSettings returned, so this call
    // must follow it; they reach the learner inside tableOptions.
    ReadLearnerOptions(args, "seed", s.options.learners);
    StderrSink sink;
    LoadedTable t = LoadTableFile(args.positional[1], args, sink, s.unknownChar);

    const TableOptions& tableOptions = s.options;

    // The clock stays empty unless VELTRANE_FIXED_TIME is set; either way it is handed to
    // RunLearningCommand.
    std::function<std::string()> clock;
    if (const char* fixed = std::getenv("VELTRANE_FIXED_TIME")) {
        // The value becomes part of a comment line; a line break would end it.
        const std::string time(fixed);
        // Bytes below 0x20 and DEL are refused. Reading them as unsigned char keeps bytes of 0x80
        // and above, such as UTF-8 letters, allowed. Example: "12:00:00" passes, while "12:00"
        // followed by a newline is a usage error.
        for (unsigned char c : time)
            if (c < 0x20 || c == 0x7f)
                throw UsageError{"VELTRANE_FIXED_TIME must be one line of text"};
        // The lambda captures its own copy of the string, so the value stays valid after this
        // block ends.
        clock = [time]() { return time; };
    }

    // The refusal comes after the table load and the environment check, so a malformed
    // VELTRANE_FIXED_TIME is reported as a usage error even for a table in error.
    if (RefusedInError(t, sink, MessageKind::Error, StringText(msg::kTableErrorsLearn)))
        return kRefused;

    // The table's flags come from its load and the silent consistency check.
    // The learners read its codes as a dataset, which takes them over from
    // the table; nothing reads the table or the check's findings afterwards.
    const Dataset data = Dataset::FromTable(std::move(t.table), Dataset::Facts::ofSource);
    // Replacing the consistency result drops the findings, since the table they describe has been
    // moved into the dataset.
    t.consistency = ConsistencyResult();
    // On failure nothing has been written; result.text is output only once learning has succeeded.
    LearningResult result = RunLearningCommand(learner, data, tableOptions, sink, clock);
    if (!result.ok)
        return kRefused;
    WriteOutput(args, result.text);
    // The written text becomes a rule set document: building it shows its own messages.
    RebuildRules(result.text, sink);
    // kDone is returned whatever messages the rebuild shows, because the rules are already
    // written.
    return kDone;
}

const Registrar kLearn(
    {"learn",
     "learn aq|cn2|cn2-standard|ripper TABLE.d [--maxstar N] [--threshold X] [--negation on|off]\n"
     "       [--drop-during on|off] [--drop-after on|off] [--absorption on|off] [--unknown-char C]\n"
     "       [--aq-significance X] [--aq-noise off|auto|K] [--aq-noise-seed S] [--unordered]\n"
     "       [--significance X] [--negated on|off] [--seed S] [--passes K] [-o FILE]",
     "learn rules from a decision table: AQ, CN2, CN2 with the likelihood-ratio test, or RIPPER-style",
     "The result is the text of the new rule set: the start and stop times as comment\n"
     "lines, then one rule per line with its strength and spread.\n"
     "\n"
     "Options (the table's settings; defaults in brackets):\n"
     "  --maxstar N            star (AQ) and beam (CN2) width [15]; below 1 counts as 1\n"
     "  --threshold X          CN2 significance threshold [0.99]\n"
     "  --negation on|off      AQ may use negated selectors [on]\n"
     "  --drop-during on|off   AQ drops conditions while searching [on]\n"
     "  --drop-after on|off    drop conditions of every stored rule [off]\n"
     "  --absorption on|off    remove rules that a more general rule covers [on]\n"
     "  --unknown-char C       the character of unknown values in the table [?]\n"
     "  --subtables K, --train P  accepted for uniformity; learning does not use them\n"
     "  --aq-significance X    AQ keeps only rules whose likelihood-ratio test reaches\n"
     "                         confidence X (0.5 to 0.999); 0 keeps every rule [0]\n"
     "  --aq-noise off|auto|K  AQ's noise tolerance [off]: AQ learns, sets aside the\n"
     "                         examples that no rule of strength K or more explains,\n"
     "                         and learns again without them (conflicting examples are\n"
     "                         settled by majority first, so such a table is taken);\n"
     "                         auto chooses K, 2 to 1000000, on a held-out third\n"
     "  --aq-noise-seed S      seed of that held-out third, 0 or more [1]\n"
     "\n"
     "cn2-standard: CN2 with the likelihood-ratio significance test on counts and the\n"
     "Laplace accuracy estimate; an ordered list ending with a default rule, or with\n"
     "--unordered one rule set learned class by class (no default rule). The beam\n"
     "width is --maxstar.\n"
     "  --significance X       confidence level of the test, 0 to 0.999 [0.95]\n"
     "  --negated on|off       cn2-standard and ripper may also test \"known and not v\"\n"
     "                         on columns with more than two values [off]\n"
     "ripper: rules grown by information gain and pruned on a held-out third, class\n"
     "by class from the rarest; the most frequent class is the default rule.\n"
     "  --seed S               seed of the grow/prune splits, 0 or more [1]\n"
     "  --passes K             optimization passes, 0 to 10 [2]\n"
     "cn2-standard and ripper learn from tables with unknown values and conflicting\n"
     "examples and do not apply the simplification settings.\n"
     "\n"
     "AQ and CN2 refuse a table with unknown values or errors; AQ also refuses a\n"
     "table with conflicting examples. With --aq-noise on, AQ takes both: it learns\n"
     "without the examples of unknown decision, each other unknown value read as its\n"
     "column's most frequent value (a column with no known value is still refused).\n"
     "\n"
     "Environment:\n"
     "  VELTRANE_FIXED_TIME    when set, its value stands for the time of day in the\n"
     "                         \"! Start Time: \" and \"! Stop Time: \" lines (for\n"
     "                         reproducible output)\n",
     Learn});

}  // namespace
}  // namespace veltrane::cli
