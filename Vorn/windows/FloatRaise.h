#pragma once
// Raising the floats above the tiles in one fixed order, whichever applications own them.
#include <memory>
#include <string>

#include "Platform/desk/AXUIElement.h"

namespace vorn {

class AXActor;
class DeskCore;

namespace FloatRaise {

// Raises every float of `manager` one after another, top edge first, the focused application's
// last and the focused float last of all, each once the one before has landed; a later call ends
// one still under way. Main thread.
void inOrder(DeskCore& manager);

// On the application's queue: raises the window unless it sits minimised in the Dock.
void raiseNow(const AXUIElementRef& element, const std::string& label);

// The same, sent to the application's actor (main thread).
void raiseUnlessMinimised(const AXUIElementRef& element, const std::shared_ptr<AXActor>& actor, const std::string& label);

}  // namespace FloatRaise
}  // namespace vorn
