/*
 * Decodes UTF-8 one step at a time. utf8_step alone judges multi-byte sequences; is_valid_utf8
 * stops at the first ill-formed step, while utf8_lossy replaces it and goes on. Both advance by
 * the step's length, which is at least 1, so their loops end.
 */
#include "quon-zera/Utf8.h"

namespace quon {

// `pos` must be less than bytes.size(), as the lead byte is read without a check.
Utf8Step utf8_step(std::string_view bytes, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(bytes[pos]);
    if (lead < 0x80) return {1, true};
    // Continuation bytes needed, and the allowed range of the first one (it excludes overlong forms,
    // surrogates and values above U+10FFFF).
    std::size_t needed = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
    } else if (lead == 0xE0) {
        needed = 2;
        low = 0xA0;
    } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
        needed = 2;
    } else if (lead == 0xED) {
        needed = 2;
        high = 0x9F;
    } else if (lead == 0xF0) {
        needed = 3;
        low = 0x90;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        needed = 3;
    } else if (lead == 0xF4) {
        needed = 3;
        high = 0x8F;
    } else {
        // Bytes 80 to C1 and F5 to FF cannot start a character, so each is a step of its own.
        return {1, false};
    }
    std::size_t next = pos + 1;
    for (std::size_t i = 0; i < needed; ++i, ++next) {
        if (next >= bytes.size()) return {next - pos, false};
        const auto byte = static_cast<unsigned char>(bytes[next]);
        // The offending byte is not counted, so the next step reads it afresh: in E2 82 41 the
        // first step is ill-formed with length 2, and 41 then decodes as "A".
        if (byte < low || byte > high) return {next - pos, false};
        // Only the first continuation byte can have a narrowed range; later ones may be anything
        // from 80 to BF.
        low = 0x80;
        high = 0xBF;
    }
    return {next - pos, true};
}

bool is_valid_utf8(std::string_view bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const Utf8Step step = utf8_step(bytes, pos);
        if (!step.valid) return false;
        pos += step.length;
    }
    return true;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    // Only a starting size: a single bad byte grows to three in the output.
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const Utf8Step step = utf8_step(bytes, pos);
        if (step.valid) out.append(bytes.substr(pos, step.length));
        else out.append(kReplacementCharacter);
        pos += step.length;
    }
    return out;
}

}  // namespace quon
