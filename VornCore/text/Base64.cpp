/*
 * Converts between bytes and Base64 text. Both directions gather bits in an integer and take them
 * out in the other size: decode collects 6 bits per character and emits bytes, encode packs three
 * bytes into four characters. decode also accepts the URL-safe letters, white space and absent
 * padding; encode writes the standard alphabet with padding.
 */
#include "VornCore/text/Base64.h"

namespace vorn::Base64 {

std::optional<std::string> decode(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 3 / 4);
    unsigned buffer = 0;
    int bits = 0, count = 0, padding = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+' || c == '-') v = 62;
        else if (c == '/' || c == '_') v = 63;
        else if (c == '=') { ++padding; continue; }
        else if (c == '\n' || c == '\r' || c == ' ' || c == '\t') continue;
        else return std::nullopt;
        if (padding) return std::nullopt;  // data after padding
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        ++count;
        // At most 6 bits are left over before a character, so one byte per step is enough. "QQ=="
        // adds 16 twice: 16 * 64 + 16 = 1040 with 12 bits, and 1040 >> 4 is 65, "A".
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    // One character left over carries only 6 bits, too few for a byte.
    if (count % 4 == 1 || padding > 2) return std::nullopt;
    return out;
}

std::string encode(std::string_view bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts keep bytes above 0x7F from being sign-extended over their neighbours.
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += {alphabet[v >> 18], alphabet[(v >> 12) & 63], alphabet[(v >> 6) & 63], alphabet[v & 63]};
    }
    if (i < bytes.size()) {
        // One leftover byte gives two characters and "==", two give three and "=".
        const bool two = i + 1 < bytes.size();
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | (two ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0u);
        out += {alphabet[v >> 18], alphabet[(v >> 12) & 63], two ? alphabet[(v >> 6) & 63] : '=', '='};
    }
    return out;
}

}  // namespace vorn::Base64
