#pragma once
// The private call that maps an Accessibility window element to its window-server window number,
// looked up by name once per process (thread-safe) and never again.
#include <cstdint>
#include <optional>

#include "Platform/desk/AXUIElement.h"

namespace vorn::PrivateAX {

// Absent when the call was not found.
AXUIElementGetWindowFunction getWindow();
// The element's window number: absent without the call, when it fails, or when it gives 0.
std::optional<uint32_t> windowNumber(const AXUIElementRef& element);

// Forgets the lookup so that the next use looks again (tests, each on a desk of its own).
void resetForTesting();

}  // namespace vorn::PrivateAX
