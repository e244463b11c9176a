#pragma once
// Reading the words of a control verb: a position checked before it is read, whole numbers, decimal
// numbers (finite only: "nan" and "inf" are not numbers here) and the words from a position joined.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::VerbWords {

using Words = std::vector<std::string>;

// The word at `i`, "" past the end.
const std::string& at(const Words& words, size_t i);
// An optional sign and digits only, within the 64-bit range.
std::optional<long long> whole(std::string_view text);
// A decimal fraction or whole number ("0.5", "-2", "1e2"), finite; nothing for anything else.
std::optional<double> decimal(std::string_view text);
// The words from `from` on, joined by single spaces ("" when none).
std::string joined(const Words& words, size_t from = 0);
// The first `count` characters of a UTF-8 text, never cutting inside a sequence.
std::string firstCharacters(std::string_view text, size_t count);

}  // namespace vorn::VerbWords
