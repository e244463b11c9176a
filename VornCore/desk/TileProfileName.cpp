/*
 * Checks a proposed profile name and returns it trimmed, or refused with a message; the encoding
 * is tested first so that trimming and code-point stepping work on valid text.
 */
#include "VornCore/desk/TileProfileName.h"

#include "VornCore/text/UnicodeText.h"

namespace vorn::TileProfileName {
namespace {

// U+2028 and U+2029 are included because they are the Unicode line and paragraph separators.
bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029; }

}  // namespace

Result<std::string, std::string> checked(std::string_view raw) {
    if (!UnicodeText::isValidUtf8(raw)) return unexpected(std::string("a profile name must be UTF-8 text"));
    const std::string_view name = UnicodeText::trimWhite(raw);
    // UnicodeText::next advances `i`, hence the missing increment.
    for (std::size_t i = 0; i < name.size();)
        if (isControl(UnicodeText::next(name, i)))
            return unexpected(std::string("a profile name cannot hold control characters (line breaks, tabs, escapes)"));
    if (name.find('/') != std::string_view::npos) return unexpected(std::string("a profile name cannot hold \"/\""));
    return std::string(name);
}

}  // namespace vorn::TileProfileName
