/*
 * Keeps the first row of each list under its key: page() corrects it while drawing and marks that
 * list as the wheel's target, and wheel() then moves it, leaving the redraw to the caller.
 */
#include "Vorn/tollo/TolloScroll.h"

namespace vorn {

Tollo::Page TolloScroll::page(const std::string& key, int64_t count, double room, double rowH, const CGRect& rect) {
    const Tollo::Page p = Tollo::page(count, room, rowH, offsets[key]);
    offsets[key] = p.start;
    region = Region{key, rect, rowH};
    return p;
}

TolloScroll::Wheel TolloScroll::wheel(CGPoint point, double deltaY, bool precise) {
    if (!region || !region->rect.contains(point)) return Wheel::outside;
    int64_t& offset = offsets[region->key];
    const auto step = Tollo::scroll(carry, deltaY, precise, region->rowH, offset);
    carry = step.carry;
    // The turn so far stays in `carry`, so small turns add up to a row.
    if (step.steps == 0) return Wheel::held;
    offset = step.offset;
    return Wheel::moved;
}

}  // namespace vorn
