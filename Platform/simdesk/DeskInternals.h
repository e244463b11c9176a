#pragma once
// The desk's state and the operations shared by the files of this folder. Not for application code.
#include <deque>
#include <map>
#include <set>

#include "Platform/desk/AXNotifier.h"
#include "Platform/simdesk/Desk.h"
#include "Platform/simdesk/DeskRenderer.h"
#include "Platform/desk/EventTap.h"
#include "Platform/desk/DeskEvent.h"
#include "Platform/desk/RunLoopSource.h"

namespace vorn {

struct Desk::Internals {
    explicit Internals(Desk& owner) : desk(owner) {}

    // What a state change has to tell, collected under the lock and sent after it is released.
    using AXNote = AXNotifier::Note;
    struct Outbox {
        std::vector<AXNote> ax;
        std::vector<std::pair<NotificationCenter*, Notification>> notes;
        std::vector<std::pair<double, Job>> timers;  // main-loop delay, job
    };

    Desk& desk;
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

    std::mutex tapsMutex;
    std::vector<std::weak_ptr<EventTap>> taps;  // in the order events reach them

    std::mutex sinksMutex;
    std::function<void(const DeskEvent&)> ownSink;
    std::function<void(const DeskEvent&)> foreignSink;

    mutable std::mutex paintersMutex;
    std::shared_ptr<const DeskRenderer::Painters> painters;

    // Notification Center (DeskNotifications.cpp).
    struct Banner {
        DeskBanner banner;
        uint64_t uid;  // its node; its title and body are uid + 1 and uid + 2
    };
    std::vector<Banner> banners;  // newest first
    bool notificationListOpen = false;
    uint32_t notificationWindow = 0;  // 0: not shown
    uint64_t nextNodeUid = 1;
    int nextBannerNumber = 1;
    std::optional<pid_t> notificationCenterLocked();
    // Shows, updates or takes away Notification Center's window after its banners changed.
    void syncNotificationWindowLocked(Outbox& out);

    std::atomic<int> waitingMessages{0};
    std::unique_ptr<SerialQueue> eventQueue;
    std::mutex eventQueueMutex;
    // Posted events not yet through the taps and handed to their sink on the main loop (or dropped),
    // and what waits on the main loop for them to be (`whenEventsDelivered`).
    std::atomic<int> eventsOnTheirWay{0};
    std::deque<std::function<void()>> afterDelivery;  // main loop only
    void runAfterDelivery();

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

    // ---- Accessibility (DeskAccessibility.cpp).
    // A custom action that closes the node's notification; false when the action is another one.
    bool performNotificationActionLocked(const DeskNode& node, const std::string& action, Outbox& out);
    // The node below one of the other applications' windows; null when it is gone.
    DeskNode* nodeLocked(uint32_t window, const ClientNodePath& node);
    // Waits `seconds` of the desk's clock, as a message to a slow application does.
    void waitOnClock(double seconds);

    // ---- Input (DeskInput.cpp).
    void noteDeviceState(const CGEvent& event);
    void route(CGEventRef event);
    bool runTaps(CGEventRef& event);
    void deliverToApplications(const CGEventRef& event);
    void deliverToSinks(const CGEventRef& event, bool toSelf);
};

}  // namespace vorn
