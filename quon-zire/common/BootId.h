#pragma once
// The boot id: text that tells one boot of the machine from the next.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quon {

// What the running boot is known by. Holders write `id`, the kernel's own identity of the boot,
// which no change of the wall clock moves. Older holders wrote the boot time instead, which moves
// whenever the clock is stepped: `boot_time` is kept only to read their records.
struct CurrentBoot {
    std::string id;         // the kernel's boot id (a UUID); empty when it cannot be read
    std::string boot_time;  // "boottime:<seconds>.000000" as older holders wrote it; empty when unreadable
};

// The running boot, read once per verb before any record is examined.
CurrentBoot current_boot();

// The boot id of the running boot (what a holder writes into its record); empty when unreadable.
std::string current_boot_id();

// The boot id in `text` (the content of /proc/sys/kernel/random/boot_id): a UUID in lower case,
// surrounding white space dropped; empty for anything else.
std::string boot_id_from_kernel(std::string_view text);

// "boottime:<seconds>.<microseconds as six digits>", the mark older holders wrote.
std::string format_boot_id(std::int64_t seconds, std::int64_t microseconds);

// The boot time in `proc_stat` (the text of /proc/stat), when it has a readable "btime" line.
std::optional<std::int64_t> boot_seconds_from_proc_stat(const std::string& proc_stat);

// How a record's boot mark stands to the running boot.
enum class BootMatch {
    same,     // written in this boot
    other,    // the mark names another boot (or, for a boot time, the clock has been stepped since)
    unknown,  // no mark, or the running boot's mark of that kind cannot be read
};
BootMatch match_boot(std::string_view record_mark, const CurrentBoot& boot);

}  // namespace quon
