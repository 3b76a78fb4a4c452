// Commands on tables and rule sets: table, rules, info, drop, absorb, consistency.
#include "veltrane/algorithms/consistency.h"
#include "veltrane/algorithms/simplify.h"
#include "cli/cli.h"

namespace veltrane::cli {
namespace {

// Throws a UsageError, which ends the run with exit 2, unless exactly n positional files were
// given. The message says "one" for n = 1 and the number otherwise, so n = 2 gives "expected 2
// input files".
void NeedFiles(const Args& args, size_t n)
{
    if (args.positional.size() != n)
        throw UsageError{n == 1 ? "expected one input file" : "expected " + std::to_string(n) + " input files"};
}

// Reads the table with the unknown-value spelling from the table settings and refuses with exit 1
// when the load failed or left the table in error. Otherwise it writes the table back through an
// OutputStream.
int Table(const std::vector<std::string>& argv)
{
    Args args(argv, WithCommon({{"unknown-char", true}}));
    NeedFiles(args, 1);
    TableSettings s = ReadTableSettings(args);
    StderrSink sink;
    LoadedTable t = LoadTableFile(args.positional[0], args, sink, s.unknownChar);
    if (!t.ok())
        return kRefused;
    // Written while it is made: a large table's text is never held whole.
    OutputStream output(args);
    // The TextOut's working buffer: TableText fills it, and the filled pieces go to the output
    // stream's consumer.
    std::string piece;
    TextOut text(piece, output.consumer());
    t.table.TableText(text);
    // The TextOut is finished before the stream, so its last output is written before the stream's
    // Finish makes an -o FILE appear.
    text.Finish();
    output.Finish();
    return kDone;
}

// Writes each rule from 0 to ruleCount - 1 through RuleText into one string, then writes that
// string once. It refuses when the rule set's load is incomplete or has errors.
int Rules(const std::vector<std::string>& argv)
{
    Args args(argv, WithCommon({}));
    NeedFiles(args, 1);
    StderrSink sink;
    LoadedRules r = LoadRulesFile(args.positional[0], args, sink);
    if (!r.ok())
        return kRefused;
    std::string out, line;
    for (int i = 0; i < r.rules.ruleCount; ++i) {
        r.rules.RuleText(line, i, true, true);
        out += line;
    }
    WriteOutput(args, out);
    return kDone;
}

// The order option of a command: --ordered or --unordered, else the loaded one.
bool Unordered(const Args& args, const RuleSet& rules)
{
    // Asking for both orders is a usage error, even though either one alone would decide.
    if (args.has("ordered") && args.has("unordered"))
        throw UsageError{"--ordered and --unordered exclude each other"};
    if (args.has("ordered"))
        return false;
    if (args.has("unordered"))
        return true;
    // Without an option, the rule set counts as unordered only when its unordered field is 1; any
    // other value counts as ordered.
    return rules.unordered == 1;
}

int Info(const std::vector<std::string>& argv)
{
    Args args(argv, WithCommon({{"ordered", false}, {"unordered", false}}));
    NeedFiles(args, 1);
    StderrSink sink;
    LoadedRules r = LoadRulesFile(args.positional[0], args, sink);
    if (!r.ok())
        return kRefused;
    // The chosen order is stored in the rule set before RuleInfoText runs, so the figures follow
    // the option rather than the loaded order.
    r.rules.unordered = Unordered(args, r.rules) ? 1 : 0;
    WriteOutput(args, RuleInfoText(r.rules));
    return kDone;
}

// Serves both drop and absorb; only absorb accepts --ordered and --unordered. The rules file is
// the first positional argument and the table the second. A table in error is refused with a
// warning before either algorithm sees it.
int Simplify(const std::vector<std::string>& argv, bool absorb)
{
    auto options = WithCommon({{"unknown-char", true}});
    if (absorb) {
        options["ordered"] = false;
        options["unordered"] = false;
    }
    Args args(argv, options);
    NeedFiles(args, 2);
    TableSettings s = ReadTableSettings(args);
    StderrSink sink;
    LoadedRules r = LoadRulesFile(args.positional[0], args, sink);
    LoadedTable t = LoadTableFile(args.positional[1], args, sink, s.unknownChar);
    if (RefusedInError(t, sink, MessageKind::Warning, text::kTableHasErrors))
        return kRefused;
    // Absorption takes an "ordered" flag, hence the negation. Dropping conditions takes no order.
    SimplifyResult result = absorb ? ApplyAbsorption(t.table, r.rules, !Unordered(args, r.rules), sink)
                                   : ApplyDroppingConditions(t.table, r.rules, sink);
    // When nothing was produced the run exits 1 and writes no output.
    if (!result.produced)
        return kRefused;
    WriteOutput(args, result.text);
    // The new document builds its rules before the count is shown.
    RebuildRules(result.text, sink);
    sink.show(MessageKind::Information, MessageSink::kCaption, result.doneMessage);
    return kDone;
}

// Keeps the file's text, because both the consistent case and the report without --remove write it
// out again.
int Consistency(const std::vector<std::string>& argv)
{
    Args args(argv, WithCommon({{"remove", false}, {"unknown-char", true}}));
    NeedFiles(args, 1);
    TableSettings s = ReadTableSettings(args);
    StderrSink sink;
    // The old text is written again when the table is consistent.
    LoadedTable t = LoadTableFile(args.positional[0], args, sink, s.unknownChar, true);
    if (RefusedInError(t, sink, MessageKind::Error, StringText(msg::kCannotCheckConsistency)))
        return kRefused;
    // The command's check finds what the check after the load found: the
    // table has not changed since.
    const ConsistencyResult& result = t.consistency;
    // With no conflict the command only warns and writes the original text unchanged, and still
    // exits 0.
    if (!result.inconsistent()) {
        sink.warning(text::kNoInconsistentData);
        WriteOutput(args, t.text);
        return kDone;
    }
    // Opened only after the refusal and the consistent case, so a refused run never replaces an
    // existing -o FILE.
    OutputStream output(args);
    // With --remove, the conflict-free table is streamed from the table and the conflicts found.
    // Without it, the check's report block comes first, followed by the untouched original text.
    if (args.has("remove")) {
        std::string piece;
        TextOut text(piece, output.consumer());
        WriteConflictFreeText(text, t.table, result.conflicts);
        text.Finish();
    } else {
        output.Write(result.block);
        output.Write(t.text);
    }
    output.Finish();
    return kDone;
}

// Each Registrar adds its command to Commands() during static initialization. These commands give
// an empty detailed help text.
const Registrar kTable({"table", "table TABLE.d [--unknown-char C] [-o FILE]",
                        "load a decision table and write it back as the program writes tables", "", Table});
const Registrar kRules({"rules", "rules RULES.r [-o FILE]", "load a rule set and write its rules, one per line", "",
                        Rules});
const Registrar kInfo({"info", "info RULES.r [--ordered|--unordered] [-o FILE]",
                       "average specificity and strength of a rule set", "", Info});
const Registrar kDrop({"drop", "drop RULES.r TABLE.d [-o FILE]",
                       "generalize each rule without changing what it covers in the table", "",
                       [](const std::vector<std::string>& a) { return Simplify(a, false); }});
const Registrar kAbsorb({"absorb", "absorb RULES.r TABLE.d [--ordered|--unordered] [-o FILE]",
                         "remove rules that a more general rule covers", "",
                         [](const std::vector<std::string>& a) { return Simplify(a, true); }});
const Registrar kConsistency({"consistency", "consistency TABLE.d [--remove] [-o FILE]",
                              "find conflicting examples; --remove drops them", "", Consistency});

}  // namespace
}  // namespace veltrane::cli
