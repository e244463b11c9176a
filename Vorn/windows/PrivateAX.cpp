/*
 * Resolves the private window-number call on first use, keeps the outcome under a mutex, and turns
 * its raw result into an optional number.
 */
#include "Vorn/windows/PrivateAX.h"

#include <mutex>

namespace vorn::PrivateAX {
namespace {

std::mutex lookupMutex;
// Kept apart from the pointer because null is also an outcome: a failed lookup is remembered, not
// repeated.
bool looked = false;
AXUIElementGetWindowFunction found = nullptr;

}  // namespace

AXUIElementGetWindowFunction getWindow() {
    // Looked up once, from whichever thread comes first; never retried.
    std::lock_guard guard(lookupMutex);
    if (!looked) {
        found = lookupPrivateAXFunction(kAXUIElementGetWindowSymbol);
        looked = true;
    }
    return found;
}

std::optional<uint32_t> windowNumber(const AXUIElementRef& element) {
    auto call = getWindow();
    if (!call || !element) return std::nullopt;
    uint32_t number = 0;
    if (call(element, &number) != kAXErrorSuccess || number == 0) return std::nullopt;
    return number;
}

// Pointers handed out earlier are unaffected.
void resetForTesting() {
    std::lock_guard guard(lookupMutex);
    looked = false;
    found = nullptr;
}

}  // namespace vorn::PrivateAX
