/*
 * Chooses the temperature sensors once, in the constructor, and reads only those afterwards.
 * SensorRules picks them by product name and later reduces each set of fresh readings to a single
 * value.
 */
#include "Vorn/instruments/Thermals.h"

#include "Vorn/base/Log.h"
#include "VornCore/instruments/SensorRules.h"

namespace vorn {

Thermals::Thermals(MachineFiles files) : files_(std::move(files)) {
    services_ = files_.sensors();
    std::vector<std::string> products;
    for (const auto& s : services_) products.push_back(s.product);
    SensorRules::Selection chosen = SensorRules::select(products);
    // The selection holds indices into services_, which works because products was filled in the
    // same order with one name per sensor.
    for (size_t i : chosen.cpu) cpuServices_.push_back(services_[i]);
    for (size_t i : chosen.soc) socServices_.push_back(services_[i]);
    if (services_.empty()) return;  // no sensors: nothing to say, as with no matching services
    // Said once per run for each finding, however many readers are made.
    const std::string found = "thermals: " + std::to_string(services_.size()) + " temperature sensors (" +
                              std::to_string(cpuServices_.size()) + " cpu, " + std::to_string(socServices_.size()) +
                              " soc) in /sys/class/hwmon and /sys/class/thermal";
    // The key puts the root before the text, so equal counts found under another root are still
    // logged.
    Log::infoOnce(files_.root() + "\n" + found, found);
}

// Readings go to SensorRules unfiltered, and an empty sensor list is passed on as an empty list.
std::optional<double> Thermals::hottest(const std::vector<MachineFiles::Sensor>& sensors) const {
    std::vector<std::optional<double>> readings;
    for (const auto& s : sensors) readings.push_back(files_.celsius(s));
    return SensorRules::hottest(readings);
}

std::optional<double> Thermals::read() const { return hottest(cpuServices_); }

std::optional<double> Thermals::readSoC() const { return hottest(socServices_); }

}  // namespace vorn
