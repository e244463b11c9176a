// The Dock's Mission Control, App Exposé and Show Desktop: its Accessibility notifications where it
// gives them, and a geometric check of its own full-screen layer where it does not; and the
// reconcile pass's stand-down while one of them shows.
#include <fmt/format.h>

#include "Platform/desk/DeskModel.h"
#include "Platform/desk/NSRunningApplication.h"
#include "Platform/desk/NSScreen.h"
#include "Platform/desk/WindowList.h"
#include "Platform/desk/WindowSystem.h"
#include "Vorn/base/Log.h"
#include "Vorn/windows/DeskDormancy.h"
#include "Vorn/windows/DeskObservation.h"
#include "Vorn/windows/DeskCore.h"

namespace vorn {

namespace {
constexpr const char* kExposeNotifications[] = {"AXExposeShowAllWindows", "AXExposeShowFrontWindows",
                                                "AXExposeShowDesktop", "AXExposeExit"};
// A share of the screen's area, not of each side: on a 1440 × 900 screen a window passes from
// 1,231,200 of the 1,296,000 square points.
constexpr double kSheetShare = 0.95;
}  // namespace

// Ties the observer to one Dock process. Calling again while that pid lives returns early, so the
// notifications are not registered twice; a Dock with a new pid gets a fresh observer.
void DeskDormancy::observeDock() {
    auto docks = NSRunningApplication::withBundleIdentifier("com.apple.dock");
    if (docks.empty()) {
        Log::warn("dock: not running — no AXExpose probe");
        return;
    }
    pid_t pid = docks.front()->processIdentifier;
    if (pid == dockObservedPid) return;
    AXObserverRef observer;
    if (AXObserverCreate(pid, wm.observation->observerCallback(), &observer) != kAXErrorSuccess || !observer) {
        Log::warn(fmt::format("dock: AXObserverCreate failed for pid {}", pid));
        return;
    }
    // A mode reported by an earlier Dock process says nothing about this one. Clearing it puts
    // showDesktopStandDown back on the geometric check until a mode is next reported.
    dockExposeState.reset();
    AXUIElementRef app = AXUIElementCreateApplication(pid);
    int registered = 0;
    // A refused notification is not fatal: the observer is armed with whatever registered, and the
    // count goes to the log.
    for (const char* name : kExposeNotifications)
        if (AXObserverAddNotification(observer, app, name, wm.observation->observerRefcon()) == kAXErrorSuccess) ++registered;
    CFRunLoopAddSource(wm.loop(), AXObserverGetRunLoopSource(observer));
    dockObserver = observer;
    dockObservedPid = pid;
    Log::info(fmt::format("dock: AXExpose probe armed on pid {} ({}/4 notifications)", pid, registered));
}

// Uses the caller's window list when given one, otherwise reads its own. A failed read counts as
// no sheet, so it cannot by itself cause a stand-down.
bool DeskDormancy::dockSheetOnScreen(const std::vector<WindowListEntry>* list) {
    std::vector<WindowListEntry> read;
    if (!list) {
        if (!readWindowList(read)) return false;
        list = &read;
    }
    const int64_t dockLevel = CGWindowLevelForKey(CGWindowLevelKey::Dock);
    std::optional<std::vector<NSScreen>> screens;
    for (const WindowListEntry& w : *list) {
        if (!w.onScreen || w.ownerName != "Dock") continue;
        // Ordinary windows sit at layer 0 and the Dock's bar at the Dock level, so only layers
        // strictly between the two can be the sheet.
        if (w.layer <= 0 || w.layer >= dockLevel) continue;
        // Fetched at the first candidate and kept for the rest of the loop; with no candidate the
        // screens are never queried.
        if (!screens) screens = NSScreen::screens();
        double area = w.bounds.width() * w.bounds.height();
        for (const auto& screen : *screens)
            if (area >= kSheetShare * screen.frame.width() * screen.frame.height()) return true;
    }
    return false;
}

// A reported mode outranks geometry: "normal" means carry on, any other mode means stand down, and
// the window list is consulted only while no mode is set.
bool DeskDormancy::showDesktopStandDown(const std::vector<WindowListEntry>* list) {
    if (dockExposeState == std::optional<std::string>("normal")) {
        if (showDesktopActive) {
            showDesktopActive = false;
            Log::info("desk: back from Show Desktop — resuming");
        }
        return false;
    }
    bool active = dockExposeState ? true : dockSheetOnScreen(list);
    // Logs on a flip only, so repeated calls in the same state stay quiet.
    if (active != showDesktopActive) {
        showDesktopActive = active;
        Log::info(active ? "desk: Show Desktop / Mission Control — macOS slid the windows to the edges; standing "
                           "down until they return"
                         : "desk: back from Show Desktop — resuming");
    }
    return active;
}

// Any name other than the three openings, AXExposeExit included, maps to "normal" and ends the
// stand-down.
void DeskDormancy::dockModeChanged(const std::string& name) {
    std::string mode = name == "AXExposeShowAllWindows"     ? "mission_control"
                       : name == "AXExposeShowFrontWindows" ? "app_windows"
                       : name == "AXExposeShowDesktop"      ? "show_desktop"
                                                            : "normal";
    exposeMode(mode, "Dock");
    // The geometric result here is only logged for comparison; exposeMode has already decided.
    Log::info(fmt::format("dock: {} → {} · geometric guess: {} · standing down: {}", name, mode,
                          dockSheetOnScreen() ? "sheet on screen" : "no sheet", showDesktopActive ? "true" : "false"));
}

void DeskDormancy::desktopShown(bool on) { exposeMode(on ? "show_desktop" : "normal", "window manager"); }

void DeskDormancy::exposeMode(const std::string& mode, const std::string& from) {
    // Read before the overwrite, so the resume message can name the mode being left.
    std::string previous = dockExposeState.value_or("normal");
    dockExposeState = mode;
    // Going straight from "mission_control" to "show_desktop" matches neither inner branch: the
    // flag stays set and nothing is logged, but the new mode is stored and publishMode still runs.
    if (mode == "normal") {
        if (showDesktopActive) {
            showDesktopActive = false;
            Log::info(fmt::format("desk: back from {} ({}) — resuming", previous, from));
        }
    } else if (!showDesktopActive) {
        showDesktopActive = true;
        Log::info(fmt::format("desk: {} ({}) — standing down", mode, from));
    }
    publishMode();
}

}  // namespace vorn
