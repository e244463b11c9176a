/*
 * Copies a message byte by byte, looking up to two bytes ahead to recognise the characters to
 * escape that UTF-8 spells with several bytes.
 */
#include "VornCore/text/LogText.h"

#include <fmt/format.h>

namespace vorn::LogText {

std::string oneLine(std::string_view message) {
    std::string out;
    out.reserve(message.size());
    for (size_t i = 0; i < message.size(); ++i) {
        const auto c = static_cast<unsigned char>(message[i]);
        // Past the end these are 0, which fits no sequence below, so a cut-off one is copied
        // unchanged.
        const unsigned char next = i + 1 < message.size() ? static_cast<unsigned char>(message[i + 1]) : 0;
        const unsigned char third = i + 2 < message.size() ? static_cast<unsigned char>(message[i + 2]) : 0;
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if ((c < 0x20 && c != '\t') || c == 0x7f) {
            out += fmt::format("\\x{:02x}", c);
        } else if (c == 0xc2 && next >= 0x80 && next <= 0x9f) {
            out += fmt::format("\\u{:04x}", next);  // C1: U+0080 … U+009F
            ++i;
        } else if (c == 0xe2 && next == 0x80 && (third == 0xa8 || third == 0xa9)) {
            out += third == 0xa8 ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out += char(c);
        }
    }
    return out;
}

}  // namespace vorn::LogText
