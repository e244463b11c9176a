#include "VornCore/theme/LabelFit.h"

#include <vector>

#include "VornCore/theme/ThemeText.h"

namespace vorn::LabelFit {

namespace {
const std::string kEllipsis = "\u2026";

std::string join(const std::vector<std::string>& chars, size_t count) {
    std::string s;
    for (size_t i = 0; i < count; ++i) s += chars[i];
    return s;
}
}  // namespace

std::string ellipsis(const std::string& text, double width, const Measure& measure) {
    if (measure(text) <= width) return text;
    auto chars = ThemeText::characters(text);
    if (chars.empty()) return text;
    size_t count = chars.size();
    while (count > 1 && measure(join(chars, count) + kEllipsis) > width) --count;
    return join(chars, count) + kEllipsis;
}

std::string trim(const std::string& text, double width, const Measure& measure) {
    auto chars = ThemeText::characters(text);
    size_t count = chars.size();
    while (count > 1 && measure(join(chars, count)) > width) --count;
    return join(chars, count);
}

}  // namespace vorn::LabelFit
