#pragma once
// The observation of the desk as a part of it: the workspace, screen, lock and animator handlers,
// each application's Accessibility observer with the window notifications registered on its actor,
// and what those notifications do to the managed windows (a window appears, leaves, takes the focus,
// moves or is resized; a tab replaces its sibling; a window goes to the Dock). Its operations are in
// Vorn/windows/Observation.cpp. Owned by the window manager and made with it; main thread only.
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/desk/AXObserver.h"
#include "Platform/notifications/NotificationCenter.h"
#include "VornCore/layout/Geometry.h"

namespace vorn {

class AXActor;
class DeskCore;
struct Managed;
struct WindowProbe;

class DeskObservation {
public:
    explicit DeskObservation(DeskCore& wm) : wm(wm) {}
    ~DeskObservation();
    DeskObservation(const DeskObservation&) = delete;
    DeskObservation& operator=(const DeskObservation&) = delete;

    // The desk whose windows are observed; it owns this part.
    DeskCore& wm;

    // Each application's observer, and the errors its last registration counted.
    std::map<pid_t, AXObserverRef> observers;
    std::map<pid_t, int> axRegErrors;
    // When the active Space last changed (media time): a tab's handover waits it out.
    double spaceChangedAt = 0;

    // Subscribes the twelve workspace, screen, lock and animator handlers (once).
    void installHandlers();
    // Creates and registers the application's observer on the main thread (re-arming counts its
    // errors at once); discovery does the same on the application's actor.
    void observe(pid_t pid, const AXUIElementRef& app);
    void observeOnActor(pid_t pid, const AXUIElementRef& app, const std::shared_ptr<AXActor>& actor);
    void adoptObserver(pid_t pid, const AXObserverRef& observer, const std::map<AXError, int>& errors);
    // Registers the window notifications on the application's actor (at once when it has none).
    void observeWindow(const AXUIElementRef& element, pid_t pid);
    void observeWindowNow(const AXUIElementRef& element, pid_t pid);
    // Registers the window notifications once the application's observer is there (at once when it
    // is): a window taken before its application's observer was registered.
    void observeWindowWhenReady(const AXUIElementRef& element, pid_t pid);
    // One Accessibility notification about `element`, on the main thread.
    void handle(const std::string& name, const AXUIElementRef& element);
    std::optional<WindowID> managedID(const AXUIElementRef& element);
    // The managed window of `pid` that the window server no longer shows and whose frame the new
    // window takes within 8 pt; none within 2 s of a Space change.
    std::optional<WindowID> tabSibling(const WindowProbe& probe, pid_t pid);
    void handover(WindowID old, const WindowProbe& probe, pid_t pid, const std::shared_ptr<AXActor>& actor);
    void selfChanged(WindowID id, const Managed& record, const std::string& verb);
    // The user resized or moved the window: its frame is read on its actor and taken.
    void userResized(WindowID id);
    void userMoved(WindowID id);
    void recheckPlacement(WindowID id, double after);
    void noteMinimised(WindowID id);
    void removeWindows(pid_t pid);
    void removeApp(pid_t pid);
    void rearmObservers(const std::string& reason);
    // The notification paths of `handle`.
    void windowAppeared(const AXUIElementRef& element);
    void windowDestroyed(const AXUIElementRef& element);
    void focusedWindowChanged(const AXUIElementRef& element);
    void windowChangedFrame(const AXUIElementRef& element, const std::string& verb);
    // The observers' reference to the manager: a key that finds it while it lives.
    void* observerRefcon();
    // The common notification callback every observer of the manager is created with.
    static AXObserverCallback observerCallback();

private:
    uintptr_t observerKey_ = 0;
    std::map<pid_t, std::vector<AXUIElementRef>> waitingWindows_;
    std::vector<NotificationCenter::Observation> handlerObservations_;
};

}  // namespace vorn
