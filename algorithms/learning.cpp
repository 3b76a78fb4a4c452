/*
 * Runs the learning command and checks that a schema's names and values can be written as rule
 * text. The table overload makes a dataset of the table's rows, then the dataset overload runs
 * Learn with hooks that stamp the start time and send notes to the sink. A stop returns before any
 * refusal is shown, and a refusal is shown once. Otherwise the stop time completes the header that
 * WriteRules puts before the rules.
 */
#include "veltrane/algorithms/learning.h"

#include <ctime>

#include "veltrane/model/token_check.h"

namespace veltrane {

namespace {

// Maps a fault to its message text; negatable chooses the too-long text meant for a value that may
// be written negated, and None gives an empty text.
const char* FaultText(RuleTextFault fault, bool negatable = false)
{
    switch (fault) {
    case RuleTextFault::TooLong: return negatable ? text::kFaultTooLongNegated : text::kFaultTooLong;
    case RuleTextFault::Parenthesis: return text::kFaultParenthesis;
    case RuleTextFault::Comma: return text::kFaultComma;
    case RuleTextFault::Tilde: return text::kFaultTilde;
    case RuleTextFault::TrueName: return text::kFaultTrueName;
    case RuleTextFault::None: break;
    }
    return "";
}

}  // namespace

bool CanWriteRulesOf(const Schema& schema, bool negation, MessageSink& sink)
{
    // Every name is checked before any value, so a bad name is reported even when a value would
    // also fail; only the first fault found is shown.
    for (int a = 0; a < schema.columns(); ++a) {
        const std::string& name = schema.names[static_cast<size_t>(a)];
        if (RuleTextFault fault = RuleNameFault(name, a == schema.decision); fault != RuleTextFault::None) {
            sink.error(Format(text::kRuleNameFault, name.c_str(), FaultText(fault)));
            return false;
        }
    }
    for (int a = 0; a < schema.columns(); ++a) {
        const ValueList& values = schema.values[static_cast<size_t>(a)];
        // A decision is never negated.
        const bool negatable = negation && a != schema.decision;
        for (int i = 0; i < values.size(); ++i) {
            const std::string& value = values[i];
            if (RuleTextFault fault = RuleValueFault(value, negatable); fault != RuleTextFault::None) {
                sink.error(Format(text::kRuleValueFault, value.c_str(), schema.names[static_cast<size_t>(a)].c_str(),
                                  FaultText(fault, negatable)));
                return false;
            }
        }
    }
    return true;
}

std::string LocalTimeOfDay()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own struct, so no shared static result is involved.
    localtime_r(&now, &local);
    return Format("%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
}

LearningResult RunLearningCommand(Learner learner, const dTable& table, const TableOptions& options,
                                  MessageSink& sink, const std::function<std::string()>& clock, Progress* progress)
{
    return RunLearningCommand(learner, Dataset::FromTable(table, Dataset::Facts::ofSource), options, sink, clock,
                              progress);
}

LearningResult RunLearningCommand(Learner learner, const Dataset& data, const TableOptions& options,
                                  MessageSink& sink, const std::function<std::string()>& clock, Progress* progress)
{
    LearningResult result;
    // An empty clock falls back to the local time of day, read anew at each call.
    const auto now = [&clock]() { return clock ? clock() : LocalTimeOfDay(); };
    std::string header;
    LearnHooks hooks;
    // The header is set only when Learn calls the started hook, so a refusal raised before that
    // leaves it empty.
    hooks.started = [&] { header = text::kStartTime + now() + "\r\n"; };
    hooks.notes = &sink;
    LearnOptions learnOptions;
    learnOptions.table = options;
    Outcome<RuleModel> learned = Learn(learner, data, learnOptions, progress, hooks);
    // The stop is checked first, so a stopped run shows no message and returns no text.
    if (learned.stopped) {
        result.stopped = true;
        return result;
    }
    if (!learned) {
        sink.show(learned.refusal().kind, MessageSink::kCaption, learned.refusal().text);
        return result;
    }
    // The stop time is taken once learning has finished and follows the start line.
    header += text::kStopTime + now() + "\r\n";
    result.text = WriteRules(*learned, header);
    result.ok = true;
    return result;
}

}  // namespace veltrane
