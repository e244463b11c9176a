/*
 * Builds caseless forms and word runs from UTF-8, with ICU doing the Unicode work. Folding and
 * caseless comparison convert the text to UTF-16 first, while both word splitters share one
 * scanner that walks the UTF-8 directly and differ only in the test they pass to it. No state is
 * kept between calls.
 */
#include "VornCore/text/TextFolding.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "VornCore/text/UnicodeText.h"

namespace vorn::UnicodeText {

namespace {

icu::UnicodeString fromUtf8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

bool isLetterOrDigit(UChar32 c) {
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

bool isMark(UChar32 c) { return (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0; }

// Splits UTF-8 text into runs of code points for which `inside` holds; a combining mark stays with
// the run it follows.
template <class Inside>
std::vector<std::string> runs(std::string_view text, Inside inside, bool marksJoin) {
    std::vector<std::string> out;
    std::string current;
    bool inRun = false;
    int32_t i = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    while (i < length) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        const bool malformed = c < 0;
        if (malformed) c = 0xFFFD;
        // A mark joins only a run already open; after a separator or at the start of the text it
        // opens none by this rule.
        const bool keep = inside(c) || (marksJoin && inRun && isMark(c));
        if (keep) {
            if (malformed) {
                current += "\xEF\xBF\xBD";
            } else {
                current.append(text.substr(start, i - start));
            }
            inRun = true;
        } else if (inRun) {
            out.push_back(std::move(current));
            // A moved-from string has unspecified contents, so it is cleared before the next run
            // is appended.
            current.clear();
            inRun = false;
        }
    }
    if (inRun) out.push_back(std::move(current));
    return out;
}

}  // namespace

std::string folded(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return lower(text);
    icu::UnicodeString s = fromUtf8(text);
    // Folding, decomposing and dropping marks must run in this order: É becomes é, then e plus
    // U+0301, then e.
    s.foldCase();
    icu::UnicodeString decomposed = nfd->normalize(s, status);
    if (U_FAILURE(status)) return lower(text);
    icu::UnicodeString bare;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        // Only non-spacing marks go; spacing and enclosing marks stay.
        if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
        i += U16_LENGTH(c);
    }
    // Decomposition also splits characters that lose no mark, such as Hangul syllables, so what is
    // left is composed again.
    icu::UnicodeString composed = nfc->normalize(bare, status);
    if (U_FAILURE(status)) return toUtf8(bare);
    return toUtf8(composed);
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return fromUtf8(a).caseCompare(fromUtf8(b), U_FOLD_CASE_DEFAULT) == 0;
}

bool containsIgnoringCase(std::string_view text, std::string_view part) {
    auto a = fromUtf8(text).foldCase();
    auto b = fromUtf8(part).foldCase();
    return a.indexOf(b) >= 0;
}

std::vector<std::string> letterDigitRuns(std::string_view text) {
    return runs(text, isLetterOrDigit, true);
}

std::vector<std::string> whitespaceWords(std::string_view text) {
    return runs(text, [](UChar32 c) { return !u_isUWhiteSpace(c); }, false);
}

}  // namespace vorn::UnicodeText
