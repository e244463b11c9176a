/*
 * Splits an entry's text at its last marker and accepts it only if both the name and the number
 * hold up.
 */
#include "VornCore/layout/CmuxSidebar.h"

#include <charconv>

namespace vorn::CmuxSidebar {

std::optional<Entry> parse(std::string_view text) {
    constexpr std::string_view marker = ", workspace ";
    // Searching from the end lets a name contain the marker itself: "a, workspace b, workspace 2"
    // gives "a, workspace b" and 2.
    const auto at = text.rfind(marker);
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view name = text.substr(0, at);
    std::string_view after = text.substr(at + marker.size());
    const auto begin = after.find_first_not_of(' ');
    after = begin == std::string_view::npos ? std::string_view{} : after.substr(begin);
    const std::string_view first = after.substr(0, after.find(' '));
    // A decimal integer with an optional sign, nothing else, above 0.
    std::string_view digits = first;
    // from_chars does not take a leading plus, so it is removed first. The number must fill its
    // whole word, so "3," is refused.
    if (digits.starts_with('+')) digits.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() || value <= 0) {
        return std::nullopt;
    }
    if (name.empty()) return std::nullopt;
    return Entry{std::string(name), value};
}

}  // namespace vorn::CmuxSidebar
