// Focus: which window has the keyboard focus as far as the manager knows, the most-recently-used
// order, moving focus on request, keeping floats above tiles when another application comes forward,
// and the `focus` and `windows` events for control-socket subscribers.
#include <fmt/format.h>

#include <algorithm>

#include "Platform/desk/MouseLocation.h"
#include "Platform/system/Processes.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Window.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/windows/AX.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "Vorn/windows/FloatRaise.h"
#include "Vorn/windows/MouseFocus.h"
#include "Vorn/windows/PrivateAX.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {

// Finds the focus by one of three routes: the key window for this process, the appFocused entry
// for a known application, or a read through the application's actor, which then fills that entry.
// With no frontmost application the recorded focus stays as it was.
void WindowManager::updateFocus() {
    auto front = NSWorkspace::shared().frontmostApplication();
    if (!front) return;
    if (front->processIdentifier == Processes::currentID()) {
        Window* key = Application::shared().keyWindow();
        // No key window, or one that is not managed, leaves the focus on the window that had it
        // before.
        if (!key) return;
        auto record = windows.find(key->windowNumber());
        if (record == windows.end()) return;
        std::string name = record->second.appName;
        setFocused(record->first);
        consoleWindows->refreshAllLists();
        consoleWindows->refreshBars(name);
        return;
    }
    pid_t pid = front->processIdentifier;
    std::string name = front->localizedName.value_or("");
    if (auto known = appFocused.find(pid); known != appFocused.end()) {
        WindowID id = known->second;
        setFocused(id);
        consoleWindows->refreshAllLists();
        consoleWindows->refreshBars(name);
        workspaces->follow.follow(id);
        return;
    }
    auto app = apps.find(pid);
    auto actorRef = actors.find(pid);
    // Without an application element or an actor nothing can be asked, so the focus is cleared,
    // while the bars still get the application's name.
    if (app == apps.end() || actorRef == actors.end()) {
        setFocused(std::nullopt);
        consoleWindows->refreshAllLists();
        consoleWindows->refreshBars(name);
        return;
    }
    std::weak_ptr<WindowManager> weak = weak_from_this();
    readFocusedWindow(pid, [weak, pid, name](std::optional<WindowID> id) {
        auto self = weak.lock();
        if (!self) return;
        // Only a successful read is remembered. A failed one clears the focus and is tried again
        // at the next update.
        if (id) self->appFocused[pid] = *id;
        self->setFocused(id);
        self->consoleWindows->refreshAllLists();
        self->consoleWindows->refreshBars(name);
        if (id) self->workspaces->follow.follow(*id);
    });
}

// When the application or its actor is unknown, done runs before this call returns; otherwise the
// actor delivers it. A caller must cope with both.
void WindowManager::readFocusedWindow(pid_t pid, std::function<void(std::optional<WindowID>)> done) {
    auto app = apps.find(pid);
    auto actorRef = actors.find(pid);
    if (app == apps.end() || actorRef == actors.end()) return done(std::nullopt);
    // Copied so that the closure given to the actor does not depend on the apps entry staying in
    // place.
    AXUIElementRef element = app->second;
    actorRef->second->read<std::optional<WindowID>>(
        [element]() -> std::optional<WindowID> {
            if (auto window = AX::element(element, "AXFocusedWindow")) return PrivateAX::windowNumber(*window);
            return std::nullopt;
        },
        std::move(done));
}

void WindowManager::setFocused(std::optional<WindowID> id) {
    const std::optional<WindowID> old = focused;
    focused = id;
    // Runs before the unchanged-focus return below, so the order is put right even when the focus
    // stays the same. With mru 7, 4, 9, focusing 9 gives 9, 7, 4; clearing the focus leaves the
    // order alone.
    if (id && (mru.empty() || mru.front() != *id)) {
        std::erase(mru, *id);
        mru.insert(mru.begin(), *id);
    }
    if (old == id) return;
    // Both looks without the console's borders draw a ring, and it follows the focus at once.
    if (Theme::plain || Theme::cassette) refreshFocusRings();
    if (!events || !events->hasSubscribers()) return;
    const Managed* record = nullptr;
    if (id)
        if (auto it = windows.find(*id); it != windows.end()) record = &it->second;
    // Workspaces count from 0 inside and from 1 in the event, so a record on workspace 2 is
    // published as 3. Without a record the number comes from the window's display, then the one
    // under the pointer, then the first present in displayOrder; if none is found it stays 1.
    int64_t workspace = 1;
    if (record) {
        workspace = record->workspace + 1;
    } else {
        DisplayState* shown = id ? display(*id) : nullptr;
        if (!shown) {
            // The pointer arrives in AppKit coordinates and must be converted before it is tested
            // against bounds, which have a top-left origin.
            CGPoint mouse = deskPointFromAppKit(NSEventMouseLocation(), primaryHeight);
            for (auto& [key, candidate] : displays)
                if (candidate->bounds.contains(mouse)) {
                    shown = candidate.get();
                    break;
                }
        }
        if (!shown)
            for (const auto& key : displayOrder)
                if (auto main = displays.find(key); main != displays.end()) {
                    shown = main->second.get();
                    break;
                }
        if (shown) workspace = shown->current + 1;
    }
    EventStream::Data data;
    // No focus is published as 0. An id without a record keeps its number but has an empty bundle
    // and application name.
    data["window_id"] = int64_t(id.value_or(0));
    data["bundle"] = record ? record->bundleID.value_or("") : std::string();
    data["app"] = record ? record->appName : std::string();
    data["workspace"] = workspace;
    events->publish(EventStream::Event("focus", std::move(data)));
}

