#pragma once
// What the window manager calls on whichever layout a workspace uses when the user drags a rail or
// resizes a tiled window by hand.
#include <cstdint>

namespace vorn {

class ResizableLayout {
public:
    virtual ~ResizableLayout() = default;

    // Moves the split line whose rail carries `tag` (from the layout's most recent arrangement) by a
    // signed number of points: positive is rightward or downward.
    virtual void resize(std::int64_t tag, double byPixels) = 0;

protected:
    ResizableLayout() = default;
    ResizableLayout(const ResizableLayout&) = default;
    ResizableLayout& operator=(const ResizableLayout&) = default;
    ResizableLayout(ResizableLayout&&) = default;
    ResizableLayout& operator=(ResizableLayout&&) = default;
};

}  // namespace vorn
