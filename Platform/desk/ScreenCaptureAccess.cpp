/*
 * Asks the current system capabilities afresh on each call, so a changed grant shows at the next
 * one.
 */
#include "Platform/desk/ScreenCaptureAccess.h"

#include "Platform/desk/SystemCapabilities.h"

namespace vorn::ScreenCaptureAccess {

bool preflight() {
    auto system = SystemCapabilities::current();
    return !system || system->screenCaptureGranted();
}

}  // namespace vorn::ScreenCaptureAccess
