/*
 * Holds the simulated desk's displays, applications and windows, and tells observers what changed.
 * Changes to applications and windows run under the Internals mutex, in helpers ending in Locked
 * that expect it to be held and collect notices and timers in an Outbox. send delivers the Outbox
 * once the mutex is released, so a receiver can call back into the desk. The order list runs front
 * to back, and each number in it must be a key of windows, because helpers look it up with at().
 * Display and screen lock setters post straight to a notification centre, also after unlocking.
 */
#include "Platform/desk/Desk.h"

#include <unistd.h>

#include <algorithm>

#include "Platform/desk/AXObserver.h"
#include "Platform/desk/DeskInternals.h"
#include "Platform/desk/Workspace.h"

namespace vorn {

namespace {
// Guards gCurrent, so two threads asking for the desk at once cannot each create one.
std::mutex gCurrentMutex;
std::shared_ptr<Desk> gCurrent;
}  // namespace

int CGWindowLevelForKey(CGWindowLevelKey key) {
    switch (key) {
        case CGWindowLevelKey::Desktop: return -2147483623;
        case CGWindowLevelKey::DesktopIcon: return -2147483603;
        case CGWindowLevelKey::Normal: return 0;
        case CGWindowLevelKey::Floating: return 3;
        case CGWindowLevelKey::ModalPanel: return 8;
        case CGWindowLevelKey::Dock: return 20;
        case CGWindowLevelKey::MainMenu: return 24;
        case CGWindowLevelKey::Status: return 25;
        case CGWindowLevelKey::PopUpMenu: return 101;
        case CGWindowLevelKey::ScreenSaver: return 1000;
    }
    // Reached only by a value outside the enum, which then counts as a normal window's level.
    return 0;
}

const char* activationPolicyName(ActivationPolicy policy) {
    switch (policy) {
        case ActivationPolicy::Regular: return "regular";
        case ActivationPolicy::Accessory: return "accessory";
        case ActivationPolicy::Prohibited: return "prohibited";
    }
    return "regular";
}

// Matches exactly, including case. An unknown name gives nullopt, unlike activationPolicyName,
// which falls back to "regular".
std::optional<ActivationPolicy> activationPolicyFromName(const std::string& name) {
    if (name == "regular") return ActivationPolicy::Regular;
    if (name == "accessory") return ActivationPolicy::Accessory;
    if (name == "prohibited") return ActivationPolicy::Prohibited;
    return std::nullopt;
}

Desk::Desk(RunLoop& main)
    : main_(main),
      selfPid_(::getpid()),
      workspaceCenter_(&main, NotificationCenter::Delivery::queued),
      defaultCenter_(&main, NotificationCenter::Delivery::queued),
      distributedCenter_(&main, NotificationCenter::Delivery::queued),
      in_(std::make_unique<Internals>(*this)) {
    // This process is an application on its own desk from the start, under its real pid. It is
    // entered directly, without a launch notice, and terminate refuses to remove it.
    DeskApplication self;
    self.pid = selfPid_;
    self.bundle = "com.telvane.vorn";
    self.name = "Vorn";
    self.policy = ActivationPolicy::Accessory;
    in_->apps[selfPid_] = self;
    in_->launchOrder.push_back(selfPid_);
}

Desk::~Desk() {
    // The queue is moved out under its mutex but destroyed after the mutex is released. Destroying
    // it waits for routing to finish, and a job that needed the same mutex would otherwise block
    // for ever.
    std::unique_ptr<SerialQueue> queue;
    {
        std::lock_guard lock(in_->eventQueueMutex);
        queue = std::move(in_->eventQueue);
    }
    queue.reset();  // finishes routing before the state goes
}

// Creates a default desk on first use. The caller gets shared ownership, so a desk replaced
// through install stays alive until its last user lets go.
std::shared_ptr<Desk> Desk::current() {
    std::lock_guard lock(gCurrentMutex);
    if (!gCurrent) gCurrent = std::make_shared<Desk>();
    return gCurrent;
}

// Installing null makes the next call of current create a fresh desk.
void Desk::install(std::shared_ptr<Desk> desk) {
    std::lock_guard lock(gCurrentMutex);
    gCurrent = std::move(desk);
}

int Desk::waitingMessages() const { return in_->waitingMessages.load(); }

void Desk::setTrusted(bool trusted) { trusted_ = trusted; }

// Without a prompt this only reports the state. A prompt on an untrusted desk is counted and
// returns false even when grantOnPrompt_ grants trust at once, so the caller has to check again to
// see it.
bool Desk::checkTrust(bool prompt) {
    if (prompt && !trusted_) {
        ++promptCount_;
        if (grantOnPrompt_) trusted_ = true;
        return false;  // the grant is seen on a later check, as after the user answered the prompt
    }
    return trusted_;
}

// ---- Helpers.

DeskWindow* Desk::Internals::windowLocked(uint32_t number) {
    auto it = windows.find(number);
    return it == windows.end() ? nullptr : &it->second;
}

// Terminated applications stay in apps but count as absent here, so callers of this lookup cannot
// change or activate them. runningLocked searches apps directly because it must still describe
// them.
DeskApplication* Desk::Internals::appLocked(pid_t pid) {
    auto it = apps.find(pid);
    return it == apps.end() || it->second.terminated ? nullptr : &it->second;
}

bool Desk::Internals::appHiddenLocked(pid_t pid) const {
    auto it = apps.find(pid);
    return it != apps.end() && it->second.hidden;
}

bool Desk::Internals::onScreenLocked(const DeskWindow& window) const { return window.onScreen(appHiddenLocked(window.pid)); }

// Lists the application's windows front to back, without the desk's own windows, desktop windows
// and hidden tabs. Minimized ones are included, so callers choosing a new focus must skip them.
// The result is a copy and stays valid if order changes.
std::vector<uint32_t> Desk::Internals::appWindowsLocked(pid_t pid) const {
    std::vector<uint32_t> out;
    for (uint32_t n : order) {
        auto& w = windows.at(n);
        if (w.pid == pid && !w.own && !w.desktop && !w.tabHidden) out.push_back(n);
    }
    return out;
}

// Does nothing for a number that is not in order, so it cannot bring a window into the list.
void Desk::Internals::toFrontLocked(uint32_t number) {
    auto it = std::find(order.begin(), order.end(), number);
    if (it == order.end()) return;
    order.erase(it);
    order.insert(order.begin(), number);
}

// An explicit visible frame wins. Otherwise the menu bar is cut from the top of each display and
// the Dock from one edge of the first one only. With a 24-point menu bar, tilesize 48 and a Dock
// at the bottom, a 1440 x 900 first display at the origin gives y 24 and height 900 - 24 - 64 =
// 812.
CGRect Desk::Internals::visibleLocked(const DeskDisplay& display) const {
    if (display.visible) return *display.visible;
    CGRect r = display.frame;
    r.origin.y += menuBar;
    r.size.height -= menuBar;
    if (!displays.empty() && displays.front().id == display.id && dock.orientation != "none") {
        // A hidden Dock still keeps a strip of 4 points; a shown one takes its tile size plus 16.
        double t = dock.autohide ? 4 : dock.tilesize + 16;
        if (dock.orientation == "left") {
            r.origin.x += t;
            r.size.width -= t;
        } else if (dock.orientation == "right") {
            r.size.width -= t;
        } else {
            // Any orientation other than "left", "right" and "none" is treated as the bottom edge.
            r.size.height -= t;
        }
    }
    return r;
}

// Returns the frame the window would really get for a requested one, without applying it. A
// fixed-size window keeps its present size and takes only the new origin.
CGRect Desk::Internals::clampFrameLocked(const DeskWindow& window, CGRect frame) const {
    if (window.fixedSize) {
        frame.size = window.bounds.size;
    } else {
        if (window.minSize) {
            frame.size.width = std::max(frame.size.width, window.minSize->width);
            frame.size.height = std::max(frame.size.height, window.minSize->height);
        }
        // Applied after the minimum, so the maximum wins if the two conflict.
        if (window.maxSize) {
            frame.size.width = std::min(frame.size.width, window.maxSize->width);
            frame.size.height = std::min(frame.size.height, window.maxSize->height);
        }
    }
    // The window server keeps a title bar below the menu bar of the display it lands on.
    for (auto& d : displays) {
        // Only the display holding the frame's top-left corner counts. With a visible area
        // starting at y 24, a requested y of 10 becomes 24, while an origin outside all displays
        // is left as it is.
        if (d.frame.contains(frame.origin)) {
            frame.origin.y = std::max(frame.origin.y, visibleLocked(d).minY());
            break;
        }
    }
    return frame;
}

// Applies the frame as given, so a caller wanting the limits must run clampFrameLocked first. A
// notice is queued only for what differs, resize before move, and the desk's own windows change
// silently.
void Desk::Internals::setFrameLocked(DeskWindow& window, CGRect frame, Outbox& out) {
    bool moved = frame.origin != window.bounds.origin;
    bool resized = frame.size != window.bounds.size;
    window.bounds = frame;
    if (window.own) return;
    if (resized) out.ax.push_back({window.pid, window.number, "AXWindowResized"});
    if (moved) out.ax.push_back({window.pid, window.number, "AXWindowMoved"});
}

void Desk::Internals::focusLocked(pid_t pid, uint32_t number, Outbox& out) {
    auto app = appLocked(pid);
    if (!app) return;
    // The main window is set even when the focus already matches; only a real change of focus is
    // announced.
    app->mainWindow = number;
    if (app->focusedWindow == number) return;
    app->focusedWindow = number;
    out.ax.push_back({pid, number, "AXFocusedWindowChanged"});
}

void Desk::Internals::activateLocked(pid_t pid, Outbox& out) {
    auto app = appLocked(pid);
    if (!app) return;
    // Done before the frontmost test, so activating a hidden application always shows it again,
    // and the unhide notice comes ahead of the activation notice.
    if (app->hidden) {
        app->hidden = false;
        workspaceNoteLocked(NSWorkspaceDidUnhideApplicationNotification, pid, out);
    }
    if (frontmost == pid) return;
    frontmost = pid;
    // An activated application's windows come forward together, keeping their own order.
    std::vector<uint32_t> mine, rest;
    // Splits the order in two and keeps the sequence within each part. With A1, B1, A2 from front
    // to back, activating A gives A1, A2, B1. Desktop windows stay with the rest, so they are not
    // pulled forward.
    for (uint32_t n : order) (windows.at(n).pid == pid && !windows.at(n).desktop ? mine : rest).push_back(n);
    order = mine;
    order.insert(order.end(), rest.begin(), rest.end());
    workspaceNoteLocked(NSWorkspaceDidActivateApplicationNotification, pid, out);
}

void Desk::Internals::destroyLocked(uint32_t number, Outbox& out) {
    auto it = windows.find(number);
    if (it == windows.end()) return;
    // Copied because the erase below ends the life of the map entry, and its pid, tab group and
    // bounds are still needed.
    DeskWindow gone = it->second;
    windows.erase(it);
    order.erase(std::remove(order.begin(), order.end(), number), order.end());
    if (gone.own) return;
    out.ax.push_back({gone.pid, number, "AXUIElementDestroyed"});
    // The next tab of its group shows in its place.
    if (gone.tabGroup && !gone.tabHidden) {
        for (auto& [n, w] : windows) {
            if (w.tabGroup == gone.tabGroup && w.tabHidden) {
                w.tabHidden = false;
                w.bounds = gone.bounds;
                order.insert(order.begin(), n);
                break;
            }
        }
    }
    if (auto app = appLocked(gone.pid)) {
        if (app->mainWindow == number) app->mainWindow.reset();
        // Focus passes to the frontmost remaining window that is not minimized. Resetting it first
        // means focusLocked sees a change and queues its notice; if no window qualifies, the
        // application is left without a focused one.
        if (app->focusedWindow == number) {
            app->focusedWindow.reset();
            for (uint32_t n : appWindowsLocked(gone.pid)) {
                if (!windows.at(n).minimized) {
                    focusLocked(gone.pid, n, out);
                    break;
                }
            }
        }
    }
}

// Minimizing the focused window hands focus to the next one that is not minimized. Restoring
// raises the window and focuses it within its application, but does not make that application
// frontmost. Repeating the current state queues nothing.
void Desk::Internals::minimizeLocked(DeskWindow& window, bool minimized, Outbox& out) {
    if (window.minimized == minimized) return;
    window.minimized = minimized;
    out.ax.push_back({window.pid, window.number, minimized ? "AXWindowMiniaturized" : "AXWindowDeminiaturized"});
    auto app = appLocked(window.pid);
    if (!app) return;
    if (minimized) {
        if (app->focusedWindow == window.number) {
            app->focusedWindow.reset();
            for (uint32_t n : appWindowsLocked(window.pid))
                if (!windows.at(n).minimized) {
                    focusLocked(window.pid, n, out);
                    break;
                }
        }
    } else {
        toFrontLocked(window.number);
        focusLocked(window.pid, window.number, out);
    }
}

void Desk::Internals::fullScreenLocked(DeskWindow& window, bool fullScreen, Outbox& out) {
    if (window.fullScreen == fullScreen) return;
    window.fullScreen = fullScreen;
    if (fullScreen) {
        // Saved before setFrameLocked overwrites the bounds, since leaving full screen restores
        // exactly this frame.
        window.frameBeforeFullScreen = window.bounds;
        CGPoint centre{window.bounds.midX(), window.bounds.midY()};
        // The display containing the window's centre is filled, menu bar area included. A centre
        // outside every display falls back to the first one, and a desk without displays keeps the
        // window's bounds.
        CGRect screen = displays.empty() ? window.bounds : displays.front().frame;
        for (auto& d : displays)
            if (d.frame.contains(centre)) screen = d.frame;
        setFrameLocked(window, screen, out);
    } else if (window.frameBeforeFullScreen) {
        setFrameLocked(window, *window.frameBeforeFullScreen, out);
        window.frameBeforeFullScreen.reset();
    }
}

// Makes a snapshot that later changes do not touch. Terminated applications are still described,
// which the termination notice relies on; an unknown pid gives null.
std::shared_ptr<const NSRunningApplication> Desk::Internals::runningLocked(pid_t pid) const {
    auto it = apps.find(pid);
    if (it == apps.end()) return nullptr;
    auto& a = it->second;
    auto r = std::make_shared<NSRunningApplication>();
    r->processIdentifier = a.pid;
    if (!a.bundle.empty()) r->bundleIdentifier = a.bundle;
    if (!a.name.empty()) r->localizedName = a.name;
    r->activationPolicy = a.policy;
    r->isHidden = a.hidden;
    r->isTerminated = a.terminated;
    r->isActive = frontmost == pid;
    return r;
}

void Desk::Internals::workspaceNoteLocked(const std::string& name, pid_t pid, Outbox& out) {
    // The snapshot is taken now, not at delivery, so a caller must update the application's state
    // before queuing the notice.
    out.notes.push_back({&desk.workspaceCenter_, Notification{name, nullptr, runningLocked(pid)}});
}

// Finds the window a click at the point would meet, skipping desktop, fully transparent,
// mouse-ignoring and off-screen windows. A given pid limits the search to that application.
std::optional<uint32_t> Desk::Internals::topWindowAtLocked(CGPoint point, std::optional<pid_t> pid) const {
    // Higher layers first, then the desk's order.
    std::optional<uint32_t> best;
    int bestLayer = 0;
    for (uint32_t n : order) {
        auto& w = windows.at(n);
        if (!onScreenLocked(w) || w.desktop || w.ignoresMouse || w.alpha <= 0 || !w.bounds.contains(point)) continue;
        if (pid && w.pid != *pid) continue;
        // The strict comparison keeps the first hit among equal layers, which is the frontmost.
        // Layers 0, 3, 3 in order therefore pick the second window.
        if (!best || w.layer > bestLayer) {
            best = n;
            bestLayer = w.layer;
        }
    }
    return best;
}

void Desk::Internals::scheduleBehavioursLocked(const DeskWindow& window, Outbox& out) {
    // The timers hold the desk weakly and the window by number, so one that fires after either has
    // gone does nothing to it. The weak reference works only if a shared_ptr owns the desk.
    std::weak_ptr<Desk> weak = desk.weak_from_this();
    uint32_t number = window.number;
    if (!window.shown) {
        out.timers.push_back({window.appearAfter, [weak, number] {
            auto d = weak.lock();
            if (!d) return;
            std::lock_guard lock(d->in_->mutex);
            if (auto win = d->in_->windowLocked(number)) win->shown = true;
        }});
    }
    if (window.movesItself) {
        CGRect to = *window.movesItself;
        // The move is timed from the window's appearance: appearing after 0.5 and moving after 1
        // gives 1.5. A negative appearAfter counts as zero here.
        out.timers.push_back({std::max(0.0, window.appearAfter) + window.movesAfter, [weak, number, to] {
            if (auto d = weak.lock()) d->setFrameByApplication(number, to);
        }});
    }
}

// Delivers accessibility notices first, then notification centre posts, then timers, and empties
// the Outbox. It must be called without the desk mutex, because it runs code that may come back
// for it.
void Desk::Internals::send(Outbox& out) {
    for (auto& note : out.ax) {
        std::vector<AXObserverRef> live;
        {
            std::lock_guard lock(observersMutex);
            // Observers are held weakly, so dead ones are dropped here. The live ones are copied
            // as strong references, which lets observersMutex go before each observer's own mutex
            // is taken.
            observers.erase(std::remove_if(observers.begin(), observers.end(), [](auto& w) { return w.expired(); }),
                            observers.end());
            for (auto& w : observers)
                if (auto o = w.lock(); o && o->pid == note.pid) live.push_back(o);
        }
        auto element = std::make_shared<AXUIElement>(
            note.window ? AXUIElement::Kind::Window : AXUIElement::Kind::Application, note.pid, note.window);
        bool destroyed = note.name == "AXUIElementDestroyed";
        for (auto& o : live) {
            std::vector<std::pair<AXObserverCallback, void*>> calls;
            {
                std::lock_guard lock(o->mutex);
                for (auto& r : o->registrations) {
                    if (r.name != note.name) continue;
                    // A registration on the application element hears the notices of all its
                    // windows, while one on a window hears only its own. A notice with window
                    // number 0 concerns the application itself and reaches application
                    // registrations only.
                    bool onApp = r.element->kind == AXUIElement::Kind::Application;
                    bool onWindow = r.element->kind == AXUIElement::Kind::Window && note.window &&
                                    r.element->window == note.window;
                    if (onApp || onWindow) calls.emplace_back(o->callback, r.refcon);
                }
                // The matching calls were collected above, so the destruction notice still goes
                // out before the window's registrations disappear.
                if (destroyed) {
                    auto& regs = o->registrations;
                    regs.erase(std::remove_if(regs.begin(), regs.end(),
                                              [&](auto& r) {
                                                  return r.element->kind != AXUIElement::Kind::Application &&
                                                         r.element->window == note.window;
                                              }),
                               regs.end());
                }
            }
            for (auto& call : calls) {
                // Copies, not structured bindings: not every compiler lets a lambda capture those.
                auto callback = call.first;
                auto refcon = call.second;
                std::string name = note.name;
                // Delivery goes through the observer's source after its mutex is released. The job
                // captures the observer strongly, keeping it alive until the callback has run.
                o->source->deliver([o, callback, element, name, refcon] {
                    if (callback) callback(o, element, name, refcon);
                });
            }
        }
    }
    for (auto& [center, note] : out.notes) center->post(std::move(note));
    for (auto& timer : out.timers) {
        auto delay = timer.first;
        auto job = timer.second;
        RunLoop* loop = &desk.main_;
        // The delay is started from a job on the main loop, so after is called there whichever
        // thread made the change.
        loop->post([loop, delay, job] { loop->after(delay, job); });
    }
    out = Outbox{};
}

// Runs the change under the mutex and sends what it queued after unlocking. The change must not
// call public Desk methods that lock, and its Outbox is sent even when it returns false.
bool Desk::Internals::mutate(const std::function<bool(Outbox&)>& change) {
    Outbox out;
    bool result;
    {
        std::lock_guard lock(mutex);
        result = change(out);
    }
    send(out);
    return result;
}

// Refuses unknown numbers and the desk's own windows with false, without calling the change.
bool Desk::Internals::mutateWindow(uint32_t number, const std::function<void(DeskWindow&, Outbox&)>& change) {
    return mutate([&](Outbox& out) {
        auto w = windowLocked(number);
        if (!w || w->own) return false;
        change(*w, out);
        return true;
    });
}

void Desk::Internals::screenParametersChanged() {
    desk.defaultCenter_.post(Notification{NSApplicationDidChangeScreenParametersNotification, nullptr});
}

// ---- Displays.

std::vector<DeskDisplay> Desk::displays() const {
    std::lock_guard lock(in_->mutex);
    return in_->displays;
}

void Desk::setDisplays(std::vector<DeskDisplay> displays) {
    {
        std::lock_guard lock(in_->mutex);
        in_->displays.clear();
        for (auto& d : displays) {
            // An id of 0 asks for a free one. nextDisplay only ever grows, so an id handed out
            // automatically is not given again after its display is removed; adding id 7 moves it
            // to at least 8.
            if (d.id == 0) d.id = in_->nextDisplay;
            in_->nextDisplay = std::max(in_->nextDisplay, d.id + 1);
            in_->displays.push_back(d);
        }
    }
    in_->screenParametersChanged();
}

uint32_t Desk::addDisplay(DeskDisplay display) {
    {
        std::lock_guard lock(in_->mutex);
        if (display.id == 0) display.id = in_->nextDisplay;
        // An id already in use is replaced, so callers must use the returned id, not the one they
        // passed.
        for (auto& d : in_->displays)
            if (d.id == display.id) display.id = in_->nextDisplay;
        in_->nextDisplay = std::max(in_->nextDisplay, display.id + 1);
        in_->displays.push_back(display);
    }
    in_->screenParametersChanged();
    return display.id;
}

bool Desk::removeDisplay(uint32_t id) {
    {
        std::lock_guard lock(in_->mutex);
        auto& ds = in_->displays;
        auto it = std::find_if(ds.begin(), ds.end(), [&](auto& d) { return d.id == id; });
        if (it == ds.end()) return false;
        ds.erase(it);
    }
    in_->screenParametersChanged();
    return true;
}

bool Desk::setDisplayFrame(uint32_t id, CGRect frame) {
    {
        std::lock_guard lock(in_->mutex);
        auto& ds = in_->displays;
        auto it = std::find_if(ds.begin(), ds.end(), [&](auto& d) { return d.id == id; });
        if (it == ds.end()) return false;
        if (it->visible) {
            // Keep the insets of an explicit visible frame.
            CGRect v = *it->visible;
            // Uses the old frame, so it must come before the assignment below. Frame 0, 0, 1000 x
            // 800 with visible 0, 25, 1000 x 700 moved to 1000, 0, 1200 x 900 gives visible 1000,
            // 25, 1200 x 800.
            it->visible = CGRect(frame.minX() + (v.minX() - it->frame.minX()), frame.minY() + (v.minY() - it->frame.minY()),
                                 frame.width() - (it->frame.width() - v.width()),
                                 frame.height() - (it->frame.height() - v.height()));
        }
        it->frame = frame;
    }
    in_->screenParametersChanged();
    return true;
}

bool Desk::moveDisplay(uint32_t id, size_t index) {
    {
        std::lock_guard lock(in_->mutex);
        auto& ds = in_->displays;
        auto it = std::find_if(ds.begin(), ds.end(), [&](auto& d) { return d.id == id; });
        if (it == ds.end()) return false;
        DeskDisplay d = *it;
        ds.erase(it);
        // The index counts positions after the removal: moving A to 1 in A, B, C gives B, A, C,
        // and a larger index than the list allows means last. Position 0 makes the display first,
        // the one that carries the Dock.
        ds.insert(ds.begin() + std::min(index, ds.size()), d);
    }
    in_->screenParametersChanged();
    return true;
}

CGRect Desk::visibleFrame(const DeskDisplay& display) const {
    std::lock_guard lock(in_->mutex);
    return in_->visibleLocked(display);
}

void Desk::setMenuBarHeight(double height) {
    {
        std::lock_guard lock(in_->mutex);
        in_->menuBar = height;
    }
    in_->screenParametersChanged();
}

double Desk::menuBarHeight() const {
    std::lock_guard lock(in_->mutex);
    return in_->menuBar;
}

void Desk::setDockPreferences(DockPreferences dock) {
    {
        std::lock_guard lock(in_->mutex);
        in_->dock = std::move(dock);
    }
    in_->screenParametersChanged();
}

DockPreferences Desk::dockPreferences() const {
    std::lock_guard lock(in_->mutex);
    return in_->dock;
}

void Desk::setDisplaysAsleep(bool asleep) {
    {
        std::lock_guard lock(in_->mutex);
        for (auto& d : in_->displays) d.asleep = asleep;
    }
    // Posted on every call, even if no display changed state, unlike setScreenLocked, which stays
    // silent on a repeat.
    workspaceCenter_.post(Notification{asleep ? NSWorkspaceScreensDidSleepNotification : NSWorkspaceScreensDidWakeNotification, nullptr});
}

void Desk::setScreenLocked(bool locked) {
    {
        std::lock_guard lock(in_->mutex);
        if (in_->locked == locked) return;
        in_->locked = locked;
    }
    distributedCenter_.post(Notification{locked ? kScreenIsLocked : kScreenIsUnlocked, nullptr});
}

bool Desk::screenLocked() const {
    std::lock_guard lock(in_->mutex);
    return in_->locked;
}

void Desk::setScreensaverRunning(bool running) {
    static const std::string engine = "com.apple.ScreenSaver.Engine";
    // The running state is whether the engine application is on the desk. pidForName, launch and
    // terminate each take the mutex themselves, so it must not be held here.
    auto existing = pidForName(engine);
    if (running == existing.has_value()) return;
    if (running) {
        DeskApplication saver;
        saver.bundle = engine;
        saver.name = "ScreenSaverEngine";
        saver.policy = ActivationPolicy::Accessory;
        launch(saver);
    } else {
        terminate(*existing);
    }
    distributedCenter_.post(Notification{running ? kScreensaverDidStart : kScreensaverDidStop, nullptr});
}

// ---- Applications.

pid_t Desk::launch(DeskApplication app) {
    Internals::Outbox out;
    pid_t pid;
    {
        std::lock_guard lock(in_->mutex);
        if (app.pid == 0) {
            while (in_->apps.count(in_->nextPid) || in_->nextPid == selfPid_) ++in_->nextPid;
            app.pid = in_->nextPid++;
        }
        pid = app.pid;
        // A pid that is already running keeps its record, and no launch is announced. A terminated
        // one gets past this and its old record is replaced.
        if (in_->appLocked(pid)) return pid;
        app.terminated = false;
        in_->apps[pid] = app;
        in_->launchOrder.erase(std::remove(in_->launchOrder.begin(), in_->launchOrder.end(), pid), in_->launchOrder.end());
        in_->launchOrder.push_back(pid);
        in_->workspaceNoteLocked(NSWorkspaceDidLaunchApplicationNotification, pid, out);
    }
    in_->send(out);
    return pid;
}

bool Desk::terminate(pid_t pid) {
    Internals::Outbox out;
    {
        std::lock_guard lock(in_->mutex);
        auto app = in_->appLocked(pid);
        if (!app || pid == selfPid_) return false;
        // Numbers are gathered first because destroyLocked erases from windows, which would break
        // a loop over the map.
        std::vector<uint32_t> mine;
        for (auto& [n, w] : in_->windows)
            if (w.pid == pid) mine.push_back(n);
        for (uint32_t n : mine) in_->destroyLocked(n, out);
        // Set after the windows are destroyed, since destroyLocked finds the application through
        // appLocked, and before the notice, so its snapshot reads as terminated.
        app->terminated = true;
        in_->launchOrder.erase(std::remove(in_->launchOrder.begin(), in_->launchOrder.end(), pid), in_->launchOrder.end());
        in_->workspaceNoteLocked(NSWorkspaceDidTerminateApplicationNotification, pid, out);
        if (in_->frontmost == pid) {
            in_->frontmost.reset();
            for (uint32_t n : in_->order) {
                auto& w = in_->windows.at(n);
                auto other = in_->appLocked(w.pid);
                // The successor is the owner of the frontmost visible window on layer 0 among
                // regular applications. If there is none, no application is in front.
                if (other && other->policy == ActivationPolicy::Regular && in_->onScreenLocked(w) && w.layer == 0) {
                    in_->activateLocked(w.pid, out);
                    // Leaving the loop here is required: activateLocked has just replaced the
                    // order being iterated.
                    break;
                }
            }
        }
    }
    in_->send(out);
    return true;
}

bool Desk::activate(pid_t pid) {
    return in_->mutate([&](Internals::Outbox& out) {
        if (!in_->appLocked(pid)) return false;
        in_->activateLocked(pid, out);
        return true;
    });
}

bool Desk::hide(pid_t pid) {
    return in_->mutate([&](Internals::Outbox& out) {
        auto app = in_->appLocked(pid);
        if (!app) return false;
        if (app->hidden) return true;
        app->hidden = true;
        in_->workspaceNoteLocked(NSWorkspaceDidHideApplicationNotification, pid, out);
        // No other application takes over; frontmost stays empty until something is activated.
        if (in_->frontmost == pid) in_->frontmost.reset();
        return true;
    });
}

bool Desk::unhide(pid_t pid) {
    return in_->mutate([&](Internals::Outbox& out) {
        auto app = in_->appLocked(pid);
        if (!app) return false;
        // Showing an application again neither activates it nor changes the window order. One that
        // is already visible gives true without a notice.
        if (app->hidden) {
            app->hidden = false;
            in_->workspaceNoteLocked(NSWorkspaceDidUnhideApplicationNotification, pid, out);
        }
        return true;
    });
}

std::optional<DeskApplication> Desk::application(pid_t pid) const {
    std::lock_guard lock(in_->mutex);
    auto app = in_->appLocked(pid);
    if (!app) return std::nullopt;
    return *app;
}

std::vector<DeskApplication> Desk::applications() const {
    std::lock_guard lock(in_->mutex);
    std::vector<DeskApplication> out;
    for (pid_t pid : in_->launchOrder)
        if (auto app = in_->appLocked(pid)) out.push_back(*app);
    return out;
}

std::optional<pid_t> Desk::frontmost() const {
    std::lock_guard lock(in_->mutex);
    return in_->frontmost;
}

bool Desk::setBehaviour(pid_t pid, double latency, bool hung) {
    std::lock_guard lock(in_->mutex);
    auto app = in_->appLocked(pid);
    if (!app) return false;
    app->latency = latency;
    app->hung = hung;
    return true;
}

bool Desk::notifyApplication(pid_t pid, const std::string& notification) {
    return in_->mutate([&](Internals::Outbox& out) {
        if (!in_->appLocked(pid)) return false;
        // Window number 0 marks a notice about the application itself.
        out.ax.push_back({pid, 0, notification});
        return true;
    });
}

void Desk::switchSpace() { workspaceCenter_.post(Notification{NSWorkspaceActiveSpaceDidChangeNotification, nullptr}); }

std::optional<pid_t> Desk::pidForName(const std::string& nameOrBundle) const {
    std::lock_guard lock(in_->mutex);
    // Searched in launch order, so the earliest launched match wins when several share a name.
    for (pid_t pid : in_->launchOrder) {
        auto app = in_->appLocked(pid);
        if (app && (app->name == nameOrBundle || app->bundle == nameOrBundle)) return pid;
    }
    return std::nullopt;
}

}  // namespace vorn
