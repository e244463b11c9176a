// Observation: the workspace, screen and lock notifications, one Accessibility observer per
// application (and its windows), and what each notification does to the managed windows: a new
// window is probed and considered, a destroyed or minimised one forgotten, a move or resize told
// apart as the user's, the system's own echo, or the application moving its window by itself.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>

#include "Platform/desk/NSDistributedNotificationCenter.h"
#include "Platform/system/Processes.h"
#include "Vorn/base/Log.h"
#include "Vorn/windows/CollapseToHome.h"
#include "Vorn/windows/DeskDrags.h"
#include "Vorn/windows/DeskPersistence.h"
#include "Vorn/windows/DeskPlacement.h"
#include "Vorn/windows/DeskSizes.h"
#include "Vorn/windows/AX.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/Animator.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "Vorn/windows/PrivateAX.h"
#include "Vorn/windows/DeskHealth.h"
#include "Vorn/windows/DeskObservation.h"
#include "Vorn/windows/MouseFocus.h"
#include "Vorn/windows/DeskDormancy.h"
#include "Vorn/windows/WindowListReaders.h"
#include "Vorn/windows/BuiltinExempt.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {
namespace {

// Registered on the application's own element, so they also report windows the desk does not
// manage yet. Each name needs its branch in handle(), which drops a name it does not know.
constexpr const char* kAppNotifications[] = {"AXWindowCreated", "AXFocusedWindowChanged", "AXWindowMiniaturized",
                                             "AXWindowDeminiaturized"};
// Registered on each window's own element, by observeWindow() or observeWindowNow(). Without them
// the desk would not hear that the window was closed, dragged or resized.
constexpr const char* kWindowNotifications[] = {"AXUIElementDestroyed", "AXWindowMoved", "AXWindowResized"};

constexpr double kLaunchDelay = 0.8;          // a launched application shows its first windows
constexpr double kDockLaunchDelay = 1.0;      // a relaunched Dock answers its observer
constexpr double kSpaceSettle = 0.25;         // the Space change has finished animating
constexpr double kRetryDelay = 0.5;           // a window created before it is shown is looked at again
constexpr double kDeminiaturisedRecheck = 0.9;
constexpr double kEchoWindow = 1.0;           // our own frame write echoing back
constexpr double kEdgeResizeMove = 0.6;       // a resize from the left or top edge also moves
constexpr double kSelfMoveThrottle = 2.0;
constexpr double kSelfMoveLogThrottle = 10.0;
constexpr double kMinimisedPrune = 10.0;
constexpr double kFollowQuiet = 0.8;
constexpr double kTabSpaceQuiet = 2.0;
// The bound holds for x, y and width separately, not for their sum: offsets of 8, 8 and 8 still
// match, while a single offset of 9 does not.
constexpr double kTabTolerance = 8.0;

// Observer callbacks carry a number, not the manager: a callback queued before the manager went
// finds no entry and does nothing. Main thread only.
std::map<uintptr_t, std::weak_ptr<DeskCore>>& observerTargets() {
    // Allocated once and not destroyed, so a callback or a destructor that runs while the process
    // exits still finds a valid map.
    static auto* targets = new std::map<uintptr_t, std::weak_ptr<DeskCore>>;
    return *targets;
}

// Where the observers made in this file deliver. The refcon is a key in pointer form and must not
// be dereferenced. The desk can be gone in two ways, its key erased by the destructor or its weak
// pointer expired, and both end here without effect.
void callback(const AXObserverRef&, const AXUIElementRef& element, const std::string& notification, void* refcon) {
    if (!refcon) return;
    auto& targets = observerTargets();
    auto it = targets.find(reinterpret_cast<uintptr_t>(refcon));
    if (it == targets.end()) return;
    if (auto manager = it->second.lock()) manager->observation->handle(notification, element);
}

// The running application of `pid`: its full name ("app" without one) and bundle identifier.
std::pair<std::string, std::optional<std::string>> nameAndBundle(pid_t pid) {
    auto app = NSRunningApplication::withProcessIdentifier(pid);
    if (!app) return {"app", std::nullopt};
    std::string name = app->localizedName.value_or("");
    if (name.empty()) name = "app";
    return {name, app->bundleIdentifier};
}

}  // namespace

// Hands out the file-local callback for observers that are created elsewhere. It has to be
// registered together with observerRefcon(), because the callback ignores a null refcon.
AXObserverCallback DeskObservation::observerCallback() { return &callback; }

// Takes a key on the first call and returns the same one afterwards. Keys count up from 1 and are
// not reused, so 0 can mean "none yet" and a late callback cannot reach a desk made later. It
// writes the shared map, so background work must be given the value instead of calling this
// itself.
void* DeskObservation::observerRefcon() {
    static uintptr_t next = 0;
    if (observerKey_ == 0) {
        observerKey_ = ++next;
        observerTargets()[observerKey_] = wm.weakCore();
    }
    return reinterpret_cast<void*>(observerKey_);
}

DeskObservation::~DeskObservation() {
    if (observerKey_ != 0) observerTargets().erase(observerKey_);
    observerKey_ = 0;
}

