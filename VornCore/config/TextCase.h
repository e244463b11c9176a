#pragma once
// Letter case of configuration words (provider and widget names, hold keys, host names), with the
// full Unicode rules rather than ASCII only.
#include <string>
#include <string_view>

namespace vorn::TextCase {

std::string lowercased(std::string_view text);
bool equalIgnoringCase(std::string_view a, std::string_view b);

}  // namespace vorn::TextCase
