/*
 * Answers questions about UTF-8 text with plain byte scans where ASCII settles the matter, and
 * with ICU otherwise. Counting, prefixes, the last character and cluster splitting share one
 * boundary walker, which drives a break iterator kept per thread. Trimming decodes code points
 * inwards from the ends, and canonical comparison goes through NFC. Functions that return views
 * point into the caller's text, which must outlive them.
 */
#include "VornCore/text/UnicodeText.h"

#include "VornCore/text/IcuString.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace vorn::UnicodeText {
namespace {

// An empty text counts as ASCII, so the ASCII paths of the callers have to cope with zero bytes.
bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// One character break iterator per thread, made on first use: creating one is costly.
icu::BreakIterator* characterBreaks() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        // A failed creation leaves null for the rest of the thread's life, and the boundary walker
        // then steps by code point.
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    return iterator.get();
}

// Runs `visit(offset)` for every character boundary after the start; stops when visit returns false.
template <class Visit>
void boundaries(std::string_view text, Visit visit) {
    // The iterator is shared by the whole thread, so a visitor must not call anything that walks
    // boundaries itself; that would reset the walk in progress.
    icu::BreakIterator* bi = characterBreaks();
    // In this fallback an e followed by U+0301 gives two boundaries, where the iterator would give
    // one.
    if (!bi) {
        std::size_t i = 0;
        while (i < text.size()) {
            next(text, i);
            if (!visit(i)) return;
        }
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    UText ut = UTEXT_INITIALIZER;
    utext_openUTF8(&ut, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) return;
    bi->setText(&ut, status);
    if (U_SUCCESS(status)) {
        // The start of the text is skipped and its end is reported: for "é!" (two bytes and one)
        // the visits are 2 and 3.
        bi->first();
        for (int32_t b = bi->next(); b != icu::BreakIterator::DONE; b = bi->next())
            if (!visit(static_cast<std::size_t>(b))) break;
    }
    // Detach the iterator from the text before the text goes away.
    icu::UnicodeString empty;
    bi->setText(empty);
    utext_close(&ut);
}

// Decodes the code point that ends at `end` and moves `end` back to its first byte. `end` must be
// above 0, because U8_PREV reads the byte before it unconditionally; the loop in trimBy ensures
// that.
char32_t previous(std::string_view text, std::size_t& end) {
    UChar32 c;
    int32_t i = static_cast<int32_t>(end);
    U8_PREV(reinterpret_cast<const uint8_t*>(text.data()), 0, i, c);
    end = static_cast<std::size_t>(i);
    return c < 0 ? 0xFFFD : static_cast<char32_t>(c);
}

// Full case mapping under the root locale; ASCII text maps letter by letter without ICU.
std::string mapCase(std::string_view text, bool toUpper) {
    if (isAscii(text)) {
        // The two cases of an ASCII letter differ only in bit 0x20, so flipping it turns 'a'
        // (0x61) into 'A' (0x41) and back.
        const char from = toUpper ? 'a' : 'A';
        std::string out(text);
        for (char& c : out)
            if (c >= from && c <= from + 25) c = static_cast<char>(c ^ 0x20);
        return out;
    }
    icu::UnicodeString u = IcuString::fromUtf8(text);
    // The root locale keeps the result the same on every machine; under a Turkish locale, for
    // instance, a small i would become a dotted capital.
    if (toUpper) u.toUpper(icu::Locale::getRoot());
    else u.toLower(icu::Locale::getRoot());
    return IcuString::toUtf8(u);
}

// One piece per byte: the split of last resort, which still covers every byte.
std::vector<std::string_view> bytePieces(std::string_view text) {
    std::vector<std::string_view> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) out.push_back(text.substr(i, 1));
    return out;
}

// Narrows the range b to e one code point at a time, decoding with a copy of the offset so that
// the first code point refused by `strip` stays inside. For "\t a " trimmed at both ends, b stops
// at 2 and e at 3, leaving "a". A text that is stripped entirely ends with b equal to e and gives
// an empty view.
template <class Pred>
std::string_view trimBy(std::string_view text, Pred strip, bool front, bool back) {
    std::size_t b = 0, e = text.size();
    if (front) {
        while (b < e) {
            std::size_t i = b;
            if (!strip(next(text, i))) break;
            b = i;
        }
    }
    if (back) {
        while (e > b) {
            std::size_t i = e;
            if (!strip(previous(text, i))) break;
            e = i;
        }
    }
    return text.substr(b, e - b);
}

}  // namespace

