#pragma once
// Base64 decoding of image data carried in transcripts (standard alphabet, padding optional, line
// breaks and blanks ignored), and encoding.
#include <optional>
#include <string>
#include <string_view>

namespace vorn::Base64 {

// None for a character outside the alphabet or a length that cannot be Base64.
std::optional<std::string> decode(std::string_view text);
// The standard alphabet with padding.
std::string encode(std::string_view bytes);

}  // namespace vorn::Base64
