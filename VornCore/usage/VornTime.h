#pragma once
// Time stamps of the usage readers: an internet date-time with fractional seconds is tried first,
// then one without them (2025-01-31T12:34:56.789Z, 2025-01-31T12:34:56+01:00).
#include <optional>
#include <string_view>

namespace vorn::VornTime {

// Seconds since 1970; none for a text that neither form accepts.
std::optional<double> parse(std::string_view text);

}  // namespace vorn::VornTime
