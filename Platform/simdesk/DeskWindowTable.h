#pragma once
// The simulated window server's table: the displays, the running applications, every window in the
// desk's order and the devices' state, all under one lock, with the rules the window server and the
// applications follow when they change (focus, activation, tabs, full screen, frames written by a
// hand, windows rehomed when a display goes). A change collects what it has to tell in an outbox
// that is sent once the lock is released. Not for application code: the desk's parts share it.
#include <map>
#include <set>

#include "Platform/desk/AXNotifier.h"
#include "Platform/simdesk/Desk.h"

namespace vorn {

struct DeskWindowTable {
    DeskWindowTable(Desk& owner, RunLoop& main, NotificationCenter& workspace, WindowEventHub& events)
        : desk(owner), main(main), workspace(workspace), events(events) {}

    // What a state change has to tell, collected under the lock and sent after it is released.
    using AXNote = AXNotifier::Note;
    struct Outbox {
        std::vector<AXNote> ax;
        std::vector<std::pair<NotificationCenter*, Notification>> notes;
        std::vector<std::pair<double, Job>> timers;  // main-loop delay, job
    };

    Desk& desk;
    RunLoop& main;
    NotificationCenter& workspace;  // where the applications' launches, activations and hiding are told
    WindowEventHub& events;         // the typed window events, told with every Accessibility note
    mutable std::mutex mutex;  // guards the state below
    pid_t serverPid = 88;      // the window server's own process: owns the menu bars, is no application
    bool systemWindows = false;
    std::map<std::string, uint32_t> systemWindowNumbers;  // "desktop <display>", "menubar <display>", "dock", "notifications", "sheet <display>"
    bool showDesktop = false;  // the Dock is in Show Desktop: it lays a full-screen layer over each display
    std::vector<DeskDisplay> displays;
    // Changed with every change of the displays (frames, order, sleep, pictures), the menu bar or the
    // Dock: what the screen list is made of. Drawn from one counter for every desk, so no two desks
    // share a value.
    uint64_t displaysGeneration = nextDisplaysGeneration();
    static uint64_t nextDisplaysGeneration();
    double menuBar = 25;
    DockPreferences dock;
    bool locked = false;
    std::map<pid_t, DeskApplication> apps;
    std::vector<pid_t> launchOrder;
    std::optional<pid_t> frontmost;
    std::map<uint32_t, DeskWindow> windows;
    std::vector<uint32_t> order;  // front to back
    uint32_t nextNumber = 100;
    pid_t nextPid = 1000;
    uint32_t nextDisplay = 1;
    CGPoint mouse;
    std::set<CGMouseButton> buttons;
    std::set<CGKeyCode> keys;
    CGEventFlags flags = 0;
    std::map<CGEventType, double> lastEventAt;
    // A title-bar drag (move) or corner drag (resize) of a foreign window by the user's hand.
    std::optional<uint32_t> dragWindow;
    bool dragResizes = false;
    CGPoint dragLast;

    AXNotifier notifier;

    // What keeps delayed jobs from running once the desk is gone: they hold this, locked.
    std::weak_ptr<const void> life() const { return desk.weak_from_this(); }

    // ---- Helpers; "Locked" ones expect `mutex` held.
    DeskWindow* windowLocked(uint32_t number);
    DeskApplication* appLocked(pid_t pid);  // running applications only
    bool appHiddenLocked(pid_t pid) const;
    bool onScreenLocked(const DeskWindow& window) const;
    std::vector<uint32_t> appWindowsLocked(pid_t pid) const;  // Accessibility-visible, front to back
    void toFrontLocked(uint32_t number);
    CGRect visibleLocked(const DeskDisplay& display) const;
    // The primary display's height: what flips between desk and AppKit coordinates (0 without displays).
    double primaryHeightLocked() const { return displays.empty() ? 0 : displays.front().frame.height(); }
    CGRect clampFrameLocked(const DeskWindow& window, CGRect frame) const;
    void setFrameLocked(DeskWindow& window, CGRect frame, Outbox& out);
    void focusLocked(pid_t pid, uint32_t number, Outbox& out);
    void activateLocked(pid_t pid, Outbox& out);
    void destroyLocked(uint32_t number, Outbox& out);
    void minimizeLocked(DeskWindow& window, bool minimized, Outbox& out);
    void fullScreenLocked(DeskWindow& window, bool fullScreen, Outbox& out);
    void workspaceNoteLocked(const std::string& name, pid_t pid, Outbox& out);
    std::optional<uint32_t> topWindowAtLocked(CGPoint point, std::optional<pid_t> pid) const;
    std::shared_ptr<const NSRunningApplication> runningLocked(pid_t pid) const;
    void scheduleBehavioursLocked(const DeskWindow& w, Outbox& out);
    void scheduleDriftLocked(const DeskWindow& w, Outbox& out);
    const WindowScript& scriptLocked(const DeskWindow& w) const;
    // A frame written through Accessibility, as the window's application takes it: clamped, snapped
    // to its grid, applied late, or put back later when it refuses moves.
    void writeFrameLocked(DeskWindow& w, CGRect frame, bool move, Outbox& out);
    // After a display change: windows left on no display go to one that remains, the pointer too, and
    // the system windows follow the displays.
    void rehomeLocked(const std::vector<DeskDisplay>& before, Outbox& out);
    void syncSystemWindowsLocked();

    // Sends what an outbox collected. Called without `mutex`.
    void send(Outbox& out);
    // Runs `change` under `mutex`, then sends what it collected; answers what `change` answered.
    bool mutate(const std::function<bool(Outbox&)>& change);
    // The same for one of the other applications' windows; false when there is no such window.
    bool mutateWindow(uint32_t number, const std::function<void(DeskWindow&, Outbox&)>& change);
    void screenParametersChanged();
    // Runs a display change under `mutex`, rehomes windows, then posts the screen-parameter notice.
    bool changeDisplays(const std::function<bool()>& change);

    // ---- Devices (DeskWindowTableInput.cpp).
    // An injected event as the hardware makes it: it takes the pointer's place and the held modifiers
    // when it has none, and the time; the devices' state follows it.
    void noteInput(CGEvent& event);
    // The window server's own answer to an event on its way to the applications: a press on another
    // application's window activates and focuses it, a drag of its title bar moves it and a drag of
    // its bottom-right corner resizes it. Answers whether the event is this application's own.
    bool routeToApplications(const CGEventRef& event);

private:
    void noteDeviceState(const CGEvent& event);
};

}  // namespace vorn
