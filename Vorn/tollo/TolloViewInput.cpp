// The panel's own input: the scrolling of the one scrolling list.
#include "Platform/ui/Event.h"
#include "Vorn/tollo/TolloView.h"

namespace vorn {

void TolloView::scrollWheel(const Event& e) {
    switch (scroll.wheel(convertFromWindow(e.locationInWindow), e.scrollingDeltaY, e.hasPreciseScrollingDeltas)) {
        case TolloScroll::Wheel::outside: DOVARConsoleView::scrollWheel(e); return;
        case TolloScroll::Wheel::held: return;
        case TolloScroll::Wheel::moved: rebuild(); return;
    }
}

}  // namespace vorn
