// Showing another workspace on the display the user is at: the tiles of the workspace that goes are
// parked, the new one is laid out at once and its first tile takes focus.
#include <fmt/format.h>

#include <algorithm>

#include "Vorn/shell/Log.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {
namespace {

constexpr double kFollowQuiet = 0.8;

}  // namespace

void WindowManager::switchWorkspace(int n) {
    DisplayState* display = activeDisplay();
    if (!display) return;
    if (n < 0 || n >= int(display->spaces.size()) || n == display->current) return;
    if (shownWorkspaceChanged) shownWorkspaceChanged(n + 1);
    followQuietUntil = std::max(followQuietUntil, loop_.now() + kFollowQuiet);
    const int old = display->current;
    const std::vector<WindowID> leaving = display->currentSpace().tree.ids();
    display->current = n;
    for (WindowID id : leaving)
        if (windows.count(id)) park(id);
    Log::info(fmt::format("workspace → {} on {}", n + 1, display->key));
    if (events && events->hasSubscribers())
        events->publish(EventStream::Event(
            "workspace", {{"from", int64_t(old + 1)}, {"to", int64_t(n + 1)}, {"display", display->key}}));
    applyLayout(*display, false, true);
    refreshList(*display);
    refreshDeckPlan(*display);
    const std::vector<WindowID> shown = display->currentSpace().tree.ids();
    if (!shown.empty()) {
        focusWindow(shown.front(), true);
    } else {
        setFocused(std::nullopt);
        refreshList(*display);
    }
    persist();
}

}  // namespace vorn