// A second call finds the registrations in place and returns, so that no notification is handled
// twice.
void DeskObservation::installHandlers() {
    if (!handlerObservations_.empty()) return;
    std::weak_ptr<DeskCore> weak = wm.weakCore();
    NotificationCenter& workspace = NSWorkspace::shared().notificationCenter();
    // The stored closure holds a weak pointer and the action, not `this`: a notification that
    // arrives after the desk has gone does nothing. `on` itself captures `this`, which is fine as
    // it is used within this call alone.
    auto on = [this](NotificationCenter& centre, const char* name, std::function<void(DeskCore&, const Notification&)> action) {
        std::weak_ptr<DeskCore> weak = wm.weakCore();
        handlerObservations_.push_back(centre.observe(name, [weak, action = std::move(action)](const Notification& note) {
            if (auto self = weak.lock()) action(*self, note);
        }));
    };
    // 1. A launched application: the Dock gets its observer back, any other is discovered.
    on(workspace, NSWorkspaceDidLaunchApplicationNotification, [](DeskCore& self, const Notification& note) {
        if (!note.application) return;
        std::weak_ptr<DeskCore> weak = self.weakCore();
        // An application without a bundle identifier compares unequal and takes the ordinary path
        // below.
        if (note.application->bundleIdentifier == std::optional<std::string>("com.apple.dock")) {
            self.loop().after(kDockLaunchDelay, [weak] {
                if (auto manager = weak.lock()) manager->dormancy->observeDock();
            });
            return;
        }
        // Copied, because the timer runs after the notification has been delivered and its
        // reference is no longer valid.
        NSRunningApplication app = *note.application;
        self.loop().after(kLaunchDelay, [weak, app] {
            if (auto manager = weak.lock()) manager->discover(app);
        });
    });
    // 2. A terminated application.
    on(workspace, NSWorkspaceDidTerminateApplicationNotification, [](DeskCore& self, const Notification& note) {
        if (note.application) self.observation->removeApp(note.application->processIdentifier);
    });
    // 3. Another application came forward.
    on(workspace, NSWorkspaceDidActivateApplicationNotification, [](DeskCore& self, const Notification& note) {
        self.updateFocus();
        // It came forward with all its windows, tiles too, over the other applications' floats:
        // those go up again, or a click on one float could bury every other one.
        if (note.application && note.application->processIdentifier != Processes::currentID())
            self.mouseFocus->raiseFloatsSoon(note.application->processIdentifier);
        self.dormancy->updateSpaceState();
        self.mouseFocus->refreshModalState();
    });
    // 4. The active Space changed.
    on(workspace, NSWorkspaceActiveSpaceDidChangeNotification, [](DeskCore& self, const Notification&) {
        // Stamped at once, not after the settling delay: tabSibling() has to hold back from the
        // first moment, while windows of the old Space are dropping off the screen.
        self.observation->spaceChangedAt = self.loop().now();
        std::weak_ptr<DeskCore> weak = self.weakCore();
        self.loop().after(kSpaceSettle, [weak] {
            if (auto manager = weak.lock()) manager->dormancy->updateSpaceState();
        });
    });
    // 5-6. Hidden applications lose their windows; unhidden ones are discovered again.
    on(workspace, NSWorkspaceDidHideApplicationNotification, [](DeskCore& self, const Notification& note) {
        // The windows go, but the observer and the actor stay, as the process still runs. A
        // terminated application goes through removeApp(), which drops those too.
        if (note.application) self.observation->removeWindows(note.application->processIdentifier);
    });
    on(workspace, NSWorkspaceDidUnhideApplicationNotification, [](DeskCore& self, const Notification& note) {
        if (note.application) self.discover(*note.application);
    });
    // 7. The screens changed (the constructor subscribed this one already, before the first sync).
    if (!wm.watchesScreens())
        on(NotificationCenter::defaultCenter(), NSApplicationDidChangeScreenParametersNotification,
           [](DeskCore& self, const Notification&) { self.syncDisplays(); });
    // 8-9. Display sleep and wake.
    on(workspace, NSWorkspaceScreensDidSleepNotification,
       [](DeskCore& self, const Notification&) { self.dormancy->enterDormancy("screensDidSleep"); });
    on(workspace, NSWorkspaceScreensDidWakeNotification,
       [](DeskCore& self, const Notification&) { self.dormancy->exitDormancy("screensDidWake"); });
    // 10-11. Screensaver and lock.
    NotificationCenter& distributed = NSDistributedNotificationCenter::defaultCenter();
    for (const char* name : {kScreensaverDidStart, kScreenIsLocked})
        on(distributed, name, [name](DeskCore& self, const Notification&) { self.dormancy->enterDormancy(name); });
    for (const char* name : {kScreensaverDidStop, kScreenIsUnlocked})
        on(distributed, name, [name](DeskCore& self, const Notification&) {
            // Tested before exitDormancy() is called below, so it is the state at the moment of
            // the unlock. A desk that was not dormant registers its observers anew after 2 s and
            // again after 10 s. The end of the screensaver and the unlock each set off their own
            // pair of timers.
            if (!self.dormant) {
                std::weak_ptr<DeskCore> weak = self.weakCore();
                std::string label = std::string("unlock (") + name + ")";
                self.loop().after(2, [weak, label] {
                    if (auto manager = weak.lock()) manager->observation->rearmObservers(label + " +2 s");
                });
                self.loop().after(10, [weak, label] {
                    if (auto manager = weak.lock()) manager->observation->rearmObservers(label + " +10 s");
                });
            }
            self.dormancy->exitDormancy(name);
        });
    // 12. A tween came to rest.
    wm.animator->onSettled = [weak](WindowID id) {
        if (auto self = weak.lock()) self->settled(id);
    };
}

