/*
 * Cuts long input to a prefix; equal byte sizes mean nothing was cut, so no ellipsis follows.
 */
#include "VornCore/config/EchoedInput.h"

#include "VornCore/text/UnicodeText.h"

namespace vorn {

std::string echoedInput(std::string_view text) {
    std::string_view kept = UnicodeText::characterPrefix(text, kEchoedInputLength);
    if (kept.size() == text.size()) return std::string(text);
    return std::string(kept) + "\u2026";
}

}  // namespace vorn
