#pragma once
// Key bytes typed into a terminal session, written as hexadecimal text: an even, non-zero number of
// hexadecimal digits in either case, two per byte. Anything else (a sign, a blank, an odd digit
// count) is refused as a whole.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vorn {

std::optional<std::vector<uint8_t>> hexBytes(std::string_view text);

}  // namespace vorn
