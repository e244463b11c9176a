// The panel's own input: the scrolling of the one scrolling list.
#include "Platform/ui/Event.h"
#include "Vorn/tollo/TolloView.h"
#include "VornCore/tollo/PanelPaging.h"

namespace vorn {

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
