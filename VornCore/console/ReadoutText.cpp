/*
 * Formats metrics, weather and headline values into short captions and sorts some of them into
 * levels or bar steps. Each function depends on its arguments alone. Missing input and numbers
 * that are not finite are caught before formatting, and most number texts pass through wholeNumber
 * or gigabytes, which supply the dash.
 */
#include "VornCore/console/ReadoutText.h"

#include <cmath>

#include <fmt/format.h>

#include "VornCore/metrics/MemoryPressure.h"
#include "VornCore/text/WholeNumberText.h"

namespace vorn::ReadoutText {

namespace {
constexpr double kGiB = 1073741824.0;
const std::string kDash = "\u2014";

// Divides by 2^30 and hands the quotient on unrounded, unlike wholeNumber, which rounds first.
std::string gigabytes(double bytes) {
    double gb = bytes / kGiB;
    if (!std::isfinite(gb)) return kDash;
    return wholeNumberText(gb);
}
}  // namespace

std::string wholeNumber(double value) {
    if (!std::isfinite(value)) return kDash;
    return wholeNumberText(std::round(value) + 0.0);  // + 0.0: never "-0"
}

std::string weather(const std::optional<Weather::Snapshot>& snapshot) {
    if (!snapshot) return "WX " + kDash;
    return Weather::glyph(snapshot->code) + " " + wholeNumber(snapshot->temp) + "\u00B0";
}

std::string ai(const std::optional<std::string>& headline) { return headline ? *headline : "AI " + kDash; }

// A load of 0.37 becomes 7.4 steps, rounds to 7 and gives 0.35; 0.02 rounds to 0 and is lifted to
// 0.04. Loads above 1 are not capped.
double coreBarScale(double load) {
    if (!std::isfinite(load)) return 0.04;
    return std::max(std::round(load * 20) / 20, 0.04);
}

// Negated so that a NaN difference counts as a change.
bool coreBarChanges(double current, double next) { return !(std::abs(current - next) <= 0.001); }

int wifiSegments(std::optional<int> rssi) {
    if (!rssi) return 0;
    // Segments are 12 dB wide: one lights from -78, two from -66, three from -54 and four from
    // -42. At -60, q is 30 and 30 / 12 gives 2.
    int q = *rssi + 90;
    if (q > 47) return 4;
    if (q <= -12) return 0;
    return std::max(q / 12, 0);
}

// The higher threshold must be tested first; NaN fails both tests and stays normal.
Level temperatureLevel(double t) {
    if (t >= 95) return Level::alert;
    if (t >= 85) return Level::amber;
    return Level::normal;
}

Level ssdLevel(double ssdFree, double ssdTotal) {
    // Guards the division; a zero, negative or NaN total counts as normal. With 40 free of 256,
    // used is about 0.84, which is amber.
    if (!(ssdTotal > 0)) return Level::normal;
    double used = 1 - ssdFree / ssdTotal;
    if (used >= 0.92) return Level::alert;
    if (used >= 0.8) return Level::amber;
    return Level::normal;
}

std::string cpuBar(double cpu) { return "CPU " + wholeNumber(cpu * 100) + "%"; }

std::string cpuCaption(double cpu, size_t cores) {
    return "CPU " + wholeNumber(cpu * 100) + "% \u00B7 " + std::to_string(cores) + " cores";
}

std::string memCaption(const Metrics::Sample& s) {
    auto r = MemoryPressure::Reading::of(s);
    std::string head = "MEM " + std::to_string(MemoryPressure::usedPercent(r)) + "% \u00B7 ";
    std::string w = MemoryPressure::word(r);
    // Any word other than OK takes the place of the gigabyte figures.
    if (w != "OK") return head + w;
    return head + gigabytes(s.memUsed) + "/" + gigabytes(s.memTotal) + " GB";
}

std::string wifiCaption(std::optional<int> rssi, std::optional<double> txRate) {
    if (!rssi) return "WF " + kDash;
    std::string out = "WF " + std::to_string(*rssi) + " DBM";
    // The rate is truncated, so 866.9 shows as 866.
    if (txRate) out += " \u00B7 " + (std::isfinite(*txRate) ? wholeNumberText(std::trunc(*txRate)) : kDash) + " MB/S";
    return out;
}

std::string wifiBar(std::optional<int> rssi) { return rssi ? "WF " + std::to_string(*rssi) : "WF " + kDash; }

std::string temperature(double celsius) { return wholeNumber(celsius) + "\u00B0"; }

std::string thermalWord(Thermal state) {
    switch (state) {
        case Thermal::fair: return "T FAIR";
        case Thermal::serious: return "T HOT";
        case Thermal::critical: return "T CRIT";
        default: return "T OK";
    }
}

std::string ssd(double ssdFree, double ssdTotal) {
    if (!(ssdTotal > 0)) return "SSD " + kDash;
    return "SSD " + gigabytes(ssdFree) + " GB";
}

}  // namespace vorn::ReadoutText
