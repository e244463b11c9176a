#pragma once
// Readers of the kernel's text files under /proc that the metrics sampler and the process reader
// use. Each takes the file's bytes and never fails outward: a line it cannot read is skipped, and a
// file without what is asked for gives an empty value.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::ProcText {

// One processor's tick counters in the order the sampler keeps them: user, system (system + irq +
// softirq), idle (idle + iowait), nice.
using CpuTicks = std::array<uint64_t, 4>;
inline constexpr size_t tickUser = 0, tickSystem = 1, tickIdle = 2, tickNice = 3;

// The "cpuN" lines of /proc/stat in file order (the summary "cpu" line is not a processor).
std::vector<CpuTicks> cpuTicks(std::string_view stat);

// Values by their key; looked up by any text without building a string.
using Values = std::map<std::string, uint64_t, std::less<>>;

// "Key: value [kB]" lines (/proc/meminfo, /proc/PID/status): values in bytes when the unit is kB,
// else as written. Keys keep their case and brackets ("Active(file)").
Values keyedValues(std::string_view text);

// "key value" lines (/proc/vmstat).
Values spacedValues(std::string_view text);

// The same two, keeping only the named keys: a reader that wants a few of a file's hundreds of
// lines builds no entry for the rest.
Values keyedValues(std::string_view text, std::span<const std::string_view> keys);
Values spacedValues(std::string_view text, std::span<const std::string_view> keys);
// keyedValues(text, keys) written over `values`, whose entries are updated in place when the text
// holds the same keys as before (a file read again each second allocates nothing then).
void keyedValuesInto(std::string_view text, std::span<const std::string_view> keys, Values& values);

// The avg10 figures of a pressure-stall file (/proc/pressure/memory); absent lines stay absent.
struct Pressure {
    std::optional<double> someAvg10;
    std::optional<double> fullAvg10;
};
Pressure pressure(std::string_view text);

// The received and sent byte counters of one interface in /proc/net/dev.
struct NetCounters {
    uint64_t rx = 0;
    uint64_t tx = 0;
};
std::optional<NetCounters> netCounters(std::string_view netDev, std::string_view interfaceName);

// The first line of a file without its line end (/proc/PID/comm, hwmon "name").
std::string firstLine(std::string_view text);

}  // namespace vorn::ProcText
