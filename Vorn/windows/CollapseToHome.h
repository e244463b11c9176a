#pragma once
// The home collapse: when workspace 1 of a display ran empty, the first workspace that still holds
// windows moves into it whole (tree shape, ratios, master-centre settings and its floats), so the
// user's windows are where a fresh look finds them. Defined in Vorn/tiling/CollapseToHome.cpp.
#include <string>

namespace vorn {

class DeskCore;
class DisplayState;

// True when anything moved; never while the desk is dormant.
bool collapseToHome(DeskCore& desk, DisplayState& display, const std::string& reason);

}  // namespace vorn
