#include "Platform/desk/ScreenCaptureAccess.h"

#include "Platform/desk/Desk.h"

namespace vorn::ScreenCaptureAccess {

bool preflight() {
    auto desk = Desk::current();
    return !desk || desk->screenCaptureGranted();
}

}  // namespace vorn::ScreenCaptureAccess
