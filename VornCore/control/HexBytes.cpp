/*
 * Decodes pairs of hexadecimal digits into bytes, giving up the whole text at the first character
 * that is no digit.
 */
#include "VornCore/control/HexBytes.h"

namespace vorn {

namespace {

int digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::vector<uint8_t>> hexBytes(std::string_view text) {
    if (text.empty() || text.size() % 2 != 0) return std::nullopt;
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]), low = digit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // The first digit is the high half: "1b" gives 1 * 16 + 11 = 27.
        bytes.push_back(uint8_t(high * 16 + low));
    }
    return bytes;
}

}  // namespace vorn
