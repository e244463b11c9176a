#include "Vorn/windows/PrivateAX.h"

namespace vorn::PrivateAX {

AXUIElementGetWindowFunction getWindow() {
    // A function-local static is initialised once, safely from any thread.
    static const AXUIElementGetWindowFunction found = lookupPrivateAXFunction(kAXUIElementGetWindowSymbol);
    return found;
}

std::optional<uint32_t> windowNumber(const AXUIElementRef& element) {
    auto call = getWindow();
    if (!call || !element) return std::nullopt;
    uint32_t number = 0;
    if (call(element, &number) != kAXErrorSuccess || number == 0) return std::nullopt;
    return number;
}

}  // namespace vorn::PrivateAX
