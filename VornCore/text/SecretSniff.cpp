#include "VornCore/text/SecretSniff.h"

#include "VornCore/text/IcuRegex.h"
#include "VornCore/text/TextFolding.h"
#include "VornCore/text/UnicodeText.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>
#include <string>

namespace vorn::SecretSniff {
namespace {

// The token shapes, most specific first. Runs are possessive where the next item cannot match a
// character of the run, which changes no answer and keeps a failing search from backtracking.
// The web-token shape is scanned by hand (see jwtShape) and is not in this list.
constexpr std::array<const char*, 10> shapePatterns = {
    // AI-model vendor secret key
    "\\bsk-[A-Za-z0-9_-]{16,}",
    // GitHub classic tokens: personal, OAuth, server-to-server, user-to-server, refresh
    "\\bgh[pousr]_[A-Za-z0-9]{20,}",
    // GitHub fine-grained personal access token
    "\\bgithub_pat_[A-Za-z0-9_]{20,}",
    // GitLab personal access token
    "\\bglpat-[A-Za-z0-9_-]{16,}",
    // Slack tokens: bot, app, user, refresh, service
    "\\bxox[baprs]-[A-Za-z0-9-]{10,}",
    // AWS access key id, long-term and temporary
    "\\b(?:AKIA|ASIA)[A-Z0-9]{16}\\b",
    // Google API key
    "\\bAIza[A-Za-z0-9_-]{20,}",
    // Opening line of a PEM private-key block of any key type
    "-----BEGIN [A-Z ]*PRIVATE KEY",
    // HTTP bearer credential
    "\\bBearer\\s+[A-Za-z0-9._~+/-]{12,}",
    // Assignment to a secret-named variable at the very start of the text. The look-ahead finds the
    // fragment inside the name; the name itself is then taken whole, so a long name costs one pass.
    "(?i)^\\s*(?:export\\s+)?[\"']?"
    "(?=[a-z0-9_.-]*(?:token|secret|password|passwd|pwd|api[_-]?key|private[_-]?key|access[_-]?key|credential|auth))"
    "[a-z0-9_.-]*+[\"']?\\s*[:=]",
};

const std::array<std::unique_ptr<IcuRegex>, 10>& shapes() {
    // A function-local static: concurrent first calls build the list once.
    static const std::array<std::unique_ptr<IcuRegex>, 10> compiled = [] {
        std::array<std::unique_ptr<IcuRegex>, 10> out;
        for (std::size_t i = 0; i < shapePatterns.size(); ++i) out[i] = std::make_unique<IcuRegex>(shapePatterns[i]);
        return out;
    }();
    return compiled;
}

const IcuRegex& uuidPattern() {
    static const IcuRegex re("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$");
    return re;
}
const IcuRegex& dictionaryRun() {
    static const IcuRegex re("[a-z]{5,}");
    return re;
}
const IcuRegex& fileName() {
    static const IcuRegex re("\\.[A-Za-z][A-Za-z0-9]{1,4}$");
    return re;
}
const IcuRegex& dateOrTime() {
    static const IcuRegex re("(?i)^[\\d\\-/.:]+(am|pm)?$");
    return re;
}
const IcuRegex& phoneNumber() {
    static const IcuRegex re("^\\+?[\\d\\-().]{10,}$");
    return re;
}
const IcuRegex& amount() {
    static const IcuRegex re("^[$€£]?[\\d,]+(\\.\\d+)?[kKmM]?$");
    return re;
}

// A search that runs out of time counts as a shape found: the caller then asks the user before
// sending or pasting, which is the safe side for a text nobody could read through in time.
bool shapeFound(const IcuRegex& re, std::u16string_view text) {
    return re.containsWithin(text, IcuRegex::outsideTextLimit).value_or(true);
}
// An excusing pattern that runs out of time excuses nothing, for the same reason.
bool excused(const IcuRegex& re, std::string_view text) {
    return re.containsWithin(text, IcuRegex::outsideTextLimit).value_or(false);
}

bool isBase64url(char16_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// A word character as the regular-expression word boundary sees it.
bool isWordCharacter(UChar32 c) {
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0 ||
           u_charType(c) == U_DECIMAL_DIGIT_NUMBER || u_charType(c) == U_CONNECTOR_PUNCTUATION || c == 0x200C ||
           c == 0x200D;
}

// Whether a word boundary lies before position `p`, given that the character at `p` is a word
// character: the character before it (past any combining extenders) is none.
bool boundaryBefore(std::u16string_view text, std::size_t p) {
    while (p > 0) {
        std::size_t at = p - 1;
        if (at > 0 && U16_IS_TRAIL(text[at]) && U16_IS_LEAD(text[at - 1])) --at;
        UChar32 c = at + 1 < p ? U16_GET_SUPPLEMENTARY(text[at], text[at + 1]) : text[at];
        if (!u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND)) return !isWordCharacter(c);
        p = at;
    }
    return true;
}

// The JSON Web Token shape: at a word boundary, "eyJ" (base64url of an opening brace, a quote and a
// letter) and at least 8 more base64url characters, a period, a payload of at least 8, and a period.
// Every start inside one run of base64url characters reaches the same end of the run, so only the
// first start of each run needs trying: one pass, where a regular expression retried every start
// and grew quadratic on long runs.
bool jwtShape(std::u16string_view t) {
    const std::size_t n = t.size();
    std::size_t i = 0;
    while (i < n) {
        if (!isBase64url(t[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < n && isBase64url(t[end])) ++end;
        for (std::size_t p = i; p + 3 + 8 <= end; ++p) {
            if (t[p] != 'e' || t[p + 1] != 'y' || t[p + 2] != 'J') continue;
            bool boundary = p == i ? boundaryBefore(t, p) : t[p - 1] == '-';
            if (!boundary) continue;
            // The first start decides for the whole run.
            if (end < n && t[end] == '.') {
                std::size_t k = end + 1;
                while (k < n && isBase64url(t[k])) ++k;
                if (k - (end + 1) >= 8 && k < n && t[k] == '.') return true;
            }
            break;
        }
        i = end;
    }
    return false;
}

bool anyShape(std::string_view text) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::u16string_view u16(u.getBuffer(), static_cast<std::size_t>(u.length()));
    for (const auto& shape : shapes())
        if (shapeFound(*shape, u16)) return true;
    return jwtShape(u16);
}

// The first scalar of a user-perceived character decides its class.
char32_t firstScalar(std::string_view character) {
    std::size_t i = 0;
    return UnicodeText::next(character, i);
}

bool isLetter(char32_t c) { return u_isUAlphabetic(static_cast<UChar32>(c)); }
bool isLower(char32_t c) { return u_isULowercase(static_cast<UChar32>(c)); }
bool isUpper(char32_t c) { return u_isUUppercase(static_cast<UChar32>(c)); }

constexpr std::string_view wordTrimSet = "\"'()[]{}<>,.;:";

std::string_view trimWordPunctuation(std::string_view word) {
    std::size_t start = word.find_first_not_of(wordTrimSet);
    if (start == std::string_view::npos) return {};
    std::size_t end = word.find_last_not_of(wordTrimSet);
    return word.substr(start, end - start + 1);
}

}  // namespace

bool randomLooking(std::string_view token) {
    // The byte tests first: they are cheap and settle most long texts.
    if (token.find(' ') != std::string_view::npos || token.find('/') != std::string_view::npos) return false;
    // Fewer than 16 characters: its first 15 are the whole of it.
    if (UnicodeText::characterPrefix(token, 15).size() == token.size()) return false;
    if (excused(uuidPattern(), token)) return false;
    bool lower = false, upper = false, digit = false, symbol = false;
    std::size_t numbers = 0, letters = 0;
    for (std::string_view character : UnicodeText::graphemeClusters(token)) {
        char32_t c = firstScalar(character);
        bool letter = isLetter(c);
        bool number = UnicodeText::isNumeric(c);
        if (isLower(c)) lower = true;
        if (isUpper(c)) upper = true;
        if (number) {
            digit = true;
            ++numbers;
        }
        if (letter) ++letters;
        if (!letter && !number && c != '-' && c != '_' && c != '.') symbol = true;
    }
    int classes = int(lower) + int(upper) + int(digit) + int(symbol);
    if (classes < 3 || numbers < 3 || letters < 3) return false;
    return !excused(dictionaryRun(), token);
}

bool looksSecret(std::string_view text) {
    std::string_view trimmed = UnicodeText::trimSpaces(text);
    if (trimmed.empty()) return false;
    if (anyShape(trimmed)) return true;
    return randomLooking(trimmed);
}

bool chatLooksSecret(std::string_view text) {
    if (looksSecret(text)) return true;
    for (const std::string& word : UnicodeText::whitespaceWords(text))
        if (chatWordLooksSecret(word)) return true;
    return false;
}

bool chatWordLooksSecret(std::string_view rawWord) {
    std::string_view word = trimWordPunctuation(rawWord);
    if (UnicodeText::characterPrefix(word, 9).size() == word.size()) return false;  // fewer than 10 characters
    std::string lowered = UnicodeText::lower(word.substr(0, 8));
    if (UnicodeText::startsWith(lowered, "http://") || UnicodeText::startsWith(lowered, "https://") ||
        UnicodeText::startsWith(lowered, "www."))
        return false;
    if (UnicodeText::contains(word, "@") && UnicodeText::contains(word, ".") && !UnicodeText::startsWith(word, "@"))
        return false;
    if (UnicodeText::startsWith(word, "/") || UnicodeText::startsWith(word, "~/") || UnicodeText::startsWith(word, "./"))
        return false;
    if (excused(fileName(), word) && !UnicodeText::contains(word, "!")) return false;
    if (excused(dateOrTime(), word)) return false;
    if (excused(phoneNumber(), word)) return false;
    if (excused(amount(), word)) return false;
    bool lower = false, upper = false, number = false, other = false;
    for (std::string_view character : UnicodeText::graphemeClusters(word)) {
        char32_t c = firstScalar(character);
        if (isLower(c)) lower = true;
        else if (isUpper(c)) upper = true;
        else if (UnicodeText::isNumeric(c)) number = true;
        else other = true;
    }
    if (!number) return false;
    return int(lower) + int(upper) + int(number) + int(other) >= 3;
}

}  // namespace vorn::SecretSniff
