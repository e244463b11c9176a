// Showing another workspace on the display the user is at: the tiles and floats of the workspace that
// goes are parked, the floats of the new one come back where they were, its tiles are laid out at
// once and its first tile takes focus. Exempt windows float over every workspace and stay.
#include <fmt/format.h>

#include <algorithm>

#include "Platform/ui/Window.h"
#include "Vorn/base/Log.h"
#include "Vorn/windows/BackendWindows.h"
#include "Vorn/windows/ConsoleWindows.h"
#include "Vorn/windows/EventPublisher.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/FloatRaise.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "Vorn/windows/DeskCore.h"

namespace vorn {
namespace {

constexpr double kFollowQuiet = 0.8;

}  // namespace

void DeskWorkspaces::switchWorkspace(int n) {
    if (DisplayState* display = wm.activeDisplay()) switchWorkspace(*display, n);
}

void DeskWorkspaces::switchWorkspace(DisplayState& shownOn, int n) {
    DisplayState* display = &shownOn;
    if (n < 0 || n >= int(display->spaces.size()) || n == display->current) return;
    if (shownWorkspaceChanged) shownWorkspaceChanged(n + 1);
    followQuietUntil = std::max(followQuietUntil, wm.loop().now() + kFollowQuiet);
    const int old = display->current;
    const std::vector<WindowID> leaving = display->currentSpace().tree.ids();
    parkFloats(*display, old);
    display->current = n;
    for (WindowID id : leaving)
        if (wm.windows.count(id)) park(id);
    returnFloats(*display, n);
    Log::info(fmt::format("workspace → {} on {}", n + 1, display->key));
    if (wm.events && wm.events->hasSubscribers())
        wm.events->publish(EventStream::Event(
            "workspace", {{"from", int64_t(old + 1)}, {"to", int64_t(n + 1)}, {"display", display->key}}));
    wm.applyLayout(*display, false, true);
    wm.consoleWindows->refreshList(*display);
    wm.consoleWindows->refreshDeckPlan(*display);
    const std::vector<WindowID> shown = display->currentSpace().tree.ids();
    if (!shown.empty()) {
        wm.focusWindow(shown.front(), true);
    } else {
        wm.setFocused(std::nullopt);
        // With nothing shown, no client keeps the keys: one of those just parked would get them.
        if (wm.backendWindows) wm.backendWindows->keysToNone();
        wm.consoleWindows->refreshList(*display);
    }
    wm.persist();
}

std::vector<WindowID> DeskWorkspaces::floatsOf(const DisplayState& display, int workspace) const {
    std::vector<WindowID> out;
    for (const auto& [id, record] : wm.windows)
        if (record.floating && !record.exempt && record.display == display.key && record.workspace == workspace)
            out.push_back(id);
    return out;
}

void DeskWorkspaces::parkFloats(DisplayState& display, int workspace) {
    for (WindowID id : floatsOf(display, workspace)) {
        if (auto frame = wm.currentFrame(wm.windows.at(id))) floatHomes[id] = *frame;
        park(id);
    }
}

void DeskWorkspaces::returnFloats(DisplayState& display, int workspace) {
    bool returned = false;
    for (WindowID id : floatsOf(display, workspace)) {
        auto home = floatHomes.find(id);
        if (home == floatHomes.end()) continue;
        const Rect frame = home->second;
        floatHomes.erase(home);
        Managed& record = wm.windows.at(id);
        if (record.native) {
            record.native->setFrameOrigin(CGPoint{frame.x, wm.primaryHeight - frame.maxY()});
            continue;
        }
        if (!record.element || !record.actor) continue;
        wm.lastWrite[id] = wm.loop().now();
        record.actor->setFrame(id, record.element, CGPoint{frame.x, frame.y}, std::nullopt);
        if (auto known = wm.knownFrames.find(id); known != wm.knownFrames.end()) {
            known->second.x = frame.x;
            known->second.y = frame.y;
        }
        returned = true;
    }
    // Raised together in one order: each on its own application's queue, they would stack as the
    // queues happened to run.
    if (returned) FloatRaise::inOrder(wm);
}

}  // namespace vorn
