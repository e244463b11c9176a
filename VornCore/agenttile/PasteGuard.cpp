/*
 * Judges a clipboard by its type list first and then by its text, line by line up to a byte limit,
 * stopping at the first hit.
 */
#include "VornCore/agenttile/PasteGuard.h"

#include "VornCore/text/SecretSniff.h"
#include "VornCore/text/UnicodeText.h"

#include <algorithm>

namespace vorn::PasteGuard {

bool looksSecret(std::string_view text) { return SecretSniff::looksSecret(text); }

bool clipboardLooksSecret(const std::vector<std::string>& types, const std::optional<std::string>& text) {
    if (std::find(types.begin(), types.end(), SecretSniff::concealedType) != types.end()) return true;
    if (!text) return false;
    std::string_view scanned = *text;
    // Text of exactly scanBytes is read whole, so scanned[cut] is in range here. A three-byte
    // character starting one byte before the limit is dropped entirely.
    if (scanned.size() > scanBytes) {
        // Cut at a character start so the last line read is still valid text.
        std::size_t cut = scanBytes;
        while (cut > 0 && (static_cast<unsigned char>(scanned[cut]) & 0xC0) == 0x80) --cut;
        scanned = scanned.substr(0, cut);
    }
    for (std::string_view line : UnicodeText::split(scanned, '\n', false))
        if (looksSecret(line)) return true;
    return false;
}

}  // namespace vorn::PasteGuard
