#pragma once
// UTF-8 text to ICU's UTF-16 strings and back, for the code that hands text to ICU. Invalid UTF-8
// comes back as U+FFFD.
#include <cstdint>
#include <string>
#include <string_view>

#include <unicode/unistr.h>

namespace vorn::IcuString {

inline icu::UnicodeString fromUtf8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

inline std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace vorn::IcuString
