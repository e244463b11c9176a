/*
 * Measures, trims and recases UTF-8 text through ICU. The trimming and number scans walk the bytes
 * one code point at a time and cut the original text only at character boundaries, while counting
 * and upper-casing convert it to a UTF-16 string first. No state is kept between calls.
 */
#include "VornCore/agents/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>

namespace vorn::UnicodeText {

namespace {

// Ill-formed bytes decode to a negative value, which is in neither group, so trimming stops at
// them.
bool isTrimmed(UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; }

}  // namespace

std::string trim(std::string_view text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    int32_t n = static_cast<int32_t>(text.size());
    int32_t start = 0;
    while (start < n) {
        int32_t i = start;
        UChar32 c;
        U8_NEXT(s, i, n, c);
        if (!isTrimmed(c)) break;
        start = i;
    }
    int32_t end = n;
    while (end > start) {
        int32_t i = end;
        UChar32 c;
        // Stepping back is bounded by start, so the two scans never overlap; all-blank text leaves
        // end equal to start.
        U8_PREV(s, start, i, c);
        if (!isTrimmed(c)) break;
        end = i;
    }
    return std::string(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
}

std::string blankCells(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // NO-BREAK SPACE is the pair C2 A0. Both bytes are tested because A0 alone may belong to
        // another character, as in C3 A0 for "à".
        if (text[i] == '\0') {
            out += ' ';
        } else if (text[i] == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
            out += ' ';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

size_t graphemeCount(std::string_view text) {
    if (text.empty()) return 0;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // Without a break iterator the count falls back to code points, so "e" plus a combining accent
    // counts as 2, not 1.
    if (U_FAILURE(status) || !it) return static_cast<size_t>(u.countChar32());
    it->setText(u);
    size_t count = 0;
    for (int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next()) ++count;
    return count;
}

std::string upper(std::string_view text) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The root locale keeps the result independent of the user's language; the text may grow, as
    // "ß" becomes "SS".
    u.toUpper(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

std::string numericPrefix(std::string_view text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    int32_t n = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < n) {
        int32_t next = i;
        UChar32 c;
        U8_NEXT(s, next, n, c);
        int8_t type = u_charType(c);
        if (c < 0 || (type != U_DECIMAL_DIGIT_NUMBER && type != U_LETTER_NUMBER && type != U_OTHER_NUMBER)) break;
        // Only an accepted character moves i, so "12½ left" gives "12½".
        i = next;
    }
    return std::string(text.substr(0, static_cast<size_t>(i)));
}

}  // namespace vorn::UnicodeText
