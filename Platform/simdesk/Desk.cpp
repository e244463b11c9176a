#include "Platform/simdesk/Desk.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "Platform/desk/AXObserver.h"
#include "Platform/simdesk/DeskInternals.h"
#include "Platform/desk/NSWorkspace.h"

namespace vorn {

namespace {
std::mutex gCurrentMutex;
std::shared_ptr<Desk> gCurrent;
}  // namespace

Desk::Desk(RunLoop& main)
    : main_(main),
      selfPid_(::getpid()),
      workspaceCenter_(&main, NotificationCenter::Delivery::queued),
      distributedCenter_(&main, NotificationCenter::Delivery::queued),
      in_(std::make_unique<Internals>(*this)) {
    DeskApplication self;
    self.pid = selfPid_;
    self.bundle = "com.telvane.vorn";
    self.name = "Vorn";
    self.policy = ActivationPolicy::Accessory;
    in_->apps[selfPid_] = self;
    in_->launchOrder.push_back(selfPid_);
    // The window server owns windows (the menu bars) but is no application: it is in no launch list.
    while (in_->serverPid == selfPid_) ++in_->serverPid;
    DeskApplication server;
    server.pid = in_->serverPid;
    server.name = "Window Server";
    server.policy = ActivationPolicy::Prohibited;
    in_->apps[server.pid] = server;
}

Desk::~Desk() {
    std::unique_ptr<SerialQueue> queue;
    {
        std::lock_guard lock(in_->eventQueueMutex);
        queue = std::move(in_->eventQueue);
    }
    queue.reset();  // finishes routing before the state goes
}

std::shared_ptr<Desk> Desk::current() {
    std::lock_guard lock(gCurrentMutex);
    if (!gCurrent) gCurrent = std::make_shared<Desk>();
    return gCurrent;
}

void Desk::install(std::shared_ptr<Desk> desk) {
    {
        std::lock_guard lock(gCurrentMutex);
        gCurrent = desk;
    }
    WindowSystem::install(std::move(desk));
}

int Desk::waitingMessages() const { return in_->waitingMessages.load(); }

void Desk::setTrusted(bool trusted) { trusted_ = trusted; }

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

DeskApplication* Desk::Internals::appLocked(pid_t pid) {
    auto it = apps.find(pid);
    return it == apps.end() || it->second.terminated ? nullptr : &it->second;
}

bool Desk::Internals::appHiddenLocked(pid_t pid) const {
    auto it = apps.find(pid);
    return it != apps.end() && it->second.hidden;
}

bool Desk::Internals::onScreenLocked(const DeskWindow& window) const { return window.onScreen(appHiddenLocked(window.pid)); }

std::vector<uint32_t> Desk::Internals::appWindowsLocked(pid_t pid) const {
    std::vector<uint32_t> out;
    for (uint32_t n : order) {
        auto& w = windows.at(n);
        if (w.pid == pid && !w.own && !w.desktop && !w.chrome && !w.tabHidden) out.push_back(n);
    }
    return out;
}

void Desk::Internals::toFrontLocked(uint32_t number) {
    auto it = std::find(order.begin(), order.end(), number);
    if (it == order.end()) return;
    order.erase(it);
    order.insert(order.begin(), number);
}

CGRect Desk::Internals::visibleLocked(const DeskDisplay& display) const {
    if (display.visible) return *display.visible;
    CGRect r = display.frame;
    r.origin.y += menuBar;
    r.size.height -= menuBar;
    if (!displays.empty() && displays.front().id == display.id && dock.orientation != "none") {
        double t = dock.autohide ? 4 : dock.tilesize + 16;
        if (dock.orientation == "left") {
            r.origin.x += t;
            r.size.width -= t;
        } else if (dock.orientation == "right") {
            r.size.width -= t;
        } else {
            r.size.height -= t;
        }
    }
    return r;
}

CGRect Desk::Internals::clampFrameLocked(const DeskWindow& window, CGRect frame) const {
    if (window.fixedSize) {
        frame.size = window.bounds.size;
    } else {
        if (window.minSize) {
            frame.size.width = std::max(frame.size.width, window.minSize->width);
            frame.size.height = std::max(frame.size.height, window.minSize->height);
        }
        if (window.maxSize) {
            frame.size.width = std::min(frame.size.width, window.maxSize->width);
            frame.size.height = std::min(frame.size.height, window.maxSize->height);
        }
    }
    // The window server keeps a title bar below the menu bar of the display it lands on.
    for (auto& d : displays) {
        if (d.frame.contains(frame.origin)) {
            frame.origin.y = std::max(frame.origin.y, visibleLocked(d).minY());
            break;
        }
    }
    return frame;
}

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
    app->mainWindow = number;
    if (app->focusedWindow == number) return;
    app->focusedWindow = number;
    out.ax.push_back({pid, number, "AXFocusedWindowChanged"});
}

