#pragma once
// Reads one workspace entry of a terminal multiplexer's sidebar, whose Accessibility text reads
// "<name>, workspace <number> …".
#include <optional>
#include <string>
#include <string_view>

namespace vorn::CmuxSidebar {

struct Entry {
    std::string name;
    int index = 0;
    bool operator==(const Entry&) const = default;
};

// The name before the last ", workspace " and the number after it; none when either is missing, the
// name is empty or the number is not above 0.
std::optional<Entry> parse(std::string_view text);

}  // namespace vorn::CmuxSidebar
