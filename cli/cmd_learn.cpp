// learn aq|cn2: rule induction from a decision table.
#include <cstdlib>

#include "algorithms/api.h"
#include "algorithms/learning.h"
#include "cli/cli.h"

namespace veltrane::cli {
namespace {

int Learn(const std::vector<std::string>& argv)
{
    auto options = WithCommon(TableSettingOptions());
    Args args(argv, options);
    if (args.positional.size() != 2)
        throw UsageError{"expected a learner (aq or cn2) and one input file"};
    const std::string& name = args.positional[0];
    if (name != "aq" && name != "cn2")
        throw UsageError{"unknown learner '" + name + "' (use aq or cn2)"};
    const Learner learner = name == "aq" ? Learner::Aq : Learner::Cn2;
    const TableSettings s = ReadTableSettings(args);
    StderrSink sink;
    LoadedTable t = LoadTableFile(args.positional[1], args, sink, s.unknownChar, s.maxStar);

    const TableOptions& tableOptions = s.options;

    std::function<std::string()> clock;
    if (const char* fixed = std::getenv("VELTRANE_FIXED_TIME")) {
        // The value becomes part of a comment line; a line break would end it.
        const std::string time(fixed);
        for (unsigned char c : time)
            if (c < 0x20 || c == 0x7f)
                throw UsageError{"VELTRANE_FIXED_TIME must be one line of text"};
        clock = [time]() { return time; };
    }

    // The table's flags come from its load and the silent consistency check.
    Dataset data = Dataset::FromTable(t.table);
    if (t.table.inError)
        data = Dataset();
    LearnOptions learnOptions;
    learnOptions.table = tableOptions;
    learnOptions.maxStar = s.maxStar;
    const auto now = [&clock]() { return clock ? clock() : LocalTimeOfDay(); };

    std::string header = text::kStartTime + now() + "\r\n";
    Outcome<RuleModel> learned = learner == Learner::Aq ? LearnAq(data, learnOptions) : LearnCn2(data, learnOptions);
    for (const Message& note : learned.notes)
        sink.show(note.kind, MessageSink::kCaption, note.text);
    if (!learned) {
        sink.show(learned.refusal().kind, MessageSink::kCaption, learned.refusal().text);
        return kRefused;
    }
    header += text::kStopTime + now() + "\r\n";
    const std::string text = WriteRules(*learned, header);
    WriteOutput(args, text);
    // The written text becomes a rule set document: building it shows its own messages.
    RebuildRules(text, sink);
    return kDone;
}

const Registrar kLearn(
    {"learn",
     "learn aq|cn2 TABLE.d [--maxstar N] [--threshold X] [--negation on|off] [--drop-during on|off]\n"
     "       [--drop-after on|off] [--absorption on|off] [--unknown-char C] [-o FILE]",
     "learn rules from a decision table: unordered rules with AQ, an ordered list with CN2",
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
     "\n"
     "A table with unknown values or errors is refused; AQ also refuses a table with\n"
     "conflicting examples.\n"
     "\n"
     "Environment:\n"
     "  VELTRANE_FIXED_TIME    when set, its value stands for the time of day in the\n"
     "                         \"! Start Time: \" and \"! Stop Time: \" lines (for\n"
     "                         reproducible output)\n",
     Learn});

}  // namespace
}  // namespace veltrane::cli
