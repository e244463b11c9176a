/*
 * Shrinks the font first and cuts the text only once no smaller size is allowed, asking the
 * caller's measure at each try.
 */
#include "VornCore/layout/TitleFitting.h"

#include <vector>

#include "VornCore/layout/UnicodeFolding.h"

namespace vorn::TitleFitting {

namespace {

constexpr std::string_view kEllipsis = "\u2026";

std::string joined(const std::vector<std::string>& chars, std::size_t count) {
    std::string s;
    for (std::size_t i = 0; i < count; ++i) s += chars[i];
    return s;
}

}  // namespace

bool Result::elided() const { return std::string_view(text).ends_with(kEllipsis); }

Result fit(std::string_view title, double width, double maxSize, double floor, double step, const Measure& measure) {
    // Written as a negation so that a NaN width is refused too.
    if (!(width > 0) || title.empty()) return {"", maxSize};
    // The 0.0001 allowance below lets rounding errors in repeated subtraction still reach the
    // floor.
    double size = maxSize;
    // A step of 0 or less would never reach the floor (or would grow the size without end).
    while (step > 0 && measure(title, size) > width && size - step >= floor - 0.0001) size -= step;
    if (measure(title, size) <= width) return {std::string(title), size};

    const std::vector<std::string> chars = graphemeClusters(title);
    // Whole clusters are dropped from the end, then spaces before the ellipsis. If none remain the
    // text is empty, not a lone ellipsis.
    std::size_t count = chars.size();
    while (count > 0 && measure(joined(chars, count) + std::string(kEllipsis), size) > width) --count;
    while (count > 0 && chars[count - 1] == " ") --count;
    if (count == 0) return {"", size};
    return {joined(chars, count) + std::string(kEllipsis), size};
}

}  // namespace vorn::TitleFitting