void Desk::Internals::activateLocked(pid_t pid, Outbox& out) {
    auto app = appLocked(pid);
    if (!app) return;
    if (app->hidden) {
        app->hidden = false;
        workspaceNoteLocked(NSWorkspaceDidUnhideApplicationNotification, pid, out);
    }
    if (frontmost == pid) return;
    frontmost = pid;
    // An activated application's windows come forward together, keeping their own order.
    std::vector<uint32_t> mine, rest;
    for (uint32_t n : order) (windows.at(n).pid == pid && !windows.at(n).desktop ? mine : rest).push_back(n);
    order = mine;
    order.insert(order.end(), rest.begin(), rest.end());
    workspaceNoteLocked(NSWorkspaceDidActivateApplicationNotification, pid, out);
}

void Desk::Internals::destroyLocked(uint32_t number, Outbox& out) {
    auto it = windows.find(number);
    if (it == windows.end()) return;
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
        window.frameBeforeFullScreen = window.bounds;
        CGPoint centre{window.bounds.midX(), window.bounds.midY()};
        CGRect screen = displays.empty() ? window.bounds : displays.front().frame;
        for (auto& d : displays)
            if (d.frame.contains(centre)) screen = d.frame;
        setFrameLocked(window, screen, out);
    } else if (window.frameBeforeFullScreen) {
        setFrameLocked(window, *window.frameBeforeFullScreen, out);
        window.frameBeforeFullScreen.reset();
    }
}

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
    out.notes.push_back({&desk.workspaceCenter_, Notification{name, nullptr, runningLocked(pid)}});
}

std::optional<uint32_t> Desk::Internals::topWindowAtLocked(CGPoint point, std::optional<pid_t> pid) const {
    // Higher layers first, then the desk's order.
    std::optional<uint32_t> best;
    int bestLayer = 0;
    for (uint32_t n : order) {
        auto& w = windows.at(n);
        if (!onScreenLocked(w) || w.desktop || w.chrome || w.ignoresMouse || w.alpha <= 0 || !w.bounds.contains(point)) continue;
        if (pid && w.pid != *pid) continue;
        if (!best || w.layer > bestLayer) {
            best = n;
            bestLayer = w.layer;
        }
    }
    return best;
}

void Desk::Internals::scheduleBehavioursLocked(const DeskWindow& window, Outbox& out) {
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
        out.timers.push_back({std::max(0.0, window.appearAfter) + window.movesAfter, [weak, number, to] {
            if (auto d = weak.lock()) d->setFrameByApplication(number, to);
        }});
    }
    scheduleDriftLocked(window, out);
}

void Desk::Internals::scheduleDriftLocked(const DeskWindow& w, Outbox& out) {
    std::weak_ptr<Desk> weak = desk.weak_from_this();
    uint32_t number = w.number;
    const WindowScript& script = scriptLocked(w);
    if (script.drift && script.driftEvery > 0) {
        // One step of drift per period, each rescheduling the next, until the window or the desk goes
        // or the script stops drifting.
        double every = script.driftEvery;
        auto step = std::make_shared<std::function<void()>>();
        std::weak_ptr<std::function<void()>> weakStep = step;
        *step = [weak, number, weakStep] {
            auto d = weak.lock();
            auto next = weakStep.lock();
            if (!d || !next) return;
            double period = 0;
            bool moved = d->in_->mutateWindow(number, [&](DeskWindow& win, Outbox& out) {
                const WindowScript& s = d->in_->scriptLocked(win);
                if (!s.drift || s.driftEvery <= 0) return;
                period = s.driftEvery;
                CGRect r = win.bounds;
                r.origin.x += s.drift->x;
                r.origin.y += s.drift->y;
                d->in_->setFrameLocked(win, r, out);
            });
            if (moved && period > 0) d->mainLoop().after(period, [next] { (*next)(); });
        };
        out.timers.push_back({std::max(0.0, w.appearAfter) + every, [step] { (*step)(); }});
    }
}

