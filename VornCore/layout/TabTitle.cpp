/*
 * Reduces a tab's title to its own words by cutting known suffixes from the end inwards.
 */
#include "VornCore/layout/TabTitle.h"

#include "VornCore/text/UnicodeText.h"

namespace vorn::TabTitle {

std::string clean(std::string_view title) {
    constexpr std::string_view memoryMid = " - Memory usage - ";
    constexpr std::string_view memoryEnd = " - Memory usage";
    constexpr std::string_view pinned = " - Pinned";
    std::string_view rest = title;
    if (const auto at = rest.rfind(memoryMid); at != std::string_view::npos) {
        rest = rest.substr(0, at);
    } else if (rest.ends_with(memoryEnd)) {
        rest.remove_suffix(memoryEnd.size());
    }
    // Tested after the memory part, which may follow it: "Build - Pinned - Memory usage - 9 MB"
    // first becomes "Build - Pinned", then "Build".
    if (rest.ends_with(pinned)) rest.remove_suffix(pinned.size());
    return std::string(UnicodeText::trimSpaces(rest));
}

}  // namespace vorn::TabTitle
