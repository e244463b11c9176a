/*
 * Reads a family name by first rewriting the aliases to one spelling, then testing the two
 * spellings that remain.
 */
#include "VornCore/theme/ThemeFamily.h"

#include "VornCore/text/TextFolding.h"

namespace vorn::ThemeFamilies {

std::optional<ThemeFamily> named(std::string_view text) {
    std::string_view name = text;
    // This must come before the VORN test, which is how "st" ends up as the dovar family.
    if (UnicodeText::equalIgnoringCase(name, "DOVAR") || UnicodeText::equalIgnoringCase(name, "ST")) name = "VORN";
    if (UnicodeText::equalIgnoringCase(name, "VORN")) return ThemeFamily::dovar;
    if (UnicodeText::equalIgnoringCase(name, "DASH")) return ThemeFamily::dash;
    return std::nullopt;
}

}  // namespace vorn::ThemeFamilies
