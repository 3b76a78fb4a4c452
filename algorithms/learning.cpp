#include "algorithms/learning.h"

#include <ctime>

#include "algorithms/aq.h"
#include "algorithms/cn2.h"
#include "algorithms/simplify.h"
#include "model/coded.h"

namespace veltrane {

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
    LearningResult result;
    if (table.hasUnknowns) {
        sink.error(StringText(msg::kHasUnknowns));
        return result;
    }
    // A model that was never built (an empty document) has nothing to learn
    // from and is refused like a table in error.
    if (table.inError || !table.loaded || table.attributeCount < 1 || table.exampleCount < 1) {
        sink.error(StringText(msg::kTableErrorsLearn));
        return result;
    }
    if (learner == Learner::Aq && table.inconsistent) {
        sink.warning(StringText(msg::kInconsistent));
        return result;
    }
    const auto now = [&clock]() { return clock ? clock() : LocalTimeOfDay(); };

    std::string header = text::kStartTime + now() + "\r\n";
    RuleList rules = learner == Learner::Aq ? LearnAq(table, options, sink, progress)
                                            : LearnCn2(table, options, sink, progress);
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
