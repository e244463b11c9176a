#pragma once
// What the deck plan writes: its live readouts from one set of values, the uptime and byte-rate
// texts, the core grid's shape and the cells' alphas.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorn::DeckPlanText {

struct Live {
    double cpu = 0;
    std::vector<double> cores;
    double memUsed = 0, memTotal = 0;
    double ssdFree = 0, ssdTotal = 0;
    std::optional<double> tempC;
    std::optional<int> fanRPM;
    int sensors = 0;
    double netRx = 0, netTx = 0;
    std::optional<int> rssi;  // carried, not shown
    int windows = 0;          // carried, not shown
    int workspace = 1;
};

// "42m", "5h 7m", "3d 4h"; "—" when the boot time is unknown (or later than now).
std::string uptime(std::optional<int64_t> secondsSinceBoot);
// "1.0 MB/s" from one MiB a second on, else "12 KB/s".
std::string rate(double bytesPerSecond);
// The texts of "rv0" … "rv3" and "bv0" … "bv4" for the values. A reading the values do not hold is
// "—": the load before the sampler has measured one (no per-core loads yet), a fan the machine lacks.
std::map<std::string, std::string> liveTexts(const Live& live, std::optional<int64_t> secondsSinceBoot);

struct Grid {
    int columns = 4;
    int rows = 1;
    int cells = 1;
    double cellWidth = 1, cellHeight = 1;  // never below 1 point
};
// The core grid for `cores` in a schematic of the given size with the scale unit s.
Grid grid(int cores, double width, double height, double s);
// The alpha of core cell i for the loads (missing loads count as 0).
double coreAlpha(const std::vector<double>& loads, size_t i);

}  // namespace vorn::DeckPlanText
