/*
 * Shortens a label one user-perceived character at a time, measuring the joined text again after
 * each cut, so the measure must accept any prefix.
 */
#include "VornCore/theme/LabelFit.h"

#include <string_view>
#include <vector>

#include "VornCore/text/UnicodeText.h"

namespace vorn::LabelFit {

namespace {
const std::string kEllipsis = "\u2026";

std::string join(const std::vector<std::string_view>& chars, size_t count) {
    std::string s;
    for (size_t i = 0; i < count; ++i) s += chars[i];
    return s;
}
}  // namespace

std::string ellipsis(const std::string& text, double width, const Measure& measure) {
    // Text that fits is returned with its bytes untouched; only a shortened label is sanitized.
    if (measure(text) <= width) return text;
    // A shortened label shows U+FFFD for bytes that are not UTF-8.
    const std::string clean = UnicodeText::sanitized(text);
    auto chars = UnicodeText::graphemeClusters(clean);
    // With no clusters there is nothing to cut, so the text comes back without an ellipsis.
    if (chars.empty()) return text;
    size_t count = chars.size();
    while (count > 1 && measure(join(chars, count) + kEllipsis) > width) --count;
    return join(chars, count) + kEllipsis;
}

std::string trim(const std::string& text, double width, const Measure& measure) {
    const std::string clean = UnicodeText::sanitized(text);
    auto chars = UnicodeText::graphemeClusters(clean);
    // Unlike in ellipsis, even a fitting text comes back sanitized; empty text leaves count at 0
    // and yields an empty string.
    size_t count = chars.size();
    while (count > 1 && measure(join(chars, count)) > width) --count;
    return join(chars, count);
}

}  // namespace vorn::LabelFit
