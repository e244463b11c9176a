#pragma once
// Unicode text helpers of the layout engine's name matching: case- and diacritic-insensitive
// folding, user-perceived characters and word runs (lower-casing and trimming are in UnicodeText). Input is UTF-8; malformed bytes read
// as U+FFFD.
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// Case- and diacritic-insensitive form: an accented capital and its plain small letter fold alike.
std::string folded(std::string_view text);

// The text's user-perceived characters (extended grapheme clusters), in order.
std::vector<std::string> graphemeClusters(std::string_view text);

// Maximal runs of letters and digits; every other character separates runs.
std::vector<std::string> letterDigitRuns(std::string_view text);

// Pieces between runs of white space (any Unicode white space, line breaks included); no empty pieces.
std::vector<std::string> whitespaceWords(std::string_view text);

}  // namespace vorn
