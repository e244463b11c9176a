// The find action: the find panel under the top of the display the user is at.
#include "Platform/desk/NSScreen.h"
#include "Vorn/input/FindPanel.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {

void WindowManager::showFind() {
    if (!finder) finder = std::make_shared<FindPanel>();
    if (finder->isOpen()) return finder->toggle({}, {}, nullptr);
    // A rectangle across the top of the active display's tiling area, in AppKit coordinates: the
    // panel hangs below it, centred, 560 pt wide.
    CGRect near(0, 0, 560, 0);
    if (DisplayState* display = activeDisplay()) {
        Rect area = display->tilingArea();
        double top = primaryHeight - area.y;
        near = CGRect(area.x + (area.w - 560) / 2, top - 80, 560, 0);
    }
    std::weak_ptr<WindowManager> weak = weak_from_this();
    finder->toggle(near, findCandidates(), [weak](WindowID id, std::optional<int> tab) {
        if (auto self = weak.lock()) self->goTo(id, tab);
    });
}

}  // namespace vorn
