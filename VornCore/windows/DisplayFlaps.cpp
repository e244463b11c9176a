/*
 * Both rules measure from the last wake and keep no state.
 */
#include "VornCore/windows/DisplayFlaps.h"

#include <algorithm>

namespace vorn::DisplayFlaps {

bool inFlapWindow(bool dormant, double now, double wokeAt) { return dormant || now - wokeAt < settle; }

// Woken at 100, now 104: 7 s.
double reapDelay(double now, double wokeAt) { return std::max(wokeAt + settle + 1 - now, 1.0); }

}  // namespace vorn::DisplayFlaps