void WindowManager::windowsChanged(std::vector<WindowID> added, std::vector<WindowID> removed) {
    if (!events || !events->hasSubscribers()) return;
    if (added.empty() && removed.empty()) return;
    // Sorting gives subscribers ascending ids whatever order the caller gathered them in.
    std::sort(added.begin(), added.end());
    std::sort(removed.begin(), removed.end());
    EventStream::Data data;
    data["added"] = std::vector<int64_t>(added.begin(), added.end());
    data["removed"] = std::vector<int64_t>(removed.begin(), removed.end());
    events->publish(EventStream::Event("windows", std::move(data)));
}

// Compares an earlier set of ids with the present windows: before 3 and 5, now 5 and 8, gives
// added 8 and removed 3. The subscriber check comes first to spare the comparison when nobody
// listens.
void WindowManager::windowsChangedFrom(const std::set<WindowID>& before) {
    if (!events || !events->hasSubscribers()) return;
    std::vector<WindowID> added, removed;
    for (const auto& [id, record] : windows)
        if (!before.count(id)) added.push_back(id);
    for (WindowID id : before)
        if (!windows.count(id)) removed.push_back(id);
    windowsChanged(std::move(added), std::move(removed));
}

// Own windows are made key directly; others go through their application and its actor. The raise
// flag matters only when the application's remembered focus is another window that floats or is
// not managed; past that test both values take the same path.
void WindowManager::focusWindow(WindowID id, bool raise) {
    auto it = windows.find(id);
    if (it == windows.end()) return;
    Managed& record = it->second;
    const std::string name = record.appName;
    if (record.native) {
        Application::shared().activate(true);
        record.native->makeKeyAndOrderFront();
        setFocused(id);
        consoleWindows->refreshAllLists();
        consoleWindows->refreshBars(name);
        return;
    }
    if (!record.element || !record.actor) return;
    const pid_t pid = record.pid;
    auto running = NSRunningApplication::withProcessIdentifier(pid);
    // If float 12 has the application's focus and tile 30 is asked for with raise false, 12 keeps
    // it, and neither appFocused nor the recorded focus changes. With raise true, 30 takes the
    // focus.
    if (!raise)
        if (auto current = appFocused.find(pid); current != appFocused.end() && current->second != id) {
            auto other = windows.find(current->second);
            if (other == windows.end() || other->second.floating) {
                // Its float keeps the focus inside the application; only the application comes forward.
                if (running && !running->isActive) running->activate(true);
                mouseFocus->raiseFloatsSoon(pid);
                consoleWindows->refreshBars(name);
                return;
            }
        }
    if (running) running->activate(true);
    // The write holds its own copies of both elements, so it does not rely on the window's record
    // or the apps entry still existing when it runs.
    AXUIElementRef window = record.element;
    std::optional<AXUIElementRef> app;
    if (auto found = apps.find(pid); found != apps.end()) app = found->second;
    record.actor->write([app, window] {
        if (app) AXUIElementSetAttributeValue(*app, "AXFocusedWindow", CFValue(window));
        AXUIElementSetAttributeValue(window, "AXMain", CFValue(true));
        AXUIElementPerformAction(window, "AXRaise");
    });
    // Recorded without waiting for the write, so that an updateFocus set off by the activation
    // finds this window and does not put the focus back on the application's previous one.
    appFocused[pid] = id;
    mouseFocus->raiseFloatsSoon(pid);
    // Needed besides the call above, which does nothing when the same application was the last one
    // activated. Moving between two tiles of one application also raises a tile, and the floats
    // must go back above it.
    mouseFocus->raiseFloats();
    setFocused(id);
    consoleWindows->refreshAllLists();
    consoleWindows->refreshBars(name);
}

}  // namespace vorn