namespace {

// An application's observer with its notifications registered, and the errors on the way. Any
// thread: each registration is a message to the application and waits for its answer.
struct AppRegistration {
    AXObserverRef observer;
    // Counts by error code. A failed creation gives a single entry of 1; otherwise the four
    // application notifications can add up to at most 4.
    std::map<AXError, int> errors;
};

// Touches no state of the desk, which is what lets it run on an actor's thread: the refcon comes
// in as a plain value and the errors go back in the result. One refused notification does not stop
// the rest, and the observer is kept with those that succeeded.
AppRegistration registerApplication(pid_t pid, const AXUIElementRef& app, void* refcon) {
    AppRegistration out;
    AXError created = AXObserverCreate(pid, callback, &out.observer);
    if (created != kAXErrorSuccess || !out.observer) {
        // Cleared so that adoptObserver() sees there is nothing to install and merely books the
        // error.
        out.observer = nullptr;
        ++out.errors[created];
        return out;
    }
    for (const char* name : kAppNotifications)
        if (AXError result = AXObserverAddNotification(out.observer, app, name, refcon); result != kAXErrorSuccess)
            ++out.errors[result];
    return out;
}

// Tries all three names even after a failure: a window that refuses one notification can still
// report the others. Like registerApplication(), it returns its errors instead of writing to the
// desk.
std::map<AXError, int> registerWindow(const AXObserverRef& observer, const AXUIElementRef& element, void* refcon) {
    std::map<AXError, int> errors;
    for (const char* name : kWindowNotifications)
        if (AXError result = AXObserverAddNotification(observer, element, name, refcon); result != kAXErrorSuccess)
            ++errors[result];
    return errors;
}

}  // namespace

// The main-thread end of a registration: it books the errors, installs the observer and then
// registers the windows that were taken while the observer was still being made.
void DeskObservation::adoptObserver(pid_t pid, const AXObserverRef& observer, const std::map<AXError, int>& errors) {
    for (const auto& [code, count] : errors) axRegErrors[code] += count;
    // Taken out before the observer is tested, so a failed creation also empties the queue instead
    // of leaving its elements behind.
    auto waiting = waitingWindows_.extract(pid);
    if (!observer) return;
    // The observer's notifications reach the callback through this run loop source; until it is
    // added, none are delivered.
    CFRunLoopAddSource(wm.loop(), AXObserverGetRunLoopSource(observer));
    // Must come before the loop below: observeWindow() looks the observer up in this map and does
    // nothing without it. The loop also passes over elements whose window is no longer managed.
    observers[pid] = observer;
    if (!waiting.empty())
        for (const auto& element : waiting.mapped())
            if (auto id = managedID(element); id && wm.windows.count(*id)) observeWindow(element, pid);
}

// Covers the gap between taking a window and the answer to observeOnActor(): observeWindow() would
// find no observer then and register nothing. adoptObserver() empties this queue.
void DeskObservation::observeWindowWhenReady(const AXUIElementRef& element, pid_t pid) {
    if (observers.count(pid)) return;  // taken with its observer there: registered already
    waitingWindows_[pid].push_back(element);
}

// Registers on the calling thread and returns with the observer in place, so the caller can
// register windows on it straight away, as rearmObservers() does. It waits for the application to
// answer; observeOnActor() is the form that does not hold up the main thread.
void DeskObservation::observe(pid_t pid, const AXUIElementRef& app) {
    AppRegistration registered = registerApplication(pid, app, observerRefcon());
    adoptObserver(pid, registered.observer, registered.errors);
}

void DeskObservation::observeOnActor(pid_t pid, const AXUIElementRef& app, const std::shared_ptr<AXActor>& actorRef) {
    // Fetched here on the main thread, as it may write the shared key map; the actor's job gets
    // just the value.
    void* refcon = observerRefcon();
    std::weak_ptr<DeskCore> weak = wm.weakCore();
    actorRef->read<AppRegistration>([pid, app, refcon] { return registerApplication(pid, app, refcon); },
                                    [weak, pid](AppRegistration registered) {
                                        auto self = weak.lock();
                                        // An application forgotten meanwhile keeps no observer.
                                        if (!self || !self->apps.count(pid)) return;
                                        self->observation->adoptObserver(pid, registered.observer, registered.errors);
                                    });
}

