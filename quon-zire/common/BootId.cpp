/*
 * Reads the running boot's marks from two kernel files and compares a record's mark with them.
 * Each file's text goes through a strict parser that gives nothing for malformed input. That
 * absence travels on as an empty string, which match_boot answers with unknown, so an unreadable
 * mark is not taken for another boot.
 */
#include "quon-zire/common/BootId.h"

#include <charconv>
#include <cstdio>

#include "quon-zire/common/FileText.h"

namespace quon {
namespace {

constexpr std::string_view kBootTimePrefix = "boottime:";

bool is_uuid(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The dashes of the 8-4-4-4-12 grouping; every other position must be a lower-case
        // hexadecimal digit.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace

std::string format_boot_id(std::int64_t seconds, std::int64_t microseconds) {
    char text[64];
    std::snprintf(text, sizeof text, "boottime:%lld.%06lld", static_cast<long long>(seconds),
                  static_cast<long long>(microseconds));
    return text;
}

std::optional<std::int64_t> boot_seconds_from_proc_stat(const std::string& proc_stat) {
    std::size_t at = 0;
    while (at < proc_stat.size()) {
        std::size_t end = proc_stat.find('\n', at);
        if (end == std::string::npos) end = proc_stat.size();
        std::string_view line(proc_stat.data() + at, end - at);
        if (line.substr(0, 6) == "btime ") {
            std::string_view digits = line.substr(6);
            std::int64_t value = 0;
            auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            // The number must fill the rest of the line: "btime 17x" stops at the x, short of the
            // end, and is refused, as are zero and negative values.
            if (ec == std::errc() && ptr == digits.data() + digits.size() && value > 0) return value;
            return std::nullopt;
        }
        at = end + 1;
    }
    return std::nullopt;
}

std::string boot_id_from_kernel(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n";
    auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    text = text.substr(first, text.find_last_not_of(kSpace) - first + 1);
    return is_uuid(text) ? std::string(text) : std::string();
}

std::string current_boot_id() { return boot_id_from_kernel(read_file_text("/proc/sys/kernel/random/boot_id")); }

CurrentBoot current_boot() {
    auto seconds = boot_seconds_from_proc_stat(read_file_text("/proc/stat"));
    return {current_boot_id(), seconds ? format_boot_id(*seconds, 0) : std::string()};
}

BootMatch match_boot(std::string_view record_mark, const CurrentBoot& boot) {
    if (record_mark.empty()) return BootMatch::unknown;
    // The prefix tells the two kinds of mark apart. No UUID can start with it, so a mark is
    // compared only with one of its own kind.
    const std::string& now = record_mark.starts_with(kBootTimePrefix) ? boot.boot_time : boot.id;
    if (now.empty()) return BootMatch::unknown;
    return record_mark == now ? BootMatch::same : BootMatch::other;
}

}  // namespace quon
