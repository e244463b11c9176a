/*
 * Turns SMC values and sensor names into fan and temperature figures. Type codes pass between text
 * and 32-bit form, a typed value is decoded to a double, and fans works from a count and speeds
 * held as optional doubles. For temperatures, select picks sensors by name and returns indices,
 * while hottest reduces a set of readings to one. Readings that are absent or out of range are
 * dropped, not turned into zero.
 */
#include "VornCore/instruments/SensorRules.h"

#include <cmath>
#include <cstring>

namespace vorn::SensorRules {

namespace {

std::string lower(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

}  // namespace

// Each step moves the earlier characters up eight bits, so only the last four of a longer key
// survive. Reading through unsigned char keeps a byte above 0x7F from sign-extending over them.
uint32_t fourcc(const std::string& key) {
    uint32_t v = 0;
    for (unsigned char c : key) v = (v << 8) | c;
    return v;
}

std::string typeText(uint32_t code) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        unsigned char c = static_cast<unsigned char>((code >> shift) & 0xFF);
        if (c > 0x7F) return "";
        out += char(c);
    }
    return out;
}

std::optional<double> decode(const std::string& type, const std::vector<uint8_t>& bytes) {
    if (type == "flt ") {
        if (bytes.size() < 4) return std::nullopt;
        uint32_t bits = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
        float f;
        std::memcpy(&f, &bits, 4);
        return double(f);
    }
    if (type == "fpe2" || type == "ui16") {
        if (bytes.size() < 2) return std::nullopt;
        // Most significant byte first, unlike the float above. The fpe2 type has two fraction
        // bits, so 0x1F 0x40 is 8000 and gives 2000.
        double v = double(uint16_t(bytes[0] << 8 | bytes[1]));
        return type == "fpe2" ? v / 4 : v;
    }
    if (type == "ui8 ") {
        if (bytes.empty()) return std::nullopt;
        return double(bytes[0]);
    }
    return std::nullopt;
}

std::vector<FanReading> fans(std::optional<double> count, const std::function<std::optional<double>(int)>& speed) {
    std::vector<FanReading> out;
    // The negated comparison refuses NaN as well, which must not reach the conversion to int
    // below.
    if (!count || !(*count > 0) || *count > 8) return out;
    int n = int(std::trunc(*count));
    for (int i = 0; i < n; ++i) {
        auto rpm = speed(i);
        if (!rpm || !(*rpm >= 0) || !(*rpm < 20000)) continue;
        out.push_back(FanReading{"FAN " + std::to_string(i + 1), *rpm});
    }
    return out;
}

Selection select(const std::vector<std::string>& products) {
    Selection s;
    for (size_t i = 0; i < products.size(); ++i) {
        std::string p = lower(products[i]);
        if (p.find("tdie") != std::string::npos || p.find("cpu") != std::string::npos) s.cpu.push_back(i);
        if (p.find("tdev") != std::string::npos) s.soc.push_back(i);
    }
    if (s.cpu.empty())
        for (size_t i = 0; i < products.size(); ++i) s.cpu.push_back(i);
    return s;
}

std::optional<double> hottest(const std::vector<std::optional<double>>& readings) {
    std::optional<double> best;
    for (const auto& r : readings) {
        if (!r || !(*r > 5) || !(*r < 130)) continue;
        if (!best || *r > *best) best = *r;
    }
    return best;
}

}  // namespace vorn::SensorRules