const WindowScript& Desk::Internals::scriptLocked(const DeskWindow& w) const {
    static const WindowScript none;
    if (w.script) return *w.script;
    auto app = apps.find(w.pid);
    return app == apps.end() ? none : app->second.script;
}

void Desk::Internals::writeFrameLocked(DeskWindow& w, CGRect frame, bool move, Outbox& out) {
    const WindowScript& script = scriptLocked(w);
    if (script.sizeIncrement && !w.fixedSize) {
        // Whole cells only, at least one: the size snaps down onto the grid.
        auto snap = [](double want, double base, double step) {
            if (step <= 0) return want;
            return base + std::max(1.0, std::floor((want - base) / step)) * step;
        };
        frame.size.width = snap(frame.width(), script.sizeBase.width, script.sizeIncrement->width);
        frame.size.height = snap(frame.height(), script.sizeBase.height, script.sizeIncrement->height);
    }
    frame = clampFrameLocked(w, frame);
    std::weak_ptr<Desk> weak = desk.weak_from_this();
    uint32_t number = w.number;
    if (move && script.refusesMoves && frame.origin != w.bounds.origin) {
        if (!w.snapHome) w.snapHome = w.bounds;
        out.timers.push_back({script.snapBackAfter, [weak, number] {
            auto d = weak.lock();
            if (!d) return;
            d->in_->mutateWindow(number, [&](DeskWindow& win, Outbox& o) {
                if (!win.snapHome) return;
                CGRect home(win.snapHome->origin, win.bounds.size);
                win.snapHome.reset();
                d->in_->setFrameLocked(win, home, o);
            });
        }});
    }
    if (script.writeDelay > 0) {
        // The application applies the write later; until then every read answers the old frame.
        out.timers.push_back({script.writeDelay, [weak, number, frame, move] {
            auto d = weak.lock();
            if (!d) return;
            d->in_->mutateWindow(number, [&](DeskWindow& win, Outbox& o) {
                if (win.fullScreen) return;
                CGRect r = move ? CGRect(frame.origin, win.bounds.size) : CGRect(win.bounds.origin, frame.size);
                d->in_->setFrameLocked(win, r, o);
            });
        }});
        return;
    }
    setFrameLocked(w, frame, out);
}

void Desk::Internals::send(Outbox& out) {
    desk.events_.publish(out.ax);
    for (auto& note : out.ax) notifier.post(note);
    for (auto& [center, note] : out.notes) center->post(std::move(note));
    for (auto& timer : out.timers) {
        auto delay = timer.first;
        auto job = timer.second;
        RunLoop* loop = &desk.main_;
        loop->post([loop, delay, job] { loop->after(delay, job); });
    }
    out = Outbox{};
}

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

bool Desk::Internals::mutateWindow(uint32_t number, const std::function<void(DeskWindow&, Outbox&)>& change) {
    return mutate([&](Outbox& out) {
        auto w = windowLocked(number);
        if (!w || w->own) return false;
        change(*w, out);
        return true;
    });
}

