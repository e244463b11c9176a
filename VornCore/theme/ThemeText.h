#pragma once
// The few Unicode text operations the theme needs (UTF-8 in and out): case mapping, comparison
// ignoring case, trimming blanks, and splitting into user-perceived characters.
#include <string>
#include <string_view>
#include <vector>

namespace vorn::ThemeText {

std::string upper(std::string_view text);
std::string lower(std::string_view text);
// Equal under full case folding; no other normalisation.
bool equalIgnoringCase(std::string_view a, std::string_view b);
// Trims space separators of every kind and tabs from both ends; line breaks stay.
std::string trimSpacesAndTabs(std::string_view text);
// The text's user-perceived characters (grapheme clusters), in order.
std::vector<std::string> characters(std::string_view text);

}  // namespace vorn::ThemeText