// Does nothing for an application without an observer; windows taken that early go through
// observeWindowWhenReady(). Errors are added later, when the actor has answered, so axRegErrors is
// not yet complete on return.
void DeskObservation::observeWindow(const AXUIElementRef& element, pid_t pid) {
    auto observer = observers.find(pid);
    if (observer == observers.end()) return;
    void* refcon = observerRefcon();
    // A copy for the job, which runs on the actor's thread and must not look into a map the main
    // thread changes.
    AXObserverRef registeredOn = observer->second;
    auto actorRef = wm.actors.find(pid);
    if (actorRef == wm.actors.end()) {
        // Without an actor there is no other thread to wait on, so the registration is made right
        // here.
        for (const auto& [code, count] : registerWindow(registeredOn, element, refcon)) axRegErrors[code] += count;
        return;
    }
    // Each registration waits for the application: its actor makes them, never the main thread.
    std::weak_ptr<DeskCore> weak = wm.weakCore();
    actorRef->second->read<std::map<AXError, int>>(
        [registeredOn, element, refcon] { return registerWindow(registeredOn, element, refcon); },
        [weak](std::map<AXError, int> errors) {
            if (auto self = weak.lock())
                for (const auto& [code, count] : errors) self->observation->axRegErrors[code] += count;
        });
}

// The waiting form of observeWindow(): its errors are counted on return, which rearmObservers()
// needs for its closing log line.
void DeskObservation::observeWindowNow(const AXUIElementRef& element, pid_t pid) {
    auto observer = observers.find(pid);
    if (observer == observers.end()) return;
    for (const auto& [code, count] : registerWindow(observer->second, element, observerRefcon())) axRegErrors[code] += count;
}

// Sorts a notification by name. Names that begin with AXExpose concern the Dock's mode and not a
// window, so they are taken first and their element is not looked at. A name without a branch
// falls through without effect.
void DeskObservation::handle(const std::string& name, const AXUIElementRef& element) {
    if (name.rfind("AXExpose", 0) == 0) {
        wm.dormancy->dockModeChanged(name);
        return;
    }
    if (name == "AXWindowDeminiaturized") {
        // Asks the element for its number directly, because managedID() finds managed windows
        // alone and this one lost its record when it was minimised.
        if (auto id = PrivateAX::windowNumber(element)) {
            wm.minimisedAt.erase(*id);
            recheckPlacement(*id, kDeminiaturisedRecheck);
        }
        windowAppeared(element);
    } else if (name == "AXWindowCreated") {
        windowAppeared(element);
    } else if (name == "AXUIElementDestroyed") {
        windowDestroyed(element);
    } else if (name == "AXWindowMiniaturized") {
        if (auto id = managedID(element)) {
            // Stamped before the removal, so whatever remove() sets off already finds the window
            // noted as minimised.
            noteMinimised(*id);
            wm.remove(*id);
        }
    } else if (name == "AXFocusedWindowChanged") {
        focusedWindowChanged(element);
    } else if (name == "AXWindowResized") {
        windowChangedFrame(element, "resized");
    } else if (name == "AXWindowMoved") {
        windowChangedFrame(element, "moved");
    }
}

// Reads the new window on its application's actor and hands the result to consider() on the main
// loop. A true result from consider() asks for another look. There is one at most: the result of
// the second call is not used, so a window still not shown then waits for another event to bring
// it in.
void DeskObservation::windowAppeared(const AXUIElementRef& element) {
    pid_t pid = 0;
    if (AXUIElementGetPid(element, &pid) != kAXErrorSuccess || pid <= 0) return;
    auto [name, bundle] = nameAndBundle(pid);
    auto actorRef = wm.actor(pid, name);
    std::weak_ptr<DeskCore> weak = wm.weakCore();
    // Completions wait in the actor's queue and timers in the loop: neither keeps the actor alive.
    std::weak_ptr<AXActor> weakActor = actorRef;
    actorRef->read<std::optional<WindowProbe>>(
        [element] { return probeWindow(element); },
        [weak, element, pid, name, bundle, weakActor](std::optional<WindowProbe> probed) {
            auto self = weak.lock();
            auto actorRef = weakActor.lock();
            if (!self || !actorRef || !probed) return;
            if (!self->consider(*probed, pid, name, bundle, actorRef)) return;
            // Not on screen yet: one more look once it had time to show.
            WindowID id = probed->id;
            self->loop().after(kRetryDelay, [weak, element, id, pid, name, bundle, weakActor] {
                auto manager = weak.lock();
                auto actorRef = weakActor.lock();
                if (!manager || !actorRef || manager->windows.count(id)) return;
                // Probed afresh, since the first probe describes the window before it was shown.
                // The check above drops the retry when another path, such as a discovery of the
                // application, has taken the window meanwhile.
                actorRef->read<std::optional<WindowProbe>>(
                    [element] { return probeWindow(element); },
                    [weak, pid, name, bundle, weakActor](std::optional<WindowProbe> again) {
                        auto manager = weak.lock();
                        auto actorRef = weakActor.lock();
                        if (manager && actorRef && again) manager->consider(*again, pid, name, bundle, actorRef);
                    });
            });
        });
}

