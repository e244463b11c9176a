#pragma once
// Horizontal white space as the configuration file understands it: the tab and every Unicode space
// separator (never a line feed or a carriage return).
#include <string>
#include <string_view>

namespace vorn::Blanks {

bool isWhite(char32_t c);

// `text` without the white space at both ends. Bytes that are not valid UTF-8 are never white.
std::string_view trim(std::string_view text);

// `text` without any of the ASCII characters of `set` at both ends.
std::string_view trimChars(std::string_view text, std::string_view set);

}  // namespace vorn::Blanks
