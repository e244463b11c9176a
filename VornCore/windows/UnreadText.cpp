/*
 * Builds the announcement line from names in the order the caller gives them.
 */
#include "VornCore/windows/UnreadText.h"

#include "VornCore/text/UnicodeText.h"

namespace vorn::UnreadText {

std::string flash(const std::vector<std::string>& names) {
    std::string joined;
    for (size_t i = 0; i < names.size() && i < 3; ++i) joined += (i ? " · " : "") + names[i];
    std::string out = "✉ " + UnicodeText::upper(joined);
    // Five names end in +2, three get no suffix.
    if (names.size() > 3) out += " +" + std::to_string(names.size() - 3);
    return out;
}

}  // namespace vorn::UnreadText
