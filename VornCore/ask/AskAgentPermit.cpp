/*
 * Accepts a request only when its whole text is a fixed prefix followed by a plain record id, and
 * returns a copy of that id.
 */
#include "VornCore/ask/AskAgentPermit.h"

#include <algorithm>

namespace vorn::AskAgentPermit {

std::optional<std::string> kespRunRecord(std::string_view text, std::optional<std::string_view> detail) {
    if (detail && !detail->empty()) return std::nullopt;
    constexpr std::string_view prefix = "LINK \u00B7 kesp kesp run \u00B7 ";
    if (text.substr(0, prefix.size()) != prefix) return std::nullopt;
    // The prefix match above keeps this offset in range; one blank or slash in the rest refuses
    // the whole request.
    const std::string_view id = text.substr(prefix.size());
    const bool plain = !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    });
    if (!plain) return std::nullopt;
    return std::string(id);
}

}  // namespace vorn::AskAgentPermit
