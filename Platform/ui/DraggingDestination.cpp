/*
 * Finds the view a drop belongs to and takes it through entering and performing in one synchronous
 * call. A default Outcome is filled in as far as the drop gets, so its fields tell where it
 * stopped.
 */
#include "Platform/ui/DraggingDestination.h"

#include <algorithm>

#include "Platform/ui/Pasteboard.h"
#include "Platform/ui/View.h"
#include "Platform/ui/Window.h"

namespace vorn {

namespace {

bool takesAny(const DraggingDestination& d, const std::vector<std::string>& types) {
    return std::any_of(d.registeredDraggedTypes.begin(), d.registeredDraggedTypes.end(), [&](const std::string& t) {
        return std::find(types.begin(), types.end(), t) != types.end();
    });
}

}  // namespace

View* DraggingDestination::destinationAt(Window& window, CGPoint locationInWindow, const Pasteboard& pasteboard) {
    const auto types = pasteboard.types();
    // Climbs from the hit view towards the root, so a view that doesn't take these types passes
    // the drop to its nearest ancestor that does.
    for (View* view = window.hitTest(locationInWindow); view; view = view->superview())
        if (auto* d = dynamic_cast<DraggingDestination*>(view); d && takesAny(*d, types)) return view;
    return nullptr;
}

DraggingDestination::Outcome DraggingDestination::drop(Window& window, CGPoint locationInWindow,
                                                       const Pasteboard& pasteboard, uint64_t modifierFlags) {
    Outcome out;
    out.destination = destinationAt(window, locationInWindow, pasteboard);
    if (!out.destination) return out;
    // Held by the tree while it is asked: performing a drop may change the tree around it.
    const auto keep = out.destination->shared_from_this();
    // This cast cannot throw: destinationAt returns a view only after the same cast succeeded on
    // it.
    auto& d = dynamic_cast<DraggingDestination&>(*out.destination);
    const DraggingInfo info{pasteboard, locationInWindow, modifierFlags};
    out.operation = d.draggingEntered(info);
    if (out.operation == DragOperation::none) {
        d.draggingExited();
        return out;
    }
    out.performed = d.performDragOperation(info);
    return out;
}

}  // namespace vorn
