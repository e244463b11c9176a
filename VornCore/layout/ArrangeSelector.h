#pragma once
// The forms of an arrange plan's window selectors.
#include <cstdint>
#include <optional>
#include <string_view>

namespace vorn::ArrangeSelector {

inline constexpr std::string_view bundlePrefix = "bundle:";

// A window number: digits with an optional leading "+", within 32 bits.
std::optional<std::uint32_t> windowNumber(std::string_view selector);

// The regular expression of a "title:/…/" selector longer than eight characters.
std::optional<std::string_view> titleExpression(std::string_view selector);

}  // namespace vorn::ArrangeSelector
