/*
 * Builds the quoted form one code point at a time, so that plain text is copied byte for byte and
 * the first unwritable one ends the work with a reason.
 */
#include "VornCore/config/TOMLString.h"

#include <unicode/utf8.h>

namespace vorn::TOMLString {

Result<std::string, std::string> quoted(std::string_view value) {
    if (value.size() > INT32_MAX) return unexpected(std::string("is too long"));
    std::string out = "\"";
    out.reserve(value.size() + 2);
    const auto* bytes = reinterpret_cast<const uint8_t*>(value.data());
    int32_t length = static_cast<int32_t>(value.size());
    for (int32_t i = 0; i < length;) {
        int32_t start = i;
        UChar32 c = 0;
        // Moves i past the code point and sets c negative on a malformed sequence.
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return unexpected(std::string("is not valid UTF-8"));
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            // Line feed and tab were handled above, so this refuses the rest below 0x20, NUL
            // included.
            if (c < 0x20 || c == 0x7f) return unexpected(std::string("holds a control character"));
            out.append(value.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
        }
    }
    out += "\"";
    return out;
}

}  // namespace vorn::TOMLString
