// The desk's mode word and its `mode` event, published when it changes.
#include "Platform/desk/CGDisplay.h"
#include "Vorn/windows/WindowManager.h"
#include "VornCore/windows/DeskMode.h"

namespace vorn {

void WindowManager::publishMode() {
    Observability now = observability();
    std::string mode = DeskMode::compute(now.locked, dormant, now.asleep, dockExposeState, showDesktopActive);
    if (lastMode == mode) return;
    lastMode = mode;
    if (events && events->hasSubscribers()) events->publish(EventStream::Event{"mode", {{"state", mode}}});
}

}  // namespace vorn