// Decides between removing the record at once and giving a successor the chance to take its slot.
// A window without an element, a desk that is restoring and an application that no longer runs all
// lead to removal at once.
void DeskObservation::windowDestroyed(const AXUIElementRef& element) {
    auto id = managedID(element);
    if (!id) return;
    // Needs no test against end(): managedID() returns a number only when wm.windows holds it.
    auto it = wm.windows.find(*id);
    if (!it->second.element || wm.restoring) {
        wm.remove(*id);
        return;
    }
    auto app = NSRunningApplication::withProcessIdentifier(it->second.pid);
    if (!app) {
        wm.remove(*id);
        return;
    }
    // A successor (a torn-off tab, a re-created window) may take the slot before the old one goes.
    std::weak_ptr<DeskCore> weak = wm.weakCore();
    WindowID gone = *id;
    // The removal waits for the discovery to complete. If a new window took the slot through
    // handover(), the old record is already erased and the count below is 0, so the layout keeps
    // the slot; otherwise the window is removed as usual.
    wm.discover(*app, [weak, gone] {
        auto self = weak.lock();
        if (self && self->windows.count(gone)) self->remove(gone);
    });
}

// For a known application the focused window is read through its actor, and the desk's focus is
// updated when the answer arrives. An application without a record or an actor gets the plain
// update at once.
void DeskObservation::focusedWindowChanged(const AXUIElementRef& element) {
    pid_t pid = 0;
    if (AXUIElementGetPid(element, &pid) != kAXErrorSuccess) pid = 0;
    auto app = wm.apps.find(pid);
    auto actorRef = wm.actors.find(pid);
    if (app == wm.apps.end() || actorRef == wm.actors.end()) {
        wm.updateFocus();
        return;
    }
    std::weak_ptr<DeskCore> weak = wm.weakCore();
    wm.readFocusedWindow(pid, [weak, pid](std::optional<WindowID> id) {
        auto self = weak.lock();
        if (!self) return;
        if (id) {
            self->appFocused[pid] = *id;
            // Focus on a window the desk does not manage hints that its creation was missed, so
            // the application is searched again. While restoring, that search is left out.
            if (!self->windows.count(*id) && !self->restoring)
                if (auto running = NSRunningApplication::withProcessIdentifier(pid)) self->discover(*running);
        }
        self->updateFocus();
    });
}

// Finds out who changed a tile's frame, ruling out one cause after another; the order of the tests
// carries the meaning. A drag in progress comes first, then the desk's own writes and tweens, then
// the user's hand, and what remains is the application itself. Floats and tiles of a workspace not
// on view are left alone.
void DeskObservation::windowChangedFrame(const AXUIElementRef& element, const std::string& verb) {
    auto id = managedID(element);
    if (!id) return;
    auto it = wm.windows.find(*id);
    if (it == wm.windows.end() || it->second.floating) return;
    auto display = wm.displays.find(it->second.display);
    if (display == wm.displays.end() || it->second.workspace != display->second->current) return;
    const double now = wm.loop().now();
    const bool moved = verb == "moved";
    // Every step of the user's drag reports: the drag is noted (our own last write or a tween
    // shortly before notwithstanding) and taken once, where it ends. A resize from the left or top
    // edge also moves the window, so a resize seen in the drag makes it a resize.
    if (wm.drags->handDragging && !wm.barTap->isDragging()) {
        // Once true, it stays true for this drag: the reports moved, resized, moved give false,
        // true, true, so the drag counts as a resize. operator[] starts a new entry at false.
        wm.drags->heldDrags[*id] = wm.drags->heldDrags[*id] || !moved;
        return;
    }
    // With a resize noted at 10.0 s, a move at 10.4 s is taken as part of it and dropped, while
    // one at 10.7 s is looked at in its own right.
    if (moved)
        if (auto resized = wm.userResizedAt.find(*id); resized != wm.userResizedAt.end() && now - resized->second < kEdgeResizeMove)
            return;
    // Our write at 10.0 s hides reports up to and including 11.0 s. This stands before the test
    // for the user's hand, so that an echo is not taken for a user's move while a button happens
    // to be down.
    if (auto written = wm.lastWrite.find(*id); written != wm.lastWrite.end() && now - written->second <= kEchoWindow) return;
    if (wm.barTap->isDragging()) return;
    // Asks about the animator as a whole, not this window: while it has a tween under way, the
    // report is dropped.
    if (wm.animator->inFlight()) return;
    if (wm.barTap->handOnWindow()) {
        if (moved) {
            userMoved(*id);
        } else {
            // Noted before the frame is read, so the move that a left or top edge resize also
            // reports is recognised above.
            wm.userResizedAt[*id] = now;
            userResized(*id);
        }
        return;
    }
    selfChanged(*id, it->second, verb);
}

// Tries the window number first and then compares elements one by one, because an element whose
// window is already destroyed may no longer give its number. Either way the result is a key of
// wm.windows, and callers rely on that.
std::optional<WindowID> DeskObservation::managedID(const AXUIElementRef& element) {
    if (auto number = PrivateAX::windowNumber(element); number && wm.windows.count(*number)) return *number;
    for (const auto& [id, record] : wm.windows)
        if (record.element && sameElement(record.element, element)) return id;
    return std::nullopt;
}

