/*
 * Recognises the written forms of a selector from its characters alone, where an empty result
 * tells the caller to try another form.
 */
#include "VornCore/layout/ArrangeSelector.h"

#include <charconv>

namespace vorn::ArrangeSelector {

std::optional<std::uint32_t> windowNumber(std::string_view selector) {
    if (selector.starts_with('+')) selector.remove_prefix(1);
    if (selector.empty()) return std::nullopt;
    for (char c : selector) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(selector.data(), selector.data() + selector.size(), value);
    // The digit check lets 4294967296 through; from_chars reports that it overflows 32 bits.
    if (error != std::errc{} || end != selector.data() + selector.size()) return std::nullopt;
    return value;
}

std::optional<std::string_view> titleExpression(std::string_view selector) {
    constexpr std::string_view prefix = "title:/";
    if (selector.size() <= 8 || !selector.starts_with(prefix) || !selector.ends_with('/')) return std::nullopt;
    // "title:/ab/" has 10 characters; less 7 in front and 1 behind leaves "ab", a view into the
    // caller's text.
    return selector.substr(prefix.size(), selector.size() - prefix.size() - 1);
}

}  // namespace vorn::ArrangeSelector
