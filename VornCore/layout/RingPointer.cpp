/*
 * Turns a pointer offset from the ring's centre into what is selected and what a click does. The
 * slot that innerCandidate accepts is meant as the `inner` of point, which updates State and
 * returns the selection to show. click reads that State without changing it, so a latched band
 * also decides which parent a click belongs to. Slot indices are checked by slotAt before a slot
 * is read.
 */
#include "VornCore/layout/RingPointer.h"

#include <cmath>

#include "VornCore/layout/RingNames.h"
#include "VornCore/layout/RingSlices.h"

namespace vorn::RingPointer {

namespace {
// Gives null for no index, an index out of range and a slot that holds no slice, so callers need
// only one test.
const Slot* slotAt(const std::vector<Slot>& slots, std::optional<int> i) {
    if (!i || *i < 0 || *i >= int(slots.size()) || !slots[*i].present) return nullptr;
    return &slots[*i];
}
}  // namespace

std::optional<int> innerCandidate(double dx, double dy, bool held, const std::vector<Slot>& slots) {
    std::optional<int> s;
    if (held) s = Ring::slot(dx, dy, Ring::slots, heldDeadZone);
    else if (std::hypot(dx, dy) <= unheldLimit) s = Ring::slot(dx, dy, Ring::slots, clickDeadZone);
    const Slot* slot = slotAt(slots, s);
    if (!slot || !slot->runs) return std::nullopt;
    return s;
}

Selection point(State& state, double dx, double dy, std::optional<int> inner, const std::vector<Slot>& slots) {
    double r = std::hypot(dx, dy);
    // Remembered so that a quick move outwards can still latch: at 150 an unheld ring has no inner
    // candidate, and the slot last seen within 128 is used instead.
    if (inner && r <= lastInnerLimit) state.lastInner = inner;
    if (state.latched) {
        // The gap between 122 and 126 stops flicker: at 124 an open band stays open and a closed
        // one stays closed.
        if (r < releaseInside) state.latched.reset();
    } else if (r > latchAt) {
        std::optional<int> candidate = inner && r <= unheldLimit ? inner : state.lastInner;
        if (const Slot* slot = slotAt(slots, candidate); slot && slot->children > 0) state.latched = candidate;
    }
    Selection out;
    out.parent = state.latched ? state.latched : inner;
    if (const Slot* slot = slotAt(slots, out.parent); slot && slot->children > 0) out.bandParent = out.parent;
    // Worked out afresh for each offset, so leaving the range above 132 and up to 236 clears the
    // child while the band stays latched.
    state.outerSel.reset();
    if (state.latched && r > bandFrom && r <= bandTo)
        if (const Slot* slot = slotAt(slots, state.latched))
            state.outerSel = Ring::outerSlot(dx, dy, *state.latched, slot->children, Ring::slots);
    out.outerSel = state.outerSel;
    return out;
}

Click click(const State& state, double dx, double dy, std::optional<int> bandParent, const std::vector<Slot>& slots) {
    double r = std::hypot(dx, dy);
    if (r < clickDeadZone) return {Click::Kind::close};
    if (r > bandFrom) {
        std::optional<int> parent = state.latched ? state.latched : bandParent;
        const Slot* slot = slotAt(slots, parent);
        if (!slot || r > clickBandTo || slot->children == 0) return {Click::Kind::close};
        // `parent` holds a value here, because slotAt gives null for an empty index.
        auto child = Ring::outerSlot(dx, dy, *parent, slot->children, Ring::slots);
        if (!child || *child >= slot->children) return {Click::Kind::close};
        return {Click::Kind::fireChild, *parent, *child};
    }
    auto s = Ring::slot(dx, dy, Ring::slots, clickDeadZone);
    const Slot* slot = slotAt(slots, s);
    if (!slot || !slot->runs) return {Click::Kind::nothing};
    return {Click::Kind::fireSlice, *s};
}

}  // namespace vorn::RingPointer
