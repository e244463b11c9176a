#pragma once
// Strips the decorations terminal applications add to a tab's title.
#include <string>
#include <string_view>

namespace vorn::TabTitle {

// Drops a trailing " - Memory usage - …" or " - Memory usage", then a trailing " - Pinned", then
// spaces and tabs at both ends.
std::string clean(std::string_view title);

}  // namespace vorn::TabTitle
