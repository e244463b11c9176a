#include "VornCore/layout/TitleFit.h"

#include "VornCore/text/UnicodeText.h"

namespace vorn::TitleFit {

namespace {
const std::string kEllipsis = "\u2026";
}

bool Result::elided() const {
    return text.size() >= kEllipsis.size() && text.compare(text.size() - kEllipsis.size(), kEllipsis.size(), kEllipsis) == 0;
}

Result fit(const std::string& title, double width, double maxSize, double floor, double step, const Measure& measure) {
    if (!(width > 0) || title.empty()) return {"", maxSize};
    double size = maxSize;
    // A step of zero or less could never reach the floor; the largest size is then the only one tried.
    while (step > 0 && measure(title, size) > width && size - step >= floor - 0.0001) size -= step;
    if (measure(title, size) <= width) return {title, size};

    // A shortened title shows U+FFFD for bytes that are not UTF-8.
    const std::string clean = UnicodeText::sanitized(title);
    auto chars = UnicodeText::graphemeClusters(clean);
    auto joined = [&](size_t count) {
        std::string s;
        for (size_t i = 0; i < count; ++i) s += chars[i];
        return s;
    };
    size_t count = chars.size();
    while (count > 0 && measure(joined(count) + kEllipsis, size) > width) --count;
    while (count > 0 && chars[count - 1] == " ") --count;
    if (count == 0) return {"", size};
    return {joined(count) + kEllipsis, size};
}

}  // namespace vorn::TitleFit
