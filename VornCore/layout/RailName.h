#pragma once
// Shortens an application or window name for the side rail: "Inbox — Mail" becomes "Inbox".
#include <string>
#include <string_view>

namespace vorn::RailName {

// The trimmed text before the first of " — ", " – ", " - ", " | ", " · ", ": ", " —", " –" (tried in
// that order) that has text before it; the trimmed name when none has; `name` unchanged when that is
// empty.
std::string shortName(std::string_view name);

}  // namespace vorn::RailName
