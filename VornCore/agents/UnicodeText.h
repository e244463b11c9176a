#pragma once
// Unicode-aware pieces of text handling shared by the screen and answer readers (ICU underneath).
// Text is UTF-8 throughout; invalid bytes read as U+FFFD.
#include <cstddef>
#include <string>
#include <string_view>

namespace vorn::UnicodeText {

// Without tabs and Unicode space separators (category Zs) at either end; line feeds stay.
std::string trim(std::string_view text);
// Empty cells of a terminal screen (NUL) and NO-BREAK SPACE become plain spaces.
std::string blankCells(std::string_view text);
// Length in user-perceived characters (grapheme clusters).
size_t graphemeCount(std::string_view text);
// Unicode default upper-case mapping.
std::string upper(std::string_view text);
// The run of characters that Unicode classes as numbers (Nd, Nl, No) at the start of `text`.
std::string numericPrefix(std::string_view text);
// Whether `text` starts with `prefix` (byte-wise, so a whole character must match).
inline bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}
inline bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace vorn::UnicodeText
