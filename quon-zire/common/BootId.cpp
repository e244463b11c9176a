#include "quon-zire/common/BootId.h"

#include <charconv>
#include <cstdio>

#include "quon-zire/common/FileText.h"

namespace quon {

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
            if (ec == std::errc() && ptr == digits.data() + digits.size() && value > 0) return value;
            return std::nullopt;
        }
        at = end + 1;
    }
    return std::nullopt;
}

std::string current_boot_id() {
    auto seconds = boot_seconds_from_proc_stat(read_file_text("/proc/stat"));
    return seconds ? format_boot_id(*seconds, 0) : std::string();
}

}  // namespace quon