uint64_t Desk::Internals::nextDisplaysGeneration() {
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

void Desk::Internals::screenParametersChanged() {
    // Later, on the main loop, as the system tells it; the job touches nothing of the desk.
    desk.events_.publish({}, true);
    desk.main_.post([] { NotificationCenter::defaultCenter().post(Notification{NSApplicationDidChangeScreenParametersNotification}); });
}

bool Desk::Internals::changeDisplays(const std::function<bool()>& change) {
    Outbox out;
    {
        std::lock_guard lock(mutex);
        std::vector<DeskDisplay> before = displays;
        if (!change()) return false;
        displaysGeneration = nextDisplaysGeneration();
        rehomeLocked(before, out);
        syncSystemWindowsLocked();
    }
    send(out);
    screenParametersChanged();
    return true;
}

namespace {

double overlapArea(const CGRect& a, const CGRect& b) {
    CGRect i = a.intersection(b);
    return i.isNull() ? 0 : i.width() * i.height();
}

// The display of `displays` that holds most of `r`, or none.
const DeskDisplay* displayHolding(const std::vector<DeskDisplay>& displays, const CGRect& r) {
    const DeskDisplay* best = nullptr;
    double bestArea = 0;
    for (auto& d : displays) {
        double area = overlapArea(d.frame, r);
        if (area > bestArea) {
            bestArea = area;
            best = &d;
        }
    }
    return best;
}

// `r` moved as little as it takes to lie inside `area` (its top-left corner inside when it is larger).
CGRect movedInto(CGRect r, const CGRect& area) {
    r.origin.x = std::max(area.minX(), std::min(r.minX(), area.maxX() - r.width()));
    r.origin.y = std::max(area.minY(), std::min(r.minY(), area.maxY() - r.height()));
    return r;
}

}  // namespace

void Desk::Internals::rehomeLocked(const std::vector<DeskDisplay>& before, Outbox& out) {
    if (displays.empty()) return;
    for (auto& [n, w] : windows) {
        if (w.chrome || w.desktop || w.tabHidden) continue;
        if (displayHolding(displays, w.bounds)) continue;  // still (partly) on a display
        const DeskDisplay* was = displayHolding(before, w.bounds);
        if (!was) continue;  // it was on no display before either: left where its owner put it
        // Onto the same display when it only shrank, else onto the primary, at the same offset.
        const DeskDisplay* to = &displays.front();
        for (auto& d : displays)
            if (d.id == was->id) to = &d;
        CGRect r = w.bounds;
        r.origin.x += to->frame.minX() - was->frame.minX();
        r.origin.y += to->frame.minY() - was->frame.minY();
        setFrameLocked(w, movedInto(r, visibleLocked(*to)), out);
        if (w.frameBeforeFullScreen) w.frameBeforeFullScreen = movedInto(*w.frameBeforeFullScreen, visibleLocked(*to));
    }
    bool pointerOnDisplay = false;
    for (auto& d : displays) pointerOnDisplay = pointerOnDisplay || d.frame.contains(mouse);
    if (!pointerOnDisplay) mouse = CGPoint{displays.front().frame.midX(), displays.front().frame.midY()};
}

void Desk::Internals::syncSystemWindowsLocked() {
    std::map<std::string, DeskWindow> wanted;
    auto running = [&](const std::string& bundle) -> std::optional<pid_t> {
        for (pid_t pid : launchOrder)
            if (auto a = appLocked(pid); a && a->bundle == bundle) return pid;
        return std::nullopt;
    };
    auto dockPid = running("com.apple.dock");
    auto chrome = [](pid_t pid, CGWindowLevelKey level, std::string title, CGRect bounds) {
        DeskWindow w;
        w.pid = pid;
        w.layer = CGWindowLevelForKey(level);
        w.title = std::move(title);
        w.bounds = bounds;
        w.role.clear();
        w.subrole.clear();
        w.buttons = 0;
        w.chrome = true;
        w.cornerSize = CGSize{0, 0};
        return w;
    };
    if (showDesktop && dockPid) {
        // Show Desktop: the Dock covers every display with a layer of its own, above the windows and
        // just below its strip. Presses pass through it, as the desk takes no part in leaving the mode.
        for (auto& d : displays) {
            DeskWindow sheet = chrome(*dockPid, CGWindowLevelKey::Dock, "", d.frame);
            sheet.layer -= 1;
            sheet.ignoresMouse = true;
            wanted["sheet " + std::to_string(d.id)] = sheet;
        }
    }
    if (systemWindows && !displays.empty()) {
        for (auto& d : displays) {
            std::string id = std::to_string(d.id);
            if (dockPid) {
                DeskWindow picture = chrome(*dockPid, CGWindowLevelKey::Desktop, "Desktop Picture - " + d.name, d.frame);
                picture.desktop = true;
                wanted["desktop " + id] = picture;
            }
            if (menuBar > 0)
                wanted["menubar " + id] = chrome(serverPid, CGWindowLevelKey::MainMenu, "Menubar",
                                                 CGRect(d.frame.minX(), d.frame.minY(), d.frame.width(), menuBar));
        }
        const DeskDisplay& primary = displays.front();
        CGRect visible = visibleLocked(primary);
        if (dockPid && dock.orientation != "none") {
            CGRect strip = dock.orientation == "left"    ? CGRect(primary.frame.minX(), visible.minY(), visible.minX() - primary.frame.minX(), visible.height())
                           : dock.orientation == "right" ? CGRect(visible.maxX(), visible.minY(), primary.frame.maxX() - visible.maxX(), visible.height())
                                                          : CGRect(primary.frame.minX(), visible.maxY(), primary.frame.width(), primary.frame.maxY() - visible.maxY());
            if (strip.width() > 0 && strip.height() > 0) wanted["dock"] = chrome(*dockPid, CGWindowLevelKey::Dock, "Dock", strip);
        }
        // Notification Center's window comes and goes with its banners (DeskNotifications.cpp).
    }
    for (auto it = systemWindowNumbers.begin(); it != systemWindowNumbers.end();) {
        auto want = wanted.find(it->first);
        DeskWindow* w = windowLocked(it->second);
        if (want == wanted.end() || !w || !w->chrome) {
            if (w && w->chrome) {
                windows.erase(it->second);
                order.erase(std::remove(order.begin(), order.end(), it->second), order.end());
            }
            it = systemWindowNumbers.erase(it);
            continue;
        }
        w->pid = want->second.pid;
        w->bounds = want->second.bounds;
        w->title = want->second.title;
        wanted.erase(want);
        ++it;
    }
    for (auto& [key, w] : wanted) {
        while (windows.count(nextNumber)) ++nextNumber;
        w.number = nextNumber++;
        windows[w.number] = w;
        order.push_back(w.number);
        systemWindowNumbers[key] = w.number;
    }
}

// ---- Displays.

std::vector<DeskDisplay> Desk::displays() const {
    std::lock_guard lock(in_->mutex);
    return in_->displays;
}

void Desk::setDisplays(std::vector<DeskDisplay> displays) {
    in_->changeDisplays([&] {
        in_->displays.clear();
        for (auto& d : displays) {
            if (d.id == 0) d.id = in_->nextDisplay;
            in_->nextDisplay = std::max(in_->nextDisplay, d.id + 1);
            in_->displays.push_back(d);
        }
        return true;
    });
}

uint32_t Desk::addDisplay(DeskDisplay display) {
    in_->changeDisplays([&] {
        if (display.id == 0) display.id = in_->nextDisplay;
        for (auto& d : in_->displays)
            if (d.id == display.id) display.id = in_->nextDisplay;
        in_->nextDisplay = std::max(in_->nextDisplay, display.id + 1);
        in_->displays.push_back(display);
        return true;
    });
    return display.id;
}

bool Desk::removeDisplay(uint32_t id) {
    return in_->changeDisplays([&] {
        auto& ds = in_->displays;
        auto it = std::find_if(ds.begin(), ds.end(), [&](auto& d) { return d.id == id; });
        if (it == ds.end()) return false;
        ds.erase(it);
        return true;
    });
}

bool Desk::setDisplayFrame(uint32_t id, CGRect frame) {
    return in_->changeDisplays([&] {
        auto& ds = in_->displays;
        auto it = std::find_if(ds.begin(), ds.end(), [&](auto& d) { return d.id == id; });
        if (it == ds.end()) return false;
        if (it->visible) {
            // Keep the insets of an explicit visible frame.
            CGRect v = *it->visible;
            it->visible = CGRect(frame.minX() + (v.minX() - it->frame.minX()), frame.minY() + (v.minY() - it->frame.minY()),
                                 frame.width() - (it->frame.width() - v.width()),
                                 frame.height() - (it->frame.height() - v.height()));
        }
        it->frame = frame;
        return true;
    });
}

bool Desk::moveDisplay(uint32_t id, size_t index) {
    return in_->changeDisplays([&] {
        auto& ds = in_->displays;
        auto it = std::find_if(ds.begin(), ds.end(), [&](auto& d) { return d.id == id; });
        if (it == ds.end()) return false;
        DeskDisplay d = *it;
        ds.erase(it);
        ds.insert(ds.begin() + std::min(index, ds.size()), d);
        return true;
    });
}

Result<void, std::string> Desk::setDesktopPicture(uint32_t id, const std::string& path) {
    if (::access(path.c_str(), R_OK) != 0) return tl::unexpected("no readable picture at " + path);
    std::lock_guard lock(in_->mutex);
    auto& ds = in_->displays;
    auto it = std::find_if(ds.begin(), ds.end(), [&](auto& d) { return d.id == id; });
    if (it == ds.end()) return tl::unexpected("no display " + std::to_string(id));
    if (it->refusesDesktopPicture) return tl::unexpected("display " + std::to_string(id) + " refuses a desktop picture");
    it->desktopPicture = path;
    in_->displaysGeneration = Internals::nextDisplaysGeneration();
    return {};
}

void Desk::setSystemWindows(bool enabled) {
    std::lock_guard lock(in_->mutex);
    in_->systemWindows = enabled;
    in_->syncSystemWindowsLocked();
}

bool Desk::systemWindows() const {
    std::lock_guard lock(in_->mutex);
    return in_->systemWindows;
}

void Desk::setPainters(std::shared_ptr<const DeskRenderer::Painters> painters) {
    std::lock_guard lock(in_->paintersMutex);
    in_->painters = std::move(painters);
}

std::shared_ptr<const DeskRenderer::Painters> Desk::painters() const {
    std::lock_guard lock(in_->paintersMutex);
    return in_->painters;
}

CGRect Desk::visibleFrame(const DeskDisplay& display) const {
    std::lock_guard lock(in_->mutex);
    return in_->visibleLocked(display);
}

void Desk::setMenuBarHeight(double height) {
    in_->changeDisplays([&] {
        in_->menuBar = height;
        return true;
    });
}

double Desk::menuBarHeight() const {
    std::lock_guard lock(in_->mutex);
    return in_->menuBar;
}

void Desk::setDockPreferences(DockPreferences dock) {
    in_->changeDisplays([&] {
        in_->dock = std::move(dock);
        return true;
    });
}

DockPreferences Desk::dockPreferences() const {
    std::lock_guard lock(in_->mutex);
    return in_->dock;
}

void Desk::setDisplaysAsleep(bool asleep) {
    {
        std::lock_guard lock(in_->mutex);
        for (auto& d : in_->displays) d.asleep = asleep;
        in_->displaysGeneration = Internals::nextDisplaysGeneration();
    }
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
        if (in_->appLocked(pid)) return pid;
        app.terminated = false;
        in_->apps[pid] = app;
        in_->launchOrder.erase(std::remove(in_->launchOrder.begin(), in_->launchOrder.end(), pid), in_->launchOrder.end());
        in_->launchOrder.push_back(pid);
        in_->workspaceNoteLocked(NSWorkspaceDidLaunchApplicationNotification, pid, out);
        in_->syncSystemWindowsLocked();
    }
    in_->send(out);
    return pid;
}