std::size_t characterCount(std::string_view text) {
    if (isAscii(text)) {
        // CR LF is the only ASCII pair that forms one character, so "a\r\nb" counts as 4 - 1 = 3.
        std::size_t crlf = 0;
        for (std::size_t i = 1; i < text.size(); ++i)
            if (text[i] == '\n' && text[i - 1] == '\r') ++crlf;
        return text.size() - crlf;
    }
    std::size_t n = 0;
    boundaries(text, [&](std::size_t) { ++n; return true; });
    return n;
}

std::string_view characterPrefix(std::string_view text, std::size_t n) {
    // The boundary visitor below counts from 1 and would never match zero, which would return the
    // whole text.
    if (n == 0) return text.substr(0, 0);
    if (isAscii(text)) {
        std::size_t i = 0, count = 0;
        while (count < n && i < text.size()) {
            i += (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            ++count;
        }
        return text.substr(0, i);
    }
    std::size_t end = text.size(), count = 0;
    boundaries(text, [&](std::size_t b) {
        if (++count == n) {
            end = b;
            return false;
        }
        return true;
    });
    return text.substr(0, end);
}

std::size_t lastCharacterStart(std::string_view text) {
    if (text.empty()) return 0;
    if (isAscii(text)) return text.size() >= 2 && text.substr(text.size() - 2) == "\r\n" ? text.size() - 2 : text.size() - 1;
    // The final boundary is the end of the text, so the last character starts at the boundary
    // before it. For "aé" the visits are 1 and 3, which leaves prev at 1.
    std::size_t last = 0, prev = 0;
    boundaries(text, [&](std::size_t b) {
        prev = last;
        last = b;
        return true;
    });
    return prev;
}

std::vector<std::string_view> graphemeClusters(std::string_view text) {
    // The break iterator reports 32-bit offsets.
    if (text.size() > INT32_MAX) return bytePieces(text);
    std::vector<std::string_view> out;
    if (isAscii(text)) {
        // ASCII splits into one character per byte, except a carriage return before a line feed.
        out.reserve(text.size());
        for (std::size_t i = 0; i < text.size();) {
            std::size_t n = (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            out.push_back(text.substr(i, n));
            i += n;
        }
        return out;
    }
    std::size_t start = 0;
    boundaries(text, [&](std::size_t b) {
        out.push_back(text.substr(start, b - start));
        start = b;
        return true;
    });
    // A complete walk ends with start at text.size(). Anything less means that ICU failed on the
    // way, so the partial list is dropped for one that covers every byte.
    return start == text.size() ? out : bytePieces(text);
}

std::string upper(std::string_view text) { return mapCase(text, true); }
std::string lower(std::string_view text) { return mapCase(text, false); }

bool isSpaceSeparatorOrTab(char32_t c) {
    if (c == '\t' || c == ' ') return true;
    if (c < 0x80) return false;
    return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isWhiteOrNewline(char32_t c) {
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return true;
    if (c < 0x80) return false;
    // U+0085 is a control character by category, so the separator test below would miss it.
    if (c == 0x85) return true;
    auto t = u_charType(static_cast<UChar32>(c));
    return t == U_SPACE_SEPARATOR || t == U_LINE_SEPARATOR || t == U_PARAGRAPH_SEPARATOR;
}

bool isNumeric(char32_t c) {
    if (c < 0x80) return c >= '0' && c <= '9';
    // Fractions such as ½ and Roman numeral characters pass here, although parseInt64 reads ASCII
    // digits only.
    auto t = u_charType(static_cast<UChar32>(c));
    return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

std::string_view trimWhite(std::string_view text) { return trimBy(text, isWhiteOrNewline, true, true); }
std::string_view trimSpaces(std::string_view text) { return trimBy(text, isSpaceSeparatorOrTab, true, true); }
std::string_view trimWhiteEnd(std::string_view text) { return trimBy(text, isWhiteOrNewline, false, true); }

std::vector<std::string_view> splitLineBreaks(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0, i = 0;
    // Emits the piece from start to `end` unless it is empty, then continues at `resume`, past the
    // break. For "a\r\n\nb" the calls are (1, 3), (3, 4) and finally (5, 5), giving "a" and "b".
    auto cut = [&](std::size_t end, std::size_t resume) {
        if (end > start) out.push_back(text.substr(start, end - start));
        start = resume;
        i = resume;
    };
    // Scans bytes rather than code points: U+0085 is C2 85, and U+2028 and U+2029 are E2 80 A8 and
    // E2 80 A9. In valid UTF-8 a lead byte never occurs inside another sequence, so no cut splits
    // a code point.
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || c == '\v' || c == '\f') {
            cut(i, i + 1);
        } else if (c == '\r') {
            cut(i, (i + 1 < text.size() && text[i + 1] == '\n') ? i + 2 : i + 1);
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
            cut(i, i + 2);
        } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            cut(i, i + 3);
        } else {
            ++i;
        }
    }
    cut(text.size(), text.size());
    return out;
}

std::vector<std::string_view> split(std::string_view text, char separator, bool keepEmpty) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(separator, start);
        std::string_view piece = text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
        if (keepEmpty || !piece.empty()) out.push_back(piece);
        if (at == std::string_view::npos) break;
        // start may now equal text.size(), which substr accepts; the next turn then yields the
        // empty piece after a final separator.
        start = at + 1;
    }
    return out;
}

