// Showing another workspace on the display the user is at: the tiles and floats of the workspace that
// goes are parked, the floats of the new one come back where they were, its tiles are laid out at
// once and its first tile takes focus. Exempt windows float over every workspace and stay.
#include <fmt/format.h>

#include <algorithm>

#include "Platform/ui/Window.h"
#include "Vorn/base/Log.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/FloatRaise.h"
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
    parkFloats(*display, old);
    display->current = n;
    for (WindowID id : leaving)
        if (windows.count(id)) park(id);
    returnFloats(*display, n);
    Log::info(fmt::format("workspace → {} on {}", n + 1, display->key));
    if (events && events->hasSubscribers())
        events->publish(EventStream::Event(
            "workspace", {{"from", int64_t(old + 1)}, {"to", int64_t(n + 1)}, {"display", display->key}}));
    applyLayout(*display, false, true);
    consoleWindows->refreshList(*display);
    consoleWindows->refreshDeckPlan(*display);
    const std::vector<WindowID> shown = display->currentSpace().tree.ids();
    if (!shown.empty()) {
        focusWindow(shown.front(), true);
    } else {
        setFocused(std::nullopt);
        consoleWindows->refreshList(*display);
    }
    persist();
}

std::vector<WindowID> WindowManager::floatsOf(const DisplayState& display, int workspace) const {
    std::vector<WindowID> out;
    for (const auto& [id, record] : windows)
        if (record.floating && !record.exempt && record.display == display.key && record.workspace == workspace)
            out.push_back(id);
    return out;
}

void WindowManager::parkFloats(DisplayState& display, int workspace) {
    for (WindowID id : floatsOf(display, workspace)) {
        if (auto frame = currentFrame(windows.at(id))) floatHomes[id] = *frame;
        park(id);
    }
}

void WindowManager::returnFloats(DisplayState& display, int workspace) {
    bool returned = false;
    for (WindowID id : floatsOf(display, workspace)) {
        auto home = floatHomes.find(id);
        if (home == floatHomes.end()) continue;
        const Rect frame = home->second;
        floatHomes.erase(home);
        Managed& record = windows.at(id);
        if (record.native) {
            record.native->setFrameOrigin(CGPoint{frame.x, primaryHeight - frame.maxY()});
            continue;
        }
        if (!record.element || !record.actor) continue;
        lastWrite[id] = loop_.now();
        record.actor->setFrame(id, record.element, CGPoint{frame.x, frame.y}, std::nullopt);
        if (auto known = knownFrames.find(id); known != knownFrames.end()) {
            known->second.x = frame.x;
            known->second.y = frame.y;
        }
        returned = true;
    }
    // Raised together in one order: each on its own application's queue, they would stack as the
    // queues happened to run.
    if (returned) FloatRaise::inOrder(*this);
}

}  // namespace vorn
