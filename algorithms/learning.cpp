#include "veltrane/algorithms/learning.h"

#include <ctime>

#include "veltrane/algorithms/aq.h"
#include "veltrane/algorithms/aq_noise.h"
#include "veltrane/algorithms/cn2.h"
#include "veltrane/algorithms/rule_learners.h"
#include "veltrane/algorithms/simplify.h"
#include "veltrane/model/coded.h"
#include "veltrane/model/token_check.h"

namespace veltrane {

namespace {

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

bool CanWriteRulesOf(const dTable& table, bool negation, MessageSink& sink)
{
    for (int a = 0; a < table.attributeCount; ++a) {
        const std::string& name = table.attributeNames[static_cast<size_t>(a)];
        if (RuleTextFault fault = RuleNameFault(name, a == table.decisionIndex); fault != RuleTextFault::None) {
            sink.error(Format(text::kRuleNameFault, name.c_str(), FaultText(fault)));
            return false;
        }
    }
    for (int a = 0; a < table.attributeCount; ++a) {
        const ValueList& values = table.valueLists[static_cast<size_t>(a)];
        // A decision is never negated.
        const bool negatable = negation && a != table.decisionIndex;
        for (int i = 0; i < values.size(); ++i) {
            const std::string& value = values[i];
            if (RuleTextFault fault = RuleValueFault(value, negatable); fault != RuleTextFault::None) {
                sink.error(Format(text::kRuleValueFault, value.c_str(),
                                  table.attributeNames[static_cast<size_t>(a)].c_str(), FaultText(fault, negatable)));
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
    localtime_r(&now, &local);
    return Format("%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
}

LearningResult RunLearningCommand(Learner learner, const dTable& table, const TableOptions& options,
                                  MessageSink& sink, const std::function<std::string()>& clock,
                                  Progress* progress)
{
    if (learner != Learner::Aq && learner != Learner::Cn2)
        return RunRuleLearner(learner, table, options, sink, clock, progress);
    LearningResult result;
    // Noise-tolerant AQ fills unknown values itself, where each column has a known one.
    if (table.hasUnknowns &&
        !(learner == Learner::Aq && options.learners.aqNoiseStrength != 0 && CanFillUnknowns(table))) {
        sink.error(StringText(msg::kHasUnknowns));
        return result;
    }
    // A model that was never built (an empty document) has nothing to learn
    // from and is refused as the front ends refuse a table in error.
    // A sub-table that a split left without examples is not empty: it is
    // learned from, and gives no rule.
    if (table.empty() || table.exampleCount < 0) {
        sink.error(StringText(msg::kTableErrorsLearn));
        return result;
    }
    // With noise tolerance, AQ settles conflicts itself.
    if (learner == Learner::Aq && table.inconsistent && options.learners.aqNoiseStrength == 0) {
        sink.warning(StringText(msg::kInconsistent));
        return result;
    }
    // Only AQ writes negated conditions, and only when negation is allowed.
    if (!CanWriteRulesOf(table, learner == Learner::Aq && options.allowNegation, sink))
        return result;
    const auto now = [&clock]() { return clock ? clock() : LocalTimeOfDay(); };

    std::string header = text::kStartTime + now() + "\r\n";
    RuleList rules = learner == Learner::Cn2                 ? LearnCn2(table, options, sink, progress)
                     : options.learners.aqNoiseStrength != 0 ? LearnAqNoiseTolerant(table, options, sink, progress)
                                                            : LearnAq(table, options, sink, progress);
    if (progress && progress->stopped()) {
        result.stopped = true;
        return result;
    }
    if (options.absorption) {
        rules = Absorb(rules, table, learner == Learner::Cn2, progress);
        if (progress && progress->stopped()) {
            result.stopped = true;
            return result;
        }
    }
    header += text::kStopTime + now() + "\r\n";
    result.text = WriteCodedRules(header, rules, rules.size(), table);
    result.ok = true;
    return result;
}

}  // namespace veltrane