// Finds the managed window whose place a new window takes when the user switches tabs: each native
// tab is a window of its own, so the new one shows up with the old one's frame while the old one
// leaves the screen. Returns none when no window of the same process fits.
std::optional<WindowID> DeskObservation::tabSibling(const WindowProbe& probe, pid_t pid) {
    // Right after a Space change, windows of the other Space are off the screen as well and would
    // look like tabs that were switched away.
    if (wm.loop().now() - spaceChangedAt <= kTabSpaceQuiet) return std::nullopt;
    // The best-scoring reference frame of each window of the application; the window list, which is
    // costly to read, is read only when some window's frame matches at all.
    struct Match {
        WindowID id;
        double score;
    };
    std::vector<Match> matches;
    for (const auto& [id, record] : wm.windows) {
        if (record.pid != pid || !record.element) continue;
        std::vector<Rect> references;
        // Two frames can speak for a window, the last one known and the one its layout slot gives
        // it; the closer of the two counts, as the window may not have reached its slot.
        if (auto known = wm.knownFrames.find(id); known != wm.knownFrames.end()) references.push_back(known->second);
        if (auto display = wm.displays.find(record.display); display != wm.displays.end())
            if (auto effective = display->second->effectiveFrames.find(id); effective != display->second->effectiveFrames.end())
                references.push_back(effective->second);
        std::optional<double> best;
        for (const Rect& frame : references) {
            // Offsets of 3, 2 and 0 give a score of 5, and lower is better. The height is not
            // compared, so windows that differ in height alone still match.
            double dx = std::abs(frame.x - probe.frame.x), dy = std::abs(frame.y - probe.frame.y),
                   dw = std::abs(frame.w - probe.frame.w);
            if (dx > kTabTolerance || dy > kTabTolerance || dw > kTabTolerance) continue;
            if (!best || dx + dy + dw < *best) best = dx + dy + dw;
        }
        if (best) matches.push_back({id, *best});
    }
    if (matches.empty()) return std::nullopt;
    // Only windows the window server no longer shows are candidates; an unreadable list counts as empty.
    auto live = liveWindows().value_or(std::map<WindowID, LiveWindow>{});
    std::optional<Match> winner;
    for (const Match& match : matches) {
        auto entry = live.find(match.id);
        // A match that the list does not contain at all counts as gone, just like one that is
        // listed off screen. With an empty list nothing is ruled out and the score alone decides.
        if (!live.empty() && entry != live.end() && entry->second.onScreen) continue;
        // The strict comparison lets the earlier match win a tie.
        if (!winner || match.score < winner->score) winner = match;
    }
    if (!winner) return std::nullopt;
    return winner->id;
}

// Puts a new window into the slot of an old one without a layout change: the record, the layouts,
// the frames and the focus all pass from one number to the other. Leaving one of these tables out
// would leave the old number behind in it.
void DeskObservation::handover(WindowID old, const WindowProbe& probe, pid_t pid, const std::shared_ptr<AXActor>& actorRef) {
    // Taken out first and kept, as the new record is filled from it. When the old window is no
    // longer managed, nothing is changed at all.
    auto previous = wm.eraseWindow(old);
    if (!previous) return;
    WindowID id = probe.id;
    // What belongs to the slot or the application is carried over; the element and actor are the
    // new window's. shortReads, shortSize and placeAtOnce stay at their defaults, so size checks
    // count from zero for the new window.
    Managed record;
    record.id = id;
    record.element = probe.element;
    record.actor = actorRef;
    record.pid = pid;
    record.appName = previous->appName;
    record.bundleID = previous->bundleID;
    record.display = previous->display;
    record.workspace = previous->workspace;
    record.floating = previous->floating;
    record.exempt = previous->exempt;
    record.away = previous->away;
    record.sizeChecked = previous->sizeChecked;
    record.hint = previous->hint;
    record.fixedSize = previous->fixedSize;
    record.cornerRadius = previous->cornerRadius;
    wm.storeWindow(record);
    auto display = wm.displays.find(record.display);
    if (display != wm.displays.end()) {
        // Replaced in both layouts of each workspace, not just the one in use, so the old number
        // does not turn up again after a change of layout or workspace.
        for (auto& space : display->second->spaces) {
            space->tree.replace(old, id);
            space->master.replace(old, id);
        }
        auto& effective = display->second->effectiveFrames;
        if (auto frame = effective.find(old); frame != effective.end()) {
            // Copied before the erase, which invalidates the iterator.
            Rect moved = frame->second;
            effective.erase(frame);
            effective[id] = moved;
        }
    }
    wm.knownFrames[id] = probe.frame;
    wm.knownFrames.erase(old);
    wm.lastTarget.erase(old);
    wm.dropWindowState(old);
    wm.health->leafClaimed(id);
    if (wm.focused == old) wm.setFocused(id);
    if (auto appFocus = wm.appFocused.find(pid); appFocus != wm.appFocused.end() && appFocus->second == old) appFocus->second = id;
    observeWindow(probe.element, pid);
    Log::info(fmt::format("⇄ {} tab #{} → #{} — same slot, {}×{}", record.appName, old, id, int64_t(probe.frame.w),
                          int64_t(probe.frame.h)));
    if (display != wm.displays.end()) {
        // The new window may sit up to 8 points off the old frame, or differ in height, so a tile
        // on view is put back exactly into its slot. A float or a full-screen window has no slot
        // to be held to now.
        if (!record.floating && !record.away && record.workspace == display->second->current) wm.health->snapBack({id});
        wm.consoleWindows->refreshList(*display->second);
    }
}

