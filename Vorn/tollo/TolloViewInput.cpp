// The panel's input: the hover highlight over click regions, clicks, and the scrolling of the one
// scrolling list.
#include <cmath>

#include "Platform/ui/Cursor.h"
#include "Platform/ui/Event.h"
#include "Vorn/tollo/TolloView.h"
#include "VornCore/tollo/PanelPaging.h"

namespace vorn {

std::optional<HoverTarget> TolloView::hoverTarget(CGPoint point) {
    for (const auto& [rect, action] : hits) {
        if (!rect.contains(point)) continue;
        const std::string key = std::to_string(int64_t(std::trunc(rect.minX()))) + "," +
                                std::to_string(int64_t(std::trunc(rect.minY())));
        return HoverTarget{rect, hoverRadius(rect), key};
    }
    return std::nullopt;
}

void TolloView::mouseExited(const Event&) {
    glow.clear();
    Cursor::arrow().set();
}

void TolloView::mouseDown(const Event& e) {
    const CGPoint p = convertFromWindow(e.locationInWindow);
    for (const auto& [rect, action] : hits) {
        if (!rect.contains(p)) continue;
        glow.press();
        // The action may rebuild the panel and with it `hits`: run a copy.
        Action run = action;
        run();
        return;
    }
    DOVARConsoleView::mouseDown(e);
}

void TolloView::scrollWheel(const Event& e) {
    const CGPoint p = convertFromWindow(e.locationInWindow);
    if (!scrollRegion || !scrollRegion->rect.contains(p)) {
        DOVARConsoleView::scrollWheel(e);
        return;
    }
    const std::string key = scrollRegion->key;
    const auto step =
        Tollo::scroll(scrollCarry, e.scrollingDeltaY, e.hasPreciseScrollingDeltas, scrollRegion->rowH, offsets[key]);
    scrollCarry = step.carry;
    if (step.steps == 0) return;
    offsets[key] = step.offset;
    rebuild();
}

}  // namespace vorn
