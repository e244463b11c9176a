#pragma once
// Text from the configuration file quoted in a refusal: whole when short, else its first
// kEchoedInputLength characters and an ellipsis, so that a refusal stays one readable line whatever
// the file holds (a 20,000-character table name, a pasted blob).
#include <cstddef>
#include <string>
#include <string_view>

namespace vorn {

inline constexpr std::size_t kEchoedInputLength = 64;

std::string echoedInput(std::string_view text);

}  // namespace vorn
