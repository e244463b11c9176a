/*
 * Does the list's paging arithmetic without keeping state: the caller passes in the stored offset
 * and carry and keeps what comes back. scroll() stops the offset only at 0, since it does not know
 * the row count; page() pulls it back at the far end.
 */
#include "VornCore/tollo/PanelPaging.h"

#include <algorithm>
#include <cmath>

namespace vorn::Tollo {

std::string Page::counterText() const {
    std::string out;
    if (start >= 1) out += "\u25b2 " + std::to_string(start) + "   ";
    if (rest >= 1) out += "\u25bc " + std::to_string(rest);
    return out;
}

Page page(int64_t count, double room, double rowHeight, int64_t storedOffset) {
    Page p;
    // A row height of 0 or less, or a room that is not finite, counts as one row.
    const double fit = rowHeight > 0 && std::isfinite(room) ? std::trunc(room / rowHeight) : 1;
    p.visible = std::max<int64_t>(1, fit > 1e9 ? int64_t(1e9) : int64_t(fit));
    // With 10 rows, 4 visible and a stored offset of 8, the start becomes 6 and nothing is left
    // after the page.
    p.start = std::clamp<int64_t>(storedOffset, 0, std::max<int64_t>(count - p.visible, 0));
    p.rest = std::max<int64_t>(count - p.start - p.visible, 0);
    p.counter = count > p.visible;
    return p;
}

ScrollStep scroll(double carry, double delta, bool precise, double rowHeight, int64_t offset) {
    ScrollStep out;
    out.carry = carry + (precise ? delta : delta * rowHeight);
    out.offset = offset;
    if (!(rowHeight > 0) || !std::isfinite(out.carry)) {
        out.carry = 0;
        return out;
    }
    // Truncation works toward zero in both directions, so the carry keeps its sign. With rows of
    // 24 and a carry of 60, two rows move and 12 remains.
    const double steps = std::trunc(out.carry / rowHeight);
    if (steps == 0) return out;
    // The bound keeps the conversion to an integer defined for huge deltas.
    out.steps = int64_t(std::clamp(steps, -1e12, 1e12));
    out.carry -= steps * rowHeight;
    out.offset = std::max<int64_t>(0, offset - out.steps);
    return out;
}

}  // namespace vorn::Tollo
