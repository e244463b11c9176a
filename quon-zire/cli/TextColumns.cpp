/*
 * Text helpers for listings: padding, joining words, compact JSON and escaping of control
 * characters. They return new strings and share no state; where a column needs both, terminal_safe
 * runs before pad_right, since escaping lengthens the text.
 */
#include "quon-zire/cli/TextColumns.h"

#include <nlohmann/json.hpp>

#include "quon-zera/JsonWriter.h"
#include "quon-zera/Utf8.h"

namespace quon {

std::string pad_right(std::string_view text, std::size_t width) {
    std::size_t characters = 0;
    // Steps by whole UTF-8 sequences, so "é" counts once though it takes two bytes; padded to 3 it
    // gets two spaces.
    for (std::size_t pos = 0; pos < text.size(); pos += utf8_step(text, pos).length) ++characters;
    std::string out(text);
    if (characters < width) out.append(width - characters, ' ');
    return out;
}

std::string joined_text_words(const nlohmann::json& words) {
    std::string out;
    if (!words.is_array()) return out;
    // A flag and not a test for empty output, so that an empty first word still gets its
    // separator: ["", "a"] gives " a".
    bool first = true;
    for (const auto& word : words) {
        if (!word.is_string()) continue;
        if (!first) out.push_back(' ');
        out += word.get<std::string>();
        first = false;
    }
    return out;
}

std::string compact_json(const nlohmann::json& value) {
    std::string text;
    // Whatever was written before a failure is dropped.
    if (!write_json(value, text)) return "null";
    return text;
}

std::string terminal_safe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    auto escape = [&](unsigned value) {
        static constexpr char kHex[] = "0123456789abcdef";
        out += "\\x";
        out.push_back(kHex[(value >> 4) & 0xf]);
        out.push_back(kHex[value & 0xf]);
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Plain char may be signed; without the cast, bytes from 0x80 up would be negative and
        // pass for control characters below 0x20.
        auto byte = static_cast<unsigned char>(text[i]);
        // Tab and line feed are escaped too, which keeps a row on one line. Byte 0x1b comes out as
        // \x1b.
        if (byte < 0x20 || byte == 0x7f) {
            escape(byte);
        } else if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            // Only the second byte is written, and the increment skips it in the loop: c2 9b
            // becomes \x9b. Other characters led by c2, such as c2 a9, pass unchanged.
            escape(static_cast<unsigned char>(text[++i]));  // a C1 control, U+0080 to U+009F
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace quon
