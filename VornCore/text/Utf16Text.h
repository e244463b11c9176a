#pragma once
// UTF-8 text to UTF-16 code units and back, for helpers whose ranges are counted in UTF-16 units
// (the way the platform's text ranges count). Invalid UTF-8 comes out as U+FFFD.
#include <string>
#include <string_view>

namespace vorn::Utf16Text {

std::u16string fromUtf8(std::string_view text);
std::string toUtf8(std::u16string_view text);

}  // namespace vorn::Utf16Text
