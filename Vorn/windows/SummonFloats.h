#pragma once
// Calling every floating window forward: each application that owns floats is activated, then its
// floating windows are raised on its own Accessibility queue (minimised ones stay in the Dock).
// Defined in Vorn/desk/SummonFloats.cpp.
#include <map>

#include "VornCore/layout/Geometry.h"

namespace vorn {

struct Managed;

void summonFloats(const std::map<WindowID, Managed>& windows);

}  // namespace vorn
