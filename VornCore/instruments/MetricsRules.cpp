/*
 * Computes the sampler's figures from already parsed kernel text. Loads and rates come from
 * differences between two cumulative readings, so the caller has to keep the earlier one; the
 * memory figures need a single reading. Nothing is stored here. Where a result would have no
 * basis, a function returns nothing or a neutral value instead of dividing by zero.
 */
#include "VornCore/instruments/MetricsRules.h"

#include <algorithm>
#include <cmath>

namespace vorn::MetricsRules {

namespace {

// An absent key reads as 0, so a field the kernel does not report adds nothing to a sum. Callers
// that must tell absent from zero look the key up themselves.
uint64_t value(const ProcText::Values& m, std::string_view key) {
    auto it = m.find(key);
    return it == m.end() ? 0 : it->second;
}

}  // namespace

std::optional<std::vector<double>> cpuLoads(const std::vector<ProcText::CpuTicks>& previous,
                                            const std::vector<ProcText::CpuTicks>& now) {
    // Processors are matched by position, so lists of different length cannot be compared.
    if (previous.size() != now.size()) return std::nullopt;
    std::vector<double> out;
    out.reserve(now.size());
    for (size_t i = 0; i < now.size(); ++i) {
        double total = 0;
        for (size_t k = 0; k < 4; ++k) total += double(uint64_t(now[i][k] - previous[i][k]));
        // Idle ticks already include the I/O wait, so waiting for a disk is not load. With 30 busy
        // and 70 idle ticks the load is 1 - 70 / 100 = 0.3; with no ticks at all it stays 0.
        double idle = double(uint64_t(now[i][ProcText::tickIdle] - previous[i][ProcText::tickIdle]));
        double load = 0;
        if (total > 0) {
            load = 1 - idle / total;
            // Written as a negation so that a NaN also becomes 0.
            if (!(load >= 0)) load = 0;
            if (load > 1) load = 1;
        }
        out.push_back(load);
    }
    return out;
}

double mean(const std::vector<double>& values) {
    if (values.empty()) return 0;
    double sum = 0;
    for (double v : values) sum += v;
    return sum / double(values.size());
}

std::optional<MemoryRead> memory(const ProcText::Values& meminfo,
                                 const ProcText::Values& vmstat) {
    if (!meminfo.count("MemTotal")) return std::nullopt;
    MemoryRead r;
    r.memTotal = double(value(meminfo, "MemTotal"));
    r.anonymous = double(value(meminfo, "AnonPages"));
    r.wired = double(value(meminfo, "Unevictable")) + double(value(meminfo, "SUnreclaim")) +
              double(value(meminfo, "KernelStack")) + double(value(meminfo, "PageTables"));
    r.compressorOccupied = double(value(meminfo, "Zswap"));
    r.compressorStored = double(value(meminfo, "Zswapped"));
    r.fileBacked = double(value(meminfo, "Active(file)")) + double(value(meminfo, "Inactive(file)"));
    r.memFree = double(value(meminfo, "MemFree"));
    // In use is what the kernel could not hand out without swapping: everything but MemAvailable (the
    // figure `free` reports as used). "Active" would count the page cache, most of a busy machine's
    // memory. Kernels without MemAvailable get anonymous, kernel and unevictable memory instead.
    if (auto available = meminfo.find("MemAvailable"); available != meminfo.end())
        r.memUsed = std::max(0.0, r.memTotal - double(available->second));
    else
        r.memUsed = r.anonymous + r.wired + r.compressorOccupied;
    uint64_t swapTotal = value(meminfo, "SwapTotal"), swapFree = value(meminfo, "SwapFree");
    // The values are unsigned, so a free figure above the total would wrap to a huge number
    // without this test.
    r.swapUsed = swapTotal > swapFree ? double(swapTotal - swapFree) : 0;
    r.swapIns = value(vmstat, "pswpin");
    r.swapOuts = value(vmstat, "pswpout");
    r.decompressions = value(vmstat, "zswpin");
    return r;
}

std::optional<int> availablePercent(const ProcText::Values& meminfo) {
    auto total = meminfo.find("MemTotal"), avail = meminfo.find("MemAvailable");
    if (total == meminfo.end() || avail == meminfo.end() || total->second == 0) return std::nullopt;
    double p = std::round(double(avail->second) / double(total->second) * 100.0);
    if (p > 100) p = 100;
    return int(p);
}

int pressureLevel(const ProcText::Pressure& stall, const ProcText::Values& meminfo) {
    // One stall figure is enough to decide here, with a missing one taken as 0; the memory share
    // is then not consulted. A full stall of 5 gives 4 even when the other figure is below 10.
    if (stall.someAvg10 || stall.fullAvg10) {
        if (stall.fullAvg10.value_or(0) >= 5) return 4;
        if (stall.someAvg10.value_or(0) >= 10) return 2;
        return 1;
    }
    auto total = meminfo.find("MemTotal"), avail = meminfo.find("MemAvailable");
    if (total == meminfo.end() || avail == meminfo.end() || total->second == 0) return 1;
    double share = double(avail->second) / double(total->second);
    if (share < 0.05) return 4;
    if (share < 0.15) return 2;
    return 1;
}

double wrappingRate(uint64_t now, uint64_t before, double seconds) {
    // Rejects zero, negative and NaN intervals alike.
    if (!(seconds > 0)) return 0;
    // Unsigned subtraction carries over a counter's wrap: from 2^64 - 10 to 5 is 15, or 7.5 per
    // second over 2 seconds.
    return double(uint64_t(now - before)) / seconds;
}

}  // namespace vorn::MetricsRules
