#pragma once
// Dormancy, full-screen spaces and the Dock's modes as a part of the desk: the desk goes dormant while
// the screen is locked, the screensaver runs or the displays sleep, and wakes through a settle, a
// reconcile and the recovery from the pre-sleep snapshot (Vorn/windows/EnterDormancy.cpp,
// ExitDormancy.cpp); the chrome stands down while the frontmost window is full-screen and shows
// exactly on the displays whose screens exist (UpdateSpaceState.cpp); the Dock's Mission Control, App
// Exposé and Show Desktop are heard through its notifications or seen as its full-screen sheet, and
// the health pass stands down while one shows (ObserveDock.cpp); the desk's mode word is published
// when it changes (PublishMode.cpp). Owned by the window manager and made with it; main thread only.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/desk/AXObserver.h"
#include "VornCore/desk/TileProfile.h"

namespace vorn {

class DeskCore;
struct WindowListEntry;

class DeskDormancy {
public:
    explicit DeskDormancy(DeskCore& wm) : wm(wm) {}
    DeskDormancy(const DeskDormancy&) = delete;
    DeskDormancy& operator=(const DeskDormancy&) = delete;

    // The desk that sleeps and wakes; it owns this part.
    DeskCore& wm;

    void enterDormancy(const std::string& reason);
    void exitDormancy(const std::string& reason);
    // Told once the desk went dormant or woke: what only a person at the desk sees (a clock, the
    // readouts, a fade) stops while it rests, and shows the present again on the wake.
    std::function<void()> restChanged;
    // The reconcile pass's dormancy self-heal: while dormant on an observable desk with no
    // screensaver running, input within the last 3 s ends dormancy. True when it ended it.
    bool dormancySelfHeal();
    // The snapshot taken on entering dormancy, the window count then, and the number of the latest
    // sleep: a wake step of an older sleep does nothing.
    std::optional<TileProfile> preSleepSnapshot;
    size_t preSleepWindowCount = 0;
    uint64_t dormancyGeneration = 0;
    void wakeRecovery(bool lateLook, std::optional<uint64_t> generation);

    // Whether the application's focused window is full-screen: a read on the application's actor
    // (any thread); false when it cannot be read.
    static bool frontmostIsFullScreen(pid_t pid);
    uint64_t spaceRequest = 0;  // the newest full-screen read; older answers are dropped
    bool spaceIsFullScreen = false;
    void updateSpaceState();
    void enforceChromeInvariant();

    // The Dock's mode as last reported: "mission_control", "app_windows", "show_desktop" or "normal".
    std::optional<std::string> dockExposeState;
    bool showDesktopActive = false;
    AXObserverRef dockObserver;
    pid_t dockObservedPid = 0;
    void observeDock();
    // One of the Dock's AXExpose notifications.
    void dockModeChanged(const std::string& name);
    // The window system took the windows off the screen to show the desktop (on) or brought them
    // back, as the Dock's Show Desktop and its exit do (a desk without a Dock: X's _NET_SHOWING_DESKTOP).
    void desktopShown(bool on);
    // From `list` when given (the health pass's one reading; an unreadable list is empty), else
    // read now.
    bool dockSheetOnScreen(const std::vector<WindowListEntry>* list = nullptr);
    // The reconcile pass's Show Desktop / Mission Control stand-down; true while it stands down
    // (the pass stops there).
    bool showDesktopStandDown(const std::vector<WindowListEntry>* list = nullptr);

    std::optional<std::string> lastMode;
    void publishMode();

private:
    // Stores the exposé mode a notice brought, sets or clears the stand-down, and publishes the mode;
    // `from` names what told it in the log.
    void exposeMode(const std::string& mode, const std::string& from);
};

}  // namespace vorn
