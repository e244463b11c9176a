#pragma once
// Forms of text for matching names: case folding (with or without diacritics) and the word runs a
// search matches against. Input is UTF-8; malformed bytes read as U+FFFD.
#include <string>
#include <string_view>
#include <vector>

namespace vorn::UnicodeText {

// Case- and diacritic-insensitive form: an accented capital and its plain small letter fold alike.
std::string folded(std::string_view text);

// Equal under full case folding (straße equals STRASSE); diacritics and normalisation still count,
// unlike comparing `folded` forms.
bool equalIgnoringCase(std::string_view a, std::string_view b);

// `part` occurs in `text` under full case folding (diacritics still count).
bool containsIgnoringCase(std::string_view text, std::string_view part);

// Maximal runs of letters and digits; every other character separates runs. A combining mark stays
// with the run it follows.
std::vector<std::string> letterDigitRuns(std::string_view text);

// Pieces between runs of white space (any Unicode white space, line breaks included); no empty pieces.
std::vector<std::string> whitespaceWords(std::string_view text);

}  // namespace vorn::UnicodeText
