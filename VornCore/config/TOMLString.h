#pragma once
// Writing text values into the configuration file: the value between double quotes, with backslash,
// double quote, line feed and tab escaped so that the reader gives back exactly the same text.
#include <string>
#include <string_view>

#include "VornCore/Result.h"

namespace vorn::TOMLString {

// The quoted form, or why the value cannot be written: other control characters (which the reader
// could not give back, or which would break the line) and bytes that are not valid UTF-8 are refused.
Result<std::string, std::string> quoted(std::string_view value);

}  // namespace vorn::TOMLString
