#pragma once
// The temperature reader: the machine's temperature sensors (hardware monitors and thermal zones),
// chosen once at start by their product names: CPU sensors ("tdie" or "cpu", all sensors when
// none matches) and SoC sensors ("tdev"). Each read asks the sensors afresh.
#include <optional>
#include <vector>

#include "Platform/system/MachineFiles.h"

namespace vorn {

class Thermals {
public:
    explicit Thermals(MachineFiles files = MachineFiles());

    // The hottest plausible CPU temperature in °C (strictly between 5 and 130), or nothing.
    std::optional<double> read() const;
    std::optional<double> readSoC() const;

    size_t cpuCount() const { return cpuServices_.size(); }
    size_t socCount() const { return socServices_.size(); }

private:
    std::optional<double> hottest(const std::vector<MachineFiles::Sensor>& sensors) const;

    MachineFiles files_;
    std::vector<MachineFiles::Sensor> services_;
    std::vector<MachineFiles::Sensor> cpuServices_;
    std::vector<MachineFiles::Sensor> socServices_;
};

}  // namespace vorn
