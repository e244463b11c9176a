#pragma once
// The fan reader: the speeds of the machine's fans from the hardware monitors' fan inputs (where a
// Mac has its system management controller's "FNum" and "F<i>Ac" keys). Each read asks afresh.
#include <vector>

#include "Platform/system/MachineFiles.h"
#include "VornCore/instruments/SensorRules.h"

namespace vorn {

class SMCFans {
public:
    using Reading = SensorRules::FanReading;

    explicit SMCFans(MachineFiles files = MachineFiles());
    // One reading per fan that reads plausibly, labelled by position ("FAN 1" …); empty when the
    // machine reports no fans or more than 8.
    std::vector<Reading> read() const;

private:
    MachineFiles files_;
};

}  // namespace vorn
