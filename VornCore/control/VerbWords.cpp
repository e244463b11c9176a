/*
 * Strict readers for numbers and words given to the control verbs. The number readers accept a
 * text only when all of it is used and the value fits, and answer none otherwise, so callers need
 * no separate range or trailing-text check.
 */
#include "VornCore/control/VerbWords.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vorn::VerbWords {

const std::string& at(const Words& words, size_t i) {
    static const std::string none;
    return i < words.size() ? words[i] : none;
}

std::optional<long long> whole(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const bool signed_ = text[0] == '+' || text[0] == '-';
    std::string_view digits = text.substr(signed_ ? 1 : 0);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Parsed without the sign, so the negation below cannot overflow. The price is that the lowest
    // long long, whose digits alone exceed the maximum, is refused. "+42" gives 42 and "+-5" none.
    long long value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return text[0] == '-' ? -value : value;
}

std::optional<double> decimal(std::string_view text) {
    // Digits, one point, an exponent: the letters of "nan" and "inf" never get through.
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) {
            return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E';
        }))
        return std::nullopt;
    std::string_view body = text;
    // std::from_chars accepts a leading minus but not a plus.
    if (body[0] == '+') body.remove_prefix(1);
    if (body.empty()) return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    // The end test refuses "1.2.3", where parsing stops at the second point; the error code
    // refuses "1e999" as out of range.
    if (ec != std::errc() || end != body.data() + body.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string joined(const Words& words, size_t from) {
    std::string out;
    for (size_t i = from; i < words.size(); ++i) {
        if (i > from) out += ' ';
        out += words[i];
    }
    return out;
}

// Counts UTF-8 sequences, not bytes, so the cut never splits a complete one: two characters of
// "aéb" are three bytes.
std::string firstCharacters(std::string_view text, size_t count) {
    size_t i = 0;
    size_t taken = 0;
    while (i < text.size() && taken < count) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The top bits of the first byte give the length. A byte that cannot start a sequence
        // counts as one character, so the loop always advances.
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
        if (i + length > text.size()) break;  // a sequence cut short at the end is not taken
        i += length;
        ++taken;
    }
    return std::string(text.substr(0, i));
}

}  // namespace vorn::VerbWords