// `i` must be below text.size(), since U8_NEXT reads the first byte unconditionally. It moves on
// by at least one byte even over malformed input, so loops built on it end.
char32_t next(std::string_view text, std::size_t& i) {
    UChar32 c;
    int32_t at = static_cast<int32_t>(i);
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), at, static_cast<int32_t>(text.size()), c);
    i = static_cast<std::size_t>(at);
    return c < 0 ? 0xFFFD : static_cast<char32_t>(c);
}

bool isValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const std::size_t n = bytes.size();
    while (i < n) {
        // Skip ASCII eight bytes at a time.
        while (i + 8 <= n) {
            // Copying into a word avoids an unaligned read through a cast pointer.
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            // The mask picks the top bit of each of the eight bytes, so any non-ASCII byte stops
            // the fast loop whatever the byte order. The code below then steps through the block
            // up to that byte.
            if (word & 0x8080808080808080ULL) break;
            i += 8;
        }
        if (i >= n) break;
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 c;
        int32_t at = static_cast<int32_t>(i);
        U8_NEXT(p, at, static_cast<int32_t>(n), c);
        // U8_NEXT also reports overlong forms, encoded surrogates and sequences cut short as
        // negative, so these all fail the check.
        if (c < 0) return false;
        i = static_cast<std::size_t>(at);
    }
    return true;
}

std::string sanitized(std::string&& bytes) {
    // A valid buffer is handed on without copying its bytes; only invalid input is rebuilt by the
    // other overload.
    if (isValidUtf8(bytes)) return std::move(bytes);
    return sanitized(std::string_view(bytes));
}

std::string sanitized(std::string_view bytes) {
    if (isValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 16);
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    int32_t i = 0;
    const int32_t n = static_cast<int32_t>(bytes.size());
    while (i < n) {
        int32_t start = i;
        UChar32 c;
        U8_NEXT(p, i, n, c);
        // Valid sequences are copied byte for byte. The three bytes 'a', FF, 'b' come out as five,
        // because U+FFFD takes three.
        if (c < 0) out += "\xEF\xBF\xBD";
        else out.append(bytes.data() + start, static_cast<std::size_t>(i - start));
    }
    return out;
}

std::string nfc(std::string_view text) {
    if (isAscii(text)) return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    std::string out;
    icu::StringByteSink<std::string> sink(&out);
    n->normalizeUTF8(0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink, nullptr, status);
    // After a failure `out` may hold part of the result, so the input is returned unchanged
    // instead.
    if (U_FAILURE(status)) return std::string(text);
    return out;
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // ASCII text is already its own NFC form, so two ASCII texts with different bytes cannot be
    // equivalent.
    if (isAscii(a) && isAscii(b)) return false;
    return nfc(a) == nfc(b);
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool endsWith(std::string_view text, std::string_view suffix) {
    // The size test has to come first, as the unsigned subtraction would wrap for a suffix longer
    // than the text.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}
bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool parseInt64(std::string_view text, long long& out) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Rejects both an empty text and a sign with no digits after it.
    if (i == text.size()) return false;
    unsigned long long v = 0;
    // The negative range reaches one further than the positive one, so the limit on the magnitude
    // depends on the sign.
    const unsigned long long limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return false;
        unsigned d = static_cast<unsigned>(c - '0');
        // Tests before multiplying, so v never overflows. With v at 922337203685477580 and d at 8,
        // the positive limit allows only 922337203685477579 and refuses; the negative one allows
        // exactly v.
        if (v > (limit - d) / 10) return false;
        v = v * 10 + d;
    }
    // Negating in unsigned arithmetic covers the lowest value too, whose magnitude does not fit a
    // signed long long. `out` is written only here, so a failed parse leaves it untouched.
    out = negative ? static_cast<long long>(0ULL - v) : static_cast<long long>(v);
    return true;
}

}  // namespace vorn::UnicodeText