bool Desk::terminate(pid_t pid) {
    Internals::Outbox out;
    {
        std::lock_guard lock(in_->mutex);
        auto app = in_->appLocked(pid);
        if (!app || pid == selfPid_ || pid == in_->serverPid) return false;
        std::vector<uint32_t> mine;
        for (auto& [n, w] : in_->windows)
            if (w.pid == pid) mine.push_back(n);
        for (uint32_t n : mine) in_->destroyLocked(n, out);
        app->terminated = true;
        in_->launchOrder.erase(std::remove(in_->launchOrder.begin(), in_->launchOrder.end(), pid), in_->launchOrder.end());
        in_->workspaceNoteLocked(NSWorkspaceDidTerminateApplicationNotification, pid, out);
        if (in_->frontmost == pid) {
            in_->frontmost.reset();
            for (uint32_t n : in_->order) {
                auto& w = in_->windows.at(n);
                auto other = in_->appLocked(w.pid);
                if (other && other->policy == ActivationPolicy::Regular && in_->onScreenLocked(w) && w.layer == 0) {
                    in_->activateLocked(w.pid, out);
                    break;
                }
            }
        }
        in_->syncSystemWindowsLocked();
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
        if (in_->frontmost == pid) in_->frontmost.reset();
        return true;
    });
}

