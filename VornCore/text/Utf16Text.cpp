/*
 * Both directions pass through an ICU UnicodeString, which already stores UTF-16 units, so the
 * lengths used here count units and not characters.
 */
#include "VornCore/text/Utf16Text.h"

#include "VornCore/text/IcuString.h"

namespace vorn::Utf16Text {

std::u16string fromUtf8(std::string_view text) {
    const icu::UnicodeString u = IcuString::fromUtf8(text);
    return std::u16string(u.getBuffer(), static_cast<std::size_t>(u.length()));
}

std::string toUtf8(std::u16string_view text) {
    return IcuString::toUtf8(icu::UnicodeString(text.data(), static_cast<int32_t>(text.size())));
}

}  // namespace vorn::Utf16Text