// Answers an application that moves its own window by scheduling a snap-back, with two separate
// limits so that a window that keeps moving can flood neither the desk nor the log. Changes at 10,
// 11 and 12.5 s give a snap-back at 10 and 12.5 s, and a log line at 10 s alone.
void DeskObservation::selfChanged(WindowID id, const Managed& record, const std::string& verb) {
    const double now = wm.loop().now();
    // Returns without a new stamp: the interval runs from the last change acted on, so a steady
    // stream of reports cannot put the next snap-back off for good.
    if (auto last = wm.selfMoveAt.find(id); last != wm.selfMoveAt.end() && now - last->second <= kSelfMoveThrottle) return;
    wm.selfMoveAt[id] = now;
    auto logged = wm.selfMoveLoggedAt.find(id);
    if (logged == wm.selfMoveLoggedAt.end() || now - logged->second > kSelfMoveLogThrottle) {
        wm.selfMoveLoggedAt[id] = now;
        Log::info(fmt::format("↩ {} #{} {} itself — no hand on it; holding its slot", record.appName, id, verb));
    }
    wm.health->scheduleSnapBack(id);
}

void DeskObservation::userResized(WindowID id) {
    auto it = wm.windows.find(id);
    if (it == wm.windows.end() || !it->second.element || !it->second.actor || it->second.away) return;
    struct Read {
        std::optional<Rect> frame;
        bool fullScreen = false;
    };
    // A copy of the record as it is now, because by the time the actor answers the entry may have
    // changed or gone. The reader gets it along with the measured frame.
    Managed before = it->second;
    AXUIElementRef element = it->second.element;
    std::weak_ptr<DeskCore> weak = wm.weakCore();
    // Both values are read in one job, so no other work of the actor comes between them. A
    // full-screen state that cannot be read counts as false, while an unreadable frame is passed
    // on as absent.
    it->second.actor->read<Read>(
        [element] {
            Read read;
            read.frame = AX::frame(element);
            read.fullScreen = AX::boolean(element, "AXFullScreen").value_or(false);
            return read;
        },
        [weak, id, before](Read read) {
            if (auto self = weak.lock()) self->drags->userResizeRead(id, read.frame, read.fullScreen, before);
        });
}

// Measures where the user left the window and passes the result to the drag code. The read runs on
// the actor, so a slow application does not hold up the main loop, and the frame arrives empty
// when it cannot be read.
void DeskObservation::userMoved(WindowID id) {
    auto it = wm.windows.find(id);
    if (it == wm.windows.end() || !it->second.element || !it->second.actor) return;
    AXUIElementRef element = it->second.element;
    std::weak_ptr<DeskCore> weak = wm.weakCore();
    it->second.actor->read<std::optional<Rect>>(
        [element] { return AX::frame(element); },
        [weak, id](std::optional<Rect> frame) {
            if (auto self = weak.lock()) self->drags->userMoveRead(id, frame);
        });
}

// Carries the number over the delay and not the record, as the window may be closed or minimised
// again before the timer fires.
void DeskObservation::recheckPlacement(WindowID id, double after) {
    std::weak_ptr<DeskCore> weak = wm.weakCore();
    wm.loop().after(after, [weak, id] {
        if (auto self = weak.lock()) self->health->returnFromDock(id);
    });
}

void DeskObservation::noteMinimised(WindowID id) {
    const double now = wm.loop().now();
    // Old entries are swept here, when the next window is minimised, and not by a timer: an entry
    // from 100 s goes once another window is minimised at 110 s or later.
    std::erase_if(wm.minimisedAt, [now](const auto& entry) { return now - entry.second >= kMinimisedPrune; });
    wm.minimisedAt[id] = now;
}

// Adds or replaces a record. Replacing one raises no windowsChanged(), since the set of windows
// stays the same.
void WindowManager::storeWindow(Managed record) {
    WindowID id = record.id;
    // Has to be read before the assignment below, because operator[] would create the entry and
    // make each window look known.
    bool added = !windows.count(id);
    if (added && restoring) persistence->takenWhileRestoring.push_back(id);
    windows[id] = std::move(record);
    if (added) windowsChanged({id}, {});
}

// Removes just the record and returns it, so that the caller can still clean up by its display and
// workspace. Layouts, frames and the other tables are left to remove() and handover().
// windowsChanged() is called after the erase and so sees the map without the window.
std::optional<Managed> WindowManager::eraseWindow(WindowID id) {
    auto it = windows.find(id);
    if (it == windows.end()) return std::nullopt;
    Managed record = std::move(it->second);
    windows.erase(it);
    windowsChanged({}, {id});
    return record;
}

// Clears the tables keyed by window number, for remove() and handover() alike. A new table of this
// kind needs its line here, or a stale entry would be applied to a window that later gets the same
// number. knownFrames and lastTarget are not included: both callers erase those themselves.
void WindowManager::dropWindowState(WindowID id) {
    lastWrite.erase(id);
    userResizedAt.erase(id);
    selfMoveAt.erase(id);
    selfMoveLoggedAt.erase(id);
    sizes->sizeEpoch.erase(id);
    health->forget(id);
    drags->heldDrags.erase(id);
    workspaces->floats.homes.erase(id);
    std::erase(mru, id);
    animator->drop(id);
}

