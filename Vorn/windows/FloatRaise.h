#pragma once
// Raising the floats above the tiles in one fixed order, whichever applications own them.
#include <string>

#include "Platform/desk/AXUIElement.h"

namespace vorn {

class WindowManager;

namespace FloatRaise {

// Raises every float of `manager` one after another, top edge first, the focused application's
// last and the focused float last of all, each once the one before has landed; a later call ends
// one still under way. Main thread.
void inOrder(WindowManager& manager);

// On the application's queue: raises the window unless it sits minimised in the Dock.
void raiseNow(const AXUIElementRef& element, const std::string& label);

}  // namespace FloatRaise
}  // namespace vorn
