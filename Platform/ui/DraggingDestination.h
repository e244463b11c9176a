#pragma once
// Drag and drop onto views (NSDraggingDestination): a view that takes drops derives from
// DraggingDestination as well and names the pasteboard types it takes. A drop at a point goes to the
// deepest view under it that takes one of the dragged pasteboard's types; that view is asked what it
// would do (entering), and only a view that answers an operation is asked to perform the drop.
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/graphics/Geometry.h"

namespace vorn {

class Pasteboard;
class View;
class Window;

enum class DragOperation { none, copy, link, move };

struct DraggingInfo {
    const Pasteboard& pasteboard;
    CGPoint locationInWindow;
    // The keys held while dropping (NSEvent modifier flags): Option asks for a copy, for one.
    uint64_t modifierFlags = 0;
};

class DraggingDestination {
public:
    virtual ~DraggingDestination() = default;

    // The pasteboard types the view takes (registerForDraggedTypes); none: it takes no drops.
    std::vector<std::string> registeredDraggedTypes;

    virtual DragOperation draggingEntered(const DraggingInfo&) { return DragOperation::copy; }
    virtual DragOperation draggingUpdated(const DraggingInfo& info) { return draggingEntered(info); }
    virtual void draggingExited() {}
    // True when the drop was taken.
    virtual bool performDragOperation(const DraggingInfo&) { return false; }

    // What became of a drop.
    struct Outcome {
        View* destination = nullptr;  // the view asked, none when no view under the point takes the types
        DragOperation operation = DragOperation::none;
        bool performed = false;
    };
    // Drops the pasteboard at a point of the window (window coordinates, origin bottom left).
    static Outcome drop(Window& window, CGPoint locationInWindow, const Pasteboard& pasteboard, uint64_t modifierFlags = 0);
    // The deepest view of the window under the point that takes one of the pasteboard's types.
    static View* destinationAt(Window& window, CGPoint locationInWindow, const Pasteboard& pasteboard);
};

}  // namespace vorn
