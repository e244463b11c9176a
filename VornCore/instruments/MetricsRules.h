#pragma once
// The arithmetic of the metrics sampler, apart from reading the files: processor loads from two
// tick readings, the memory fields of a sample from the kernel's memory files, and per-second rates
// from cumulative counters.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/instruments/ProcText.h"

namespace vorn::MetricsRules {

// The load of every processor between two readings, 0 to 1; nothing when the processor count
// changed (or there is no previous reading). Counters are subtracted with 64-bit wrapping.
std::optional<std::vector<double>> cpuLoads(const std::vector<ProcText::CpuTicks>& previous,
                                            const std::vector<ProcText::CpuTicks>& now);

// The arithmetic mean, 0 for an empty list.
double mean(const std::vector<double>& values);

// What one memory read gives, in bytes (counts of pages for the three cumulative counters).
struct MemoryRead {
    double memTotal = 0;
    double memUsed = 0;
    double anonymous = 0;
    double wired = 0;
    double compressorOccupied = 0;
    double compressorStored = 0;
    double fileBacked = 0;
    double memFree = 0;
    double swapUsed = 0;
    uint64_t swapIns = 0;
    uint64_t swapOuts = 0;
    uint64_t decompressions = 0;
};

// The lines of /proc/meminfo and /proc/vmstat that memory(), pressureLevel() and availablePercent()
// read: a sampler need keep no others.
inline constexpr std::array<std::string_view, 14> meminfoKeys{
    "MemTotal", "MemFree", "MemAvailable", "AnonPages", "Unevictable", "SUnreclaim", "KernelStack",
    "PageTables", "Zswap", "Zswapped", "Active(file)", "Inactive(file)", "SwapTotal", "SwapFree"};
inline constexpr std::array<std::string_view, 3> vmstatKeys{"pswpin", "pswpout", "zswpin"};

// From /proc/meminfo and /proc/vmstat; nothing when meminfo lacks MemTotal (not a memory file).
std::optional<MemoryRead> memory(const ProcText::Values& meminfo,
                                 const ProcText::Values& vmstat);

// The kernel's pressure level: from the stall figures when there are any (full ≥ 5 → 4,
// some ≥ 10 → 2, else 1), else from the available share (below 5 % → 4, below 15 % → 2, else 1).
int pressureLevel(const ProcText::Pressure& stall, const ProcText::Values& meminfo);

// MemAvailable as a whole percentage of MemTotal; nothing when either is missing.
std::optional<int> availablePercent(const ProcText::Values& meminfo);

// (now − before) ÷ seconds with the counters' wrapping difference.
double wrappingRate(uint64_t now, uint64_t before, double seconds);

}  // namespace vorn::MetricsRules
