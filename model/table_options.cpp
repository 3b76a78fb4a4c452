#include "veltrane/model/table_options.h"

#include "veltrane/model/messages.h"

namespace veltrane {

const char* Validate(const TableOptions& options)
{
    // Written so that a threshold that is not a number is refused too.
    if (!(options.significanceThreshold >= 0.1 && options.significanceThreshold <= 1.0))
        return text::kThresholdRange;
    if (static_cast<long long>(options.trainPercent) + options.testPercent != 100)
        return text::kPercentTotal;
    if (options.trainPercent < 1 || options.testPercent < 1)
        return text::kPercentPositive;
    return nullptr;
}

}  // namespace veltrane
