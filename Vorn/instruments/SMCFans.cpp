#include "Vorn/instruments/SMCFans.h"

#include "Vorn/base/Log.h"

namespace vorn {

SMCFans::SMCFans(MachineFiles files) : files_(std::move(files)) {
    // Readers are made on demand (every doctor report makes one): a machine without fans is said once
    // per run, not once per reader.
    if (files_.fans().empty()) Log::infoOnce("smc:" + files_.root(), "smc: no fan inputs in /sys/class/hwmon");
}

std::vector<SMCFans::Reading> SMCFans::read() const {
    auto fans = files_.fans();
    std::optional<double> count;
    if (!fans.empty()) count = double(fans.size());
    return SensorRules::fans(count, [&](int i) { return fans[size_t(i)].rpm; });
}

}  // namespace vorn
