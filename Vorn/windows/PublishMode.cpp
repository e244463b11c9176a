// The desk's mode word and its `mode` event, published when it changes.
#include "Platform/desk/CGDisplay.h"
#include "Vorn/windows/DeskDormancy.h"
#include "Vorn/windows/DeskCore.h"
#include "Vorn/windows/EventPublisher.h"
#include "VornCore/windows/DeskMode.h"

namespace vorn {

void DeskDormancy::publishMode() {
    DeskCore::Observability now = wm.observability();
    std::string mode = DeskMode::compute(now.locked, wm.dormant, now.asleep, dockExposeState, showDesktopActive);
    if (lastMode == mode) return;
    lastMode = mode;
    if (wm.events && wm.events->hasSubscribers()) wm.events->publish(EventStream::Event{"mode", {{"state", mode}}});
}

}  // namespace vorn
