/*
 * Replaces a view's tracking area and turns its mouse moves into a glow position and a cursor.
 * hoverMoved asks the host's hoverTarget what lies under the pointer, so the host alone decides
 * what counts as clickable.
 */
#include "Vorn/widgets/HoverTracking.h"

#include "Platform/ui/Cursor.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/TrackingArea.h"
#include "Platform/ui/View.h"
#include "Platform/ui/Window.h"

#include <vector>

namespace vorn {

void HoverTracking::trackHover(View& self) {
    hoverGlow().clear();
    // Gathers the view's own areas before removing them, so the list is not changed while it is
    // being walked; areas with another owner stay.
    std::vector<const TrackingArea*> own;
    for (const auto& area : self.trackingAreas())
        if (area->owner() == &self) own.push_back(area.get());
    for (const TrackingArea* area : own) self.removeTrackingArea(area);
    using namespace TrackingOption;
    // The empty rectangle is ignored because of inVisibleRect.
    self.addTrackingArea(std::make_shared<TrackingArea>(
        CGRect{}, mouseEnteredAndExited | mouseMoved | activeAlways | inVisibleRect, &self));
    if (Window* window = self.window()) window->acceptsMouseMovedEvents = true;
}

void HoverTracking::hoverMoved(View& self, const Event& event) {
    const CGPoint point = self.convertFromWindow(event.locationInWindow);
    if (const std::optional<HoverTarget> target = hoverTarget(point)) {
        hoverGlow().hover(target->rect, target->radius, target->key);
        Cursor::pointingHand().set();
    } else {
        hoverGlow().clear();
        Cursor::arrow().set();
    }
}

}  // namespace vorn
