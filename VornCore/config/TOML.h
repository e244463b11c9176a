#pragma once
// The reader of the configuration file's line-oriented TOML subset: comments, key/value lines,
// [tables], [[arrays of tables]], double-quoted strings with \n, \t and \<char> escapes, integers,
// floating-point numbers, booleans, one-line arrays and inline tables. No literal or multi-line
// strings, no dotted keys or table names, no dates, no underscores in numbers; a repeated key
// simply replaces the earlier value. Pure: no files, no state between calls.
#include <optional>
#include <string>
#include <string_view>

#include "VornCore/Result.h"
#include "VornCore/config/ConfigError.h"
#include "VornCore/config/TOMLValue.h"

namespace vorn::TOML {

// The whole file text in, the root table or the first fault (with its 1-based line) out.
Result<TOMLTable, ConfigError> parse(std::string_view text);

// One line without its "#" comment; only double quotes protect a "#".
std::string stripComment(std::string_view line);

// The reader's reading of a bare number: the C library's conversion in the C locale over the whole
// text (decimal and hexadecimal forms, inf and nan in any case); a leading blank is refused.
std::optional<double> readDouble(std::string_view text);

// The text without double-quote and single-quote characters at both ends (how keys are read).
std::string_view trimQuotes(std::string_view text);

// How deep arrays and inline tables may nest inside one value.
inline constexpr int kMaxDepth = 64;

}  // namespace vorn::TOML
