#pragma once
// Recognises a terminal application's tab buttons among Accessibility elements and labels them.
#include <optional>
#include <string>
#include <string_view>

namespace vorn::TabStrip {

// A radio button that is not a segment of a segmented control.
bool isTab(std::optional<std::string_view> role, std::optional<std::string_view> subrole);

// The title when present and not empty, else the description, else "".
std::string label(std::optional<std::string_view> title, std::optional<std::string_view> description);

}  // namespace vorn::TabStrip
