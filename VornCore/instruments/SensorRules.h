#pragma once
// The fan and temperature rules: the SMC's value types, the fan list from a count and per-fan
// speeds, the choice of CPU and SoC sensors by their product names, and the hottest plausible
// reading.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorn::SensorRules {

// A four-character key or type as a 32-bit code, first character in the most significant byte.
uint32_t fourcc(const std::string& key);
// The four bytes of a code as ASCII text, most significant first; empty when a byte is not ASCII.
std::string typeText(uint32_t code);

// A value of one of the SMC's types ("flt ", "fpe2", "ui16", "ui8 "); nothing for another type or
// too few bytes.
std::optional<double> decode(const std::string& type, const std::vector<uint8_t>& bytes);

struct FanReading {
    std::string label;  // "FAN 1", "FAN 2", …
    double rpm = 0;
    bool operator==(const FanReading&) const = default;
};

// The fans: none unless 0 < count ≤ 8; fan i (from 0) is kept when speed(i) gives 0 ≤ rpm < 20000,
// labelled by its position, so a failed fan leaves the others' numbers as they are.
std::vector<FanReading> fans(std::optional<double> count, const std::function<std::optional<double>(int)>& speed);

// Which sensors are read for the CPU and the SoC, by index into the product list: CPU sensors
// match "tdie" or "cpu" without regard to case (all sensors when none does); SoC sensors contain
// "tdev".
struct Selection {
    std::vector<size_t> cpu;
    std::vector<size_t> soc;
};
Selection select(const std::vector<std::string>& products);

// The largest reading strictly between 5 and 130 °C; nothing when none is.
std::optional<double> hottest(const std::vector<std::optional<double>>& readings);

}  // namespace vorn::SensorRules
