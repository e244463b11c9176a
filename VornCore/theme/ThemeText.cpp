/*
 * Each operation converts its UTF-8 input to an ICU string, works there and converts the result
 * back, so indexes inside these functions count UTF-16 units and not bytes. Cursors therefore move
 * with moveIndex32, which steps over a surrogate pair as one code point.
 */
#include "VornCore/theme/ThemeText.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <memory>

namespace vorn::ThemeText {

namespace {
icu::UnicodeString fromUtf8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}
std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}
// A tab is a control character to Unicode, not a space separator, so it needs its own test.
bool isBlank(UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; }
}  // namespace

std::string upper(std::string_view text) {
    auto u = fromUtf8(text);
    // The root locale keeps the result independent of the user's language. The length may change:
    // "ß" becomes "SS".
    u.toUpper(icu::Locale::getRoot());
    return toUtf8(u);
}

std::string lower(std::string_view text) {
    auto u = fromUtf8(text);
    u.toLower(icu::Locale::getRoot());
    return toUtf8(u);
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return fromUtf8(a).caseCompare(fromUtf8(b), U_FOLD_CASE_DEFAULT) == 0;
}

std::string trimSpacesAndTabs(std::string_view text) {
    auto u = fromUtf8(text);
    int32_t start = 0;
    int32_t end = u.length();
    while (start < end && isBlank(u.char32At(start))) start = u.moveIndex32(start, 1);
    // Looks at the code point before `end` and moves `end` only if it is blank. For text that is
    // all blank, `start` has already reached `end`, so the result is empty.
    while (end > start) {
        int32_t prev = u.moveIndex32(end, -1);
        if (!isBlank(u.char32At(prev))) break;
        end = prev;
    }
    return toUtf8(u.tempSubStringBetween(start, end));
}

std::vector<std::string> characters(std::string_view text) {
    std::vector<std::string> out;
    auto u = fromUtf8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) {
        // Without break rules, fall back to code points.
        for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1))
            out.push_back(toUtf8(u.tempSubStringBetween(i, u.moveIndex32(i, 1))));
        return out;
    }
    // The iterator reads from u, which must stay alive and unchanged until the loop is done.
    it->setText(u);
    int32_t start = it->first();
    // Each pair of neighbouring boundaries encloses one character; empty text has no second
    // boundary and gives an empty list.
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next())
        out.push_back(toUtf8(u.tempSubStringBetween(start, end)));
    return out;
}

}  // namespace vorn::ThemeText
