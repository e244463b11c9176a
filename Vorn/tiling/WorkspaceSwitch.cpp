// Showing another workspace on the display the user is at: the tiles and floats of the workspace that
// goes are parked, the floats of the new one come back where they were, its tiles are laid out at
// once and its first tile takes focus. Exempt windows float over every workspace and stay.
#include <fmt/format.h>

#include "Vorn/base/Log.h"
#include "Vorn/windows/BackendWindows.h"
#include "Vorn/windows/ConsoleWindows.h"
#include "Vorn/windows/DeskCore.h"
#include "Vorn/windows/EventPublisher.h"
#include "Vorn/windows/FocusFollow.h"
#include "Vorn/windows/WindowParking.h"
#include "Vorn/windows/WorkspaceFloats.h"
#include "Vorn/windows/WorkspaceSwitch.h"

namespace vorn {
namespace {

constexpr double kSwitchQuiet = 0.8;

}  // namespace

void WorkspaceSwitch::show(int n) {
    if (DisplayState* display = desk.activeDisplay()) show(*display, n);
}

void WorkspaceSwitch::show(DisplayState& shownOn, int n) {
    DisplayState* display = &shownOn;
    if (n < 0 || n >= int(display->spaces.size()) || n == display->current) return;
    if (shownChanged) shownChanged(n + 1);
    follow.quietTill(desk.loop().now() + kSwitchQuiet);
    const int old = display->current;
    const std::vector<WindowID> leaving = display->currentSpace().tree.ids();
    floats.park(*display, old);
    display->current = n;
    for (WindowID id : leaving)
        if (desk.windows.count(id)) parking.park(id);
    floats.bringBack(*display, n);
    Log::info(fmt::format("workspace → {} on {}", n + 1, display->key));
    if (desk.events && desk.events->hasSubscribers())
        desk.events->publish(EventStream::Event(
            "workspace", {{"from", int64_t(old + 1)}, {"to", int64_t(n + 1)}, {"display", display->key}}));
    desk.applyLayout(*display, false, true);
    desk.consoleWindows->refreshList(*display);
    desk.consoleWindows->refreshDeckPlan(*display);
    const std::vector<WindowID> shown = display->currentSpace().tree.ids();
    if (!shown.empty()) {
        desk.focusWindow(shown.front(), true);
    } else {
        desk.setFocused(std::nullopt);
        // With nothing shown, no client keeps the keys: one of those just parked would get them.
        if (desk.backendWindows) desk.backendWindows->keysToNone();
        desk.consoleWindows->refreshList(*display);
    }
    desk.persist();
}

}  // namespace vorn
