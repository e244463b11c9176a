#include "Platform/desk/ScreenCaptureAccess.h"

#include "Platform/desk/WindowSystem.h"

namespace vorn::ScreenCaptureAccess {

bool preflight() {
    auto system = WindowSystem::current();
    return !system || system->screenCaptureGranted();
}

}  // namespace vorn::ScreenCaptureAccess
