// The bar event tap's twelve callbacks: the drags come here, the rail clicks go to whoever owns the
// consoles, the hand's drag and lift to the reads of the user's moves and resizes.
#include "Vorn/windows/DeskDrags.h"
#include "Vorn/windows/BarDragTap.h"
#include "Vorn/windows/DeskCore.h"
#include "Vorn/windows/RailClicks.h"

namespace vorn {

// Needs wm.barTap to exist already. Each callback holds the core weakly and locks it when called,
// so the tap does not keep the core alive, and an event that comes after the core has gone does
// nothing.
void DeskDrags::installBarTapCallbacks() {
    std::weak_ptr<DeskCore> weak = wm.weakCore();
    BarDragTap& tap = *wm.barTap;
    tap.onDrag = [weak](const HandleBar& bar, double px) {
        if (auto self = weak.lock()) self->drags->dragResize(bar, px);
    };
    // A finished drag lays the desk out through applyLayout, not dragResize.
    tap.onEnd = [weak] {
        if (auto self = weak.lock()) self->applyLayout(true);
    };
    tap.onRailClick = [weak](Point p, bool shift) {
        if (auto self = weak.lock())
            if (auto rails = self->barTap->rails.lock()) rails->railClick(p, shift);
    };
    tap.onRailRightClick = [weak](Point p) {
        if (auto self = weak.lock())
            if (auto rails = self->barTap->rails.lock()) rails->railRightClick(p);
    };
    tap.onHyperDragStart = [weak](Point p) -> std::optional<WindowID> {
        if (auto self = weak.lock()) return self->drags->hyperDragBegin(p);
        // With the core gone there is no window to drag, which the empty result tells the tap.
        return std::nullopt;
    };
    tap.onHyperDragMove = [weak](WindowID id, Point p) {
        if (auto self = weak.lock()) self->drags->hyperDragMove(id, p);
    };
    tap.onHyperDragEnd = [weak](WindowID id, Point p) {
        if (auto self = weak.lock()) self->drags->hyperDragEnd(id, p);
    };
    tap.onRowDragStart = [weak](WindowID id) {
        if (auto self = weak.lock())
            if (DisplayState* display = self->display(id)) self->drags->rowDragStart(id, *display);
    };
    tap.onRowDragMove = [weak](WindowID id, Point p) {
        if (auto self = weak.lock()) self->drags->rowDragMove(id, p);
    };
    tap.onRowDragEnd = [weak](WindowID id, Point p) {
        if (auto self = weak.lock()) self->drags->rowDragEnd(id, p);
    };
    tap.onHandDragged = [weak] {
        // Merely raises a flag; the lift is handled by handLifted.
        if (auto self = weak.lock()) self->drags->handDragging = true;
    };
    tap.onHandLifted = [weak] {
        if (auto self = weak.lock()) self->drags->handLifted();
    };
}

}  // namespace vorn
