// The Dock's Mission Control, App Exposé and Show Desktop: its Accessibility notifications where it
// gives them, and a geometric check of its own full-screen layer where it does not; and the
// reconcile pass's stand-down while one of them shows.
#include <fmt/format.h>

#include "Platform/desk/DeskModel.h"
#include "Platform/desk/NSRunningApplication.h"
#include "Platform/desk/NSScreen.h"
#include "Vorn/base/Log.h"
#include "Vorn/windows/ListedWindows.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {

namespace {
constexpr const char* kExposeNotifications[] = {"AXExposeShowAllWindows", "AXExposeShowFrontWindows",
                                                "AXExposeShowDesktop", "AXExposeExit"};
constexpr double kSheetShare = 0.95;
}  // namespace

void WindowManager::observeDock() {
    auto docks = NSRunningApplication::withBundleIdentifier("com.apple.dock");
    if (docks.empty()) {
        Log::warn("dock: not running — no AXExpose probe");
        return;
    }
    pid_t pid = docks.front()->processIdentifier;
    if (pid == dockObservedPid) return;
    AXObserverRef observer;
    if (AXObserverCreate(pid, observerCallback(), &observer) != kAXErrorSuccess || !observer) {
        Log::warn(fmt::format("dock: AXObserverCreate failed for pid {}", pid));
        return;
    }
    dockExposeState.reset();
    AXUIElementRef app = AXUIElementCreateApplication(pid);
    int registered = 0;
    for (const char* name : kExposeNotifications)
        if (AXObserverAddNotification(observer, app, name, observerRefcon()) == kAXErrorSuccess) ++registered;
    CFRunLoopAddSource(loop_, AXObserverGetRunLoopSource(observer));
    dockObserver = observer;
    dockObservedPid = pid;
    Log::info(fmt::format("dock: AXExpose probe armed on pid {} ({}/4 notifications)", pid, registered));
}

bool WindowManager::dockSheetOnScreen() {
    auto list = listedWindows(kCGWindowListOptionOnScreenOnly);
    if (!list) return false;
    const int64_t dockLevel = CGWindowLevelForKey(CGWindowLevelKey::Dock);
    auto screens = NSScreen::screens();
    for (const ListedWindow& w : *list) {
        if (w.owner != std::optional<std::string>("Dock") || !w.bounds) continue;
        int64_t layer = w.layer.value_or(0);
        if (layer <= 0 || layer >= dockLevel) continue;
        double area = w.bounds->w * w.bounds->h;
        for (const auto& screen : screens)
            if (area >= kSheetShare * screen.frame.width() * screen.frame.height()) return true;
    }
    return false;
}

bool WindowManager::showDesktopStandDown() {
    if (dockExposeState == std::optional<std::string>("normal")) {
        if (showDesktopActive) {
            showDesktopActive = false;
            Log::info("desk: back from Show Desktop — resuming");
        }
        return false;
    }
    bool active = dockExposeState ? true : dockSheetOnScreen();
    if (active != showDesktopActive) {
        showDesktopActive = active;
        Log::info(active ? "desk: Show Desktop / Mission Control — macOS slid the windows to the edges; standing "
                           "down until they return"
                         : "desk: back from Show Desktop — resuming");
    }
    return active;
}

}  // namespace vorn