bool Desk::unhide(pid_t pid) {
    return in_->mutate([&](Internals::Outbox& out) {
        auto app = in_->appLocked(pid);
        if (!app) return false;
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

bool Desk::setApplicationScript(pid_t pid, WindowScript script) {
    std::lock_guard lock(in_->mutex);
    auto app = in_->appLocked(pid);
    if (!app) return false;
    app->script = std::move(script);
    return true;
}

bool Desk::notifyApplication(pid_t pid, const std::string& notification) {
    return in_->mutate([&](Internals::Outbox& out) {
        auto app = in_->appLocked(pid);
        if (!app) return false;
        out.ax.push_back({pid, 0, notification});
        if (app->bundle == "com.apple.dock") {
            // Any other mode of the Dock (Mission Control, App Exposé, its exit) ends Show Desktop.
            in_->showDesktop = notification == "AXExposeShowDesktop";
            in_->syncSystemWindowsLocked();
        }
        return true;
    });
}

void Desk::switchSpace() { workspaceCenter_.post(Notification{NSWorkspaceActiveSpaceDidChangeNotification, nullptr}); }

std::optional<pid_t> Desk::pidForName(const std::string& nameOrBundle) const {
    std::lock_guard lock(in_->mutex);
    for (pid_t pid : in_->launchOrder) {
        auto app = in_->appLocked(pid);
        if (app && (app->name == nameOrBundle || app->bundle == nameOrBundle)) return pid;
    }
    return std::nullopt;
}

}  // namespace vorn
