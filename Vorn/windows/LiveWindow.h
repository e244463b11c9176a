#pragma once
// One entry of the window server's window list: its bounds as the server reports them, and whether
// it is on screen.
#include "VornCore/layout/Geometry.h"

namespace vorn {

struct LiveWindow {
    Rect bounds;
    bool onScreen = false;
};

}  // namespace vorn
