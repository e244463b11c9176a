#pragma once
// The boot id: text that tells one boot of the machine from the next.
#include <cstdint>
#include <optional>
#include <string>

namespace quon {

// "boottime:<seconds>.<microseconds as six digits>".
std::string format_boot_id(std::int64_t seconds, std::int64_t microseconds);

// The boot id of the running boot, from the kernel's boot time (the "btime" line of /proc/stat, whole
// seconds, so the microseconds are 000000). Empty when the boot time cannot be read.
std::string current_boot_id();

// The boot time in `proc_stat` (the text of /proc/stat), when it has a readable "btime" line.
std::optional<std::int64_t> boot_seconds_from_proc_stat(const std::string& proc_stat);

}  // namespace quon
