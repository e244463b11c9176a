#pragma once
// Base64 decoding of image data carried in transcripts (standard alphabet, padding optional, line
// breaks and blanks ignored).
#include <optional>
#include <string>
#include <string_view>

namespace vorn::Base64 {

// None for a character outside the alphabet or a length that cannot be Base64.
std::optional<std::string> decode(std::string_view text);

}  // namespace vorn::Base64
