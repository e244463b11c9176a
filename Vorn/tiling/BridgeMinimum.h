#pragma once
// The bridge board's width floor in the master-centre layout.
#include "VornCore/layout/Geometry.h"

namespace vorn {

// Half the room beside the rail, less one point, and never below 380.
double bridgeMinimumWidth(double visibleWidth, double railWidth, const Gaps& gaps);

}  // namespace vorn
