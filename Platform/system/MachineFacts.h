#pragma once
// Facts about the machine the deck plan shows: its name, its user's full name, model, processor,
// active processors, memory, operating system and boot time, read from the system (/etc, /proc,
// the password database). A fact that cannot be read is "—" (texts) or absent (boot time).
#include <cstdint>
#include <optional>
#include <string>

namespace vorn::MachineFacts {

// PRETTY_HOSTNAME of /etc/machine-info, else the host name; "UNNAMED" when there is neither.
std::string name();
// The full name of the password database's GECOS field (before the first comma), else the login name.
std::string userFullName();
// The hardware model, as HostInfo names it.
std::string model();
// "model name" of /proc/cpuinfo; "—" when there is none.
std::string chip();
int activeProcessors();
uint64_t physicalMemory();
// NAME and VERSION_ID of /etc/os-release joined by a blank ("Debian GNU/Linux 12"); "Linux" when unreadable.
std::string osText();
// Seconds since the epoch of the last boot ("btime" of /proc/stat).
std::optional<int64_t> bootTime();

// The parsers behind them, on the files' texts.
std::string cpuModelIn(const std::string& cpuinfo);
std::string osTextIn(const std::string& osRelease);
std::optional<int64_t> bootTimeIn(const std::string& stat);
std::string gecosFullName(const std::string& gecos);

}  // namespace vorn::MachineFacts
