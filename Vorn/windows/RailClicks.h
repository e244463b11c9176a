#pragma once
// Where the bar event tap's clicks on the chrome go once the tap routes them: the console of the
// display holding the point. The consoles implement it; the bar tap holds it weakly. Main thread.
#include "VornCore/geometry/Rect.h"

namespace vorn {

class RailClicks {
public:
    virtual ~RailClicks() = default;
    virtual void railClick(Point p, bool shift) = 0;
    virtual void railRightClick(Point p) = 0;
};

}  // namespace vorn
