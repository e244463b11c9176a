#pragma once
// Unicode text helpers: characters, case mapping, trimming, splitting and UTF-8 checks. Texts are
// UTF-8; "characters" are user-perceived characters (extended grapheme clusters), found with ICU.
// Folding for name matching and word runs are in TextFolding.h.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::UnicodeText {

std::size_t characterCount(std::string_view text);
// The first `n` characters of the text (the whole text when it has fewer).
std::string_view characterPrefix(std::string_view text, std::size_t n);
// Byte offset where the last character of the text begins (0 for an empty text).
std::size_t lastCharacterStart(std::string_view text);
// The characters of the text in order, each a view into `text`; together they cover every byte.
// Bytes that are not valid UTF-8 stay as they are inside some character (they count as U+FFFD for
// the break rules). A caller that shows the pieces and wants U+FFFD in their place splits
// `sanitized(text)` instead.
std::vector<std::string_view> graphemeClusters(std::string_view text);

// Full Unicode case mapping (straße -> STRASSE); invalid UTF-8 comes out as U+FFFD.
std::string upper(std::string_view text);
std::string lower(std::string_view text);

// Trim white space and line breaks (categories Z*, tab to carriage return, U+0085).
std::string_view trimWhite(std::string_view text);
// Trim blanks only: tab and space separators (category Zs); line breaks stay. Bytes that are not
// valid UTF-8 are never trimmed and stay as they are.
std::string_view trimSpaces(std::string_view text);
// Trim trailing white space and line breaks only.
std::string_view trimWhiteEnd(std::string_view text);

// Split at every line break (LF, VT, FF, CR, CR LF, U+0085, U+2028, U+2029), dropping empty pieces.
std::vector<std::string_view> splitLineBreaks(std::string_view text);
// Split at every occurrence of `separator`; with keepEmpty false empty pieces are dropped.
std::vector<std::string_view> split(std::string_view text, char separator, bool keepEmpty);

// Numeric in the Unicode sense (general categories Nd, Nl, No).
bool isNumeric(char32_t c);
bool isSpaceSeparatorOrTab(char32_t c);
bool isWhiteOrNewline(char32_t c);
// Decode the code point at `i` (advancing `i`); invalid bytes give U+FFFD.
char32_t next(std::string_view text, std::size_t& i);
// Valid UTF-8 copy of the bytes: every invalid sequence becomes U+FFFD.
std::string sanitized(std::string_view bytes);
std::string sanitized(std::string&& bytes);
bool isValidUtf8(std::string_view bytes);
// Equal as Unicode text under canonical equivalence.
bool canonicallyEqual(std::string_view a, std::string_view b);
// NFC form of the text (unchanged for ASCII).
std::string nfc(std::string_view text);

bool startsWith(std::string_view text, std::string_view prefix);
bool endsWith(std::string_view text, std::string_view suffix);
bool contains(std::string_view text, std::string_view part);
// Signed decimal integer of ASCII digits only (optional leading sign); false when it does not read.
bool parseInt64(std::string_view text, long long& out);

}  // namespace vorn::UnicodeText
