/*
 * Lowercases and compares text by Unicode rules through ICU, with a plain byte loop for
 * lowercasing pure ASCII.
 */
#include "VornCore/config/TextCase.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace vorn::TextCase {

namespace {
bool ascii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}
}  // namespace

std::string lowercased(std::string_view text) {
    if (ascii(text)) {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }
    std::string out;
    // The root locale keeps the result the same whatever the user's language; under a Turkish
    // locale "I" would become a dotless i.
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

// Full case folding goes further than lowercasing: "STRASSE" equals "straße".
bool equalIgnoringCase(std::string_view a, std::string_view b) {
    auto fold = [](std::string_view s) {
        return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())))
            .foldCase(U_FOLD_CASE_DEFAULT);
    };
    return fold(a) == fold(b);
}

}  // namespace vorn::TextCase