// Takes a window out of the desk completely: the record first, then its places in the layouts,
// then its other state and the focus, and a new layout at the end. A number that is not managed
// ends after the quiet time is set, so calling it twice does no harm.
void WindowManager::remove(WindowID id) {
    const double now = loop_.now();
    // When a window closes, the system gives focus to another one, perhaps on a hidden workspace.
    // That is not the user's choice, so the view must not follow it for this long.
    workspaces->follow.quietTill(now + kFollowQuiet);
    auto record = eraseWindow(id);
    if (!record) return;
    knownFrames.erase(id);
    lastTarget.erase(id);
    auto display = displays.find(record->display);
    if (display != displays.end()) {
        // Goes through all workspaces of the display and both layouts of each, as the window can
        // be listed in a layout that is not in use.
        for (auto& space : display->second->spaces) {
            space->tree.remove(id);
            MasterCenterLayout& master = space->master;
            if (master.centre.erase(id)) {
                placement->leftCentre[id] = now;
                // The centre's stacking ends with the window that caused it, or when no cause is
                // recorded. If window 12 stacked the centre and window 7 leaves, it stays stacked.
                if (!master.centreStackedBy || *master.centreStackedBy == id) {
                    master.centreStacked = false;
                    master.centreStackedBy.reset();
                }
            }
        }
        display->second->effectiveFrames.erase(id);
    }
    dropWindowState(id);
    if (focused == id) setFocused(std::nullopt);
    Log::info(fmt::format("- {} #{}", record->appName, id));
    scheduleLayout();
    // Only a tile leaving workspace 1 can empty it; a float or an exempt window never held a slot.
    if (!restoring && record->workspace == 0 && !record->floating && display != displays.end())
        collapseToHome(*this, *display->second, "close emptied workspace 1");
}

void DeskObservation::removeWindows(pid_t pid) {
    std::vector<WindowID> ids;
    // The numbers are collected first, because remove() erases from the map this loop walks
    // through.
    for (const auto& [id, record] : wm.windows)
        if (record.pid == pid) ids.push_back(id);
    for (WindowID id : ids) wm.remove(id);
}

// Forgets a terminated application. Its windows go first, while its entries are still there, then
// the observer, and the application's own records last.
void DeskObservation::removeApp(pid_t pid) {
    // Set here as well as in remove(), so it also holds for an application that had no managed
    // window.
    wm.workspaces->follow.quietTill(wm.loop().now() + kFollowQuiet);
    removeWindows(pid);
    if (auto observer = observers.find(pid); observer != observers.end()) {
        // The source leaves the run loop before the observer is dropped, so that no notification
        // is delivered for it any more.
        CFRunLoopRemoveSource(wm.loop(), AXObserverGetRunLoopSource(observer->second));
        observers.erase(observer);
    }
    // This also turns away a registration still under way: observeOnActor() looks for the
    // application here when the answer comes and discards the observer.
    wm.apps.erase(pid);
    wm.actors.erase(pid);
    wm.appFocused.erase(pid);
}

// Replaces each observer by a new one and registers the managed windows again, waiting for each
// answer on this thread. The counts are cleared first so that the log line at the end speaks of
// this run alone.
void DeskObservation::rearmObservers(const std::string& reason) {
    axRegErrors.clear();
    std::vector<pid_t> pids;
    for (const auto& [pid, observer] : observers) {
        // The process numbers are kept aside because the map is emptied below and filled again by
        // observe().
        pids.push_back(pid);
        CFRunLoopRemoveSource(wm.loop(), AXObserverGetRunLoopSource(observer));
    }
    observers.clear();
    auto freshObserver = [this](pid_t pid) {
        AXUIElementRef app = AXUIElementCreateApplication(pid);
        // These registrations hold up the calling thread, so the timeout limits how long an
        // application that does not answer can block it.
        AXUIElementSetMessagingTimeout(app, AX::kMessagingTimeout);
        observe(pid, app);
    };
    for (pid_t pid : pids) freshObserver(pid);
    int counted = 0;
    for (const auto& [id, record] : wm.windows) {
        if (record.native || !record.element) continue;
        // Gives an application whose observer could not be made, or that had none before, another
        // try for each of its windows.
        if (!observers.count(record.pid)) freshObserver(record.pid);
        observeWindowNow(record.element, record.pid);
        // Counts the windows gone through, not the successes; refused registrations show up among
        // the errors instead.
        ++counted;
    }
    std::string errors = "no AX errors";
    if (!axRegErrors.empty()) {
        std::vector<std::string> entries;
        // Each entry is a code with its count, so a code -25204 met three times reads -25204×3.
        for (const auto& [code, count] : axRegErrors) entries.push_back(fmt::format("{}×{}", code, count));
        std::sort(entries.begin(), entries.end());
        errors = "AX errors " + fmt::format("{}", fmt::join(entries, " "));
    }
    Log::info(fmt::format("ax: observers re-armed after {} — {} apps, {} windows, {}", reason, observers.size(), counted,
                          errors));
}

}  // namespace vorn
