#include "VornCore/config/Blanks.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace vorn::Blanks {

bool isWhite(char32_t c) {
    return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

namespace {

// Length in bytes of the white character starting at `at`, 0 when none starts there.
size_t whiteAt(std::string_view text, size_t at) {
    int32_t i = static_cast<int32_t>(at);
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
    return c >= 0 && isWhite(static_cast<char32_t>(c)) ? static_cast<size_t>(i) - at : 0;
}

// Length in bytes of the white character ending at `end`, 0 when none ends there.
size_t whiteBefore(std::string_view text, size_t end) {
    int32_t i = static_cast<int32_t>(end);
    UChar32 c = 0;
    U8_PREV(reinterpret_cast<const uint8_t*>(text.data()), 0, i, c);
    return c >= 0 && isWhite(static_cast<char32_t>(c)) ? end - static_cast<size_t>(i) : 0;
}

}  // namespace

std::string_view trim(std::string_view text) {
    if (text.size() > INT32_MAX) return text;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t n = whiteAt(text, begin);
        if (n == 0) break;
        begin += n;
    }
    size_t end = text.size();
    while (end > begin) {
        size_t n = whiteBefore(text, end);
        if (n == 0) break;
        end -= n;
    }
    return text.substr(begin, end - begin);
}

std::string_view trimChars(std::string_view text, std::string_view set) {
    size_t begin = text.find_first_not_of(set);
    if (begin == std::string_view::npos) return {};
    size_t end = text.find_last_not_of(set);
    return text.substr(begin, end - begin + 1);
}

}  // namespace vorn::Blanks
