/*
 * Applies changes to the simulated desk's windows, focus and stacking, and tells observers about
 * them afterwards. A change normally enters through mutate or mutateWindow, which hold the mutex
 * while the Locked helpers edit the table and fill an Outbox; send then delivers it with the mutex
 * free. Delayed work runs from main-loop timers, which check that the desk still lives and look
 * their window up again by number. Each number in order needs an entry in windows, because the
 * helpers fetch it with at(), which throws on a missing key.
 */
#include "Platform/simdesk/DeskWindowTable.h"

#include <algorithm>
#include <cmath>

#include "Platform/desk/NSWorkspace.h"

namespace vorn {

// The pointer survives changes to other windows, since map nodes stay put, but it must not be used
// after this window is erased or the mutex is released.
DeskWindow* DeskWindowTable::windowLocked(uint32_t number) {
    auto it = windows.find(number);
    return it == windows.end() ? nullptr : &it->second;
}

// Terminated applications keep their entry in apps but count as absent here, so focus and
// activation leave them alone.
DeskApplication* DeskWindowTable::appLocked(pid_t pid) {
    auto it = apps.find(pid);
    return it == apps.end() || it->second.terminated ? nullptr : &it->second;
}

bool DeskWindowTable::appHiddenLocked(pid_t pid) const {
    auto it = apps.find(pid);
    return it != apps.end() && it->second.hidden;
}

bool DeskWindowTable::onScreenLocked(const DeskWindow& window) const { return window.onScreen(appHiddenLocked(window.pid)); }

// Minimized windows stay in the list, so a caller choosing a window to focus has to skip them
// itself.
std::vector<uint32_t> DeskWindowTable::appWindowsLocked(pid_t pid) const {
    std::vector<uint32_t> out;
    for (uint32_t n : order) {
        auto& w = windows.at(n);
        if (w.pid == pid && !w.own && !w.desktop && !w.chrome && !w.tabHidden) out.push_back(n);
    }
    return out;
}

void DeskWindowTable::toFrontLocked(uint32_t number) {
    auto it = std::find(order.begin(), order.end(), number);
    if (it == order.end()) return;
    order.erase(it);
    order.insert(order.begin(), number);
}

// An explicitly set visible frame wins. Otherwise the menu bar comes off the top of each display
// and the Dock off the first one only. With a 1440 by 900 display at the origin, a menu bar of 25
// and a bottom Dock of tile size 48, the Dock takes 64 and the result starts at y 25 with height
// 811.
CGRect DeskWindowTable::visibleLocked(const DeskDisplay& display) const {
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

CGRect DeskWindowTable::clampFrameLocked(const DeskWindow& window, CGRect frame) const {
    if (window.fixedSize) {
        frame.size = window.bounds.size;
    } else {
        // The maximum is applied after the minimum, so it wins should the two conflict.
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
        // Only the first display holding the origin counts, and only y is raised: y 10 becomes 25
        // under a 25 high menu bar. An origin on no display is left as it is.
        if (d.frame.contains(frame.origin)) {
            frame.origin.y = std::max(frame.origin.y, visibleLocked(d).minY());
            break;
        }
    }
    return frame;
}

void DeskWindowTable::setFrameLocked(DeskWindow& window, CGRect frame, Outbox& out) {
    // Both comparisons must come before bounds is overwritten. The frame is stored as given, so
    // callers that need the limits clamp it first.
    bool moved = frame.origin != window.bounds.origin;
    bool resized = frame.size != window.bounds.size;
    window.bounds = frame;
    if (window.own) return;
    if (resized) out.ax.push_back({window.pid, window.number, "AXWindowResized"});
    if (moved) out.ax.push_back({window.pid, window.number, "AXWindowMoved"});
}

void DeskWindowTable::focusLocked(pid_t pid, uint32_t number, Outbox& out) {
    auto app = appLocked(pid);
    if (!app) return;
    // The main window is set even when the focus already rests on this number; the note goes out
    // only for a real change of focus.
    app->mainWindow = number;
    if (app->focusedWindow == number) return;
    app->focusedWindow = number;
    out.ax.push_back({pid, number, "AXFocusedWindowChanged"});
}

void DeskWindowTable::activateLocked(pid_t pid, Outbox& out) {
    auto app = appLocked(pid);
    if (!app) return;
    // Unhiding comes before the frontmost check, so an application that is hidden yet still
    // recorded as frontmost is shown again.
    if (app->hidden) {
        app->hidden = false;
        workspaceNoteLocked(NSWorkspaceDidUnhideApplicationNotification, pid, out);
    }
    if (frontmost == pid) return;
    // Set before the note is made, because the note carries a snapshot whose isActive is read from
    // frontmost at that moment.
    frontmost = pid;
    // An activated application's windows come forward together, keeping their own order.
    std::vector<uint32_t> mine, rest;
    // Windows 1 and 3 of one application interleaved with 2 and 4 of the activated one go from 1,
    // 2, 3, 4 to 2, 4, 1, 3. Desktop windows stay with the rest.
    for (uint32_t n : order) (windows.at(n).pid == pid && !windows.at(n).desktop ? mine : rest).push_back(n);
    order = mine;
    order.insert(order.end(), rest.begin(), rest.end());
    workspaceNoteLocked(NSWorkspaceDidActivateApplicationNotification, pid, out);
}

void DeskWindowTable::destroyLocked(uint32_t number, Outbox& out) {
    auto it = windows.find(number);
    if (it == windows.end()) return;
    // A copy, because the erase ends the window while its owner, tab group and bounds are still
    // needed below. A reference a caller holds to this window is invalid from here on.
    DeskWindow gone = it->second;
    windows.erase(it);
    order.erase(std::remove(order.begin(), order.end(), number), order.end());
    if (gone.own) return;
    out.ax.push_back({gone.pid, number, "AXUIElementDestroyed"});
    // The next tab of its group shows in its place.
    if (gone.tabGroup && !gone.tabHidden) {
        // The map runs by ascending number, so the hidden tab with the lowest number is revealed.
        // It takes over the old bounds directly, without a moved or resized note.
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
            // The focus passes to the frontmost window that is not minimized. A tab just revealed
            // is at the head of order and so is considered first; with no candidate the
            // application is left without a focused window.
            for (uint32_t n : appWindowsLocked(gone.pid)) {
                if (!windows.at(n).minimized) {
                    focusLocked(gone.pid, n, out);
                    break;
                }
            }
        }
    }
}

void DeskWindowTable::minimizeLocked(DeskWindow& window, bool minimized, Outbox& out) {
    if (window.minimized == minimized) return;
    window.minimized = minimized;
    out.ax.push_back({window.pid, window.number, minimized ? "AXWindowMiniaturized" : "AXWindowDeminiaturized"});
    auto app = appLocked(window.pid);
    if (!app) return;
    if (minimized) {
        if (app->focusedWindow == window.number) {
            app->focusedWindow.reset();
            // The window's minimized flag is already set, so this search cannot hand the focus
            // back to it.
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

void DeskWindowTable::fullScreenLocked(DeskWindow& window, bool fullScreen, Outbox& out) {
    if (window.fullScreen == fullScreen) return;
    window.fullScreen = fullScreen;
    if (fullScreen) {
        window.frameBeforeFullScreen = window.bounds;
        // The window's centre chooses the display. With two 1440 wide displays side by side, a
        // window at x 1300 and 400 wide has its centre at 1500 and fills the second. A centre on
        // no display falls back to the first display.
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

// Builds a snapshot that does not follow later changes. Terminated applications are described too;
// only a pid unknown to the table gives null.
std::shared_ptr<const NSRunningApplication> DeskWindowTable::runningLocked(pid_t pid) const {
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

void DeskWindowTable::workspaceNoteLocked(const std::string& name, pid_t pid, Outbox& out) {
    out.notes.push_back({&workspace, Notification{name, nullptr, runningLocked(pid)}});
}

std::optional<uint32_t> DeskWindowTable::topWindowAtLocked(CGPoint point, std::optional<pid_t> pid) const {
    // Higher layers first, then the desk's order.
    std::optional<uint32_t> best;
    int bestLayer = 0;
    for (uint32_t n : order) {
        auto& w = windows.at(n);
        if (!onScreenLocked(w) || w.desktop || w.chrome || w.ignoresMouse || w.alpha <= 0 || !w.bounds.contains(point)) continue;
        if (pid && w.pid != *pid) continue;
        // The strict comparison keeps the earlier, more forward window within a layer. With a pid
        // given, windows of other applications are ignored even where they cover the point.
        if (!best || w.layer > bestLayer) {
            best = n;
            bestLayer = w.layer;
        }
    }
    return best;
}

void DeskWindowTable::scheduleBehavioursLocked(const DeskWindow& window, Outbox& out) {
    std::weak_ptr<const void> weak = life();
    DeskWindowTable* table = this;
    uint32_t number = window.number;
    if (!window.shown) {
        // The job sets the flag itself instead of using mutateWindow, which would refuse this
        // application's own windows. Holding the locked pointer keeps the desk alive until the job
        // ends.
        out.timers.push_back({window.appearAfter, [weak, table, number] {
            auto d = weak.lock();
            if (!d) return;
            std::lock_guard lock(table->mutex);
            if (auto win = table->windowLocked(number)) win->shown = true;
        }});
    }
    if (window.movesItself) {
        CGRect to = *window.movesItself;
        // The move is timed from the appearance: appearAfter 2 and movesAfter 3 give a delay of 5,
        // and a negative appearAfter counts as 0.
        out.timers.push_back({std::max(0.0, window.appearAfter) + window.movesAfter, [weak, table, number, to] {
            if (auto d = weak.lock()) table->mutateWindow(number, [&](DeskWindow& win, Outbox& o) { table->setFrameLocked(win, to, o); });
        }});
    }
    scheduleDriftLocked(window, out);
}

void DeskWindowTable::scheduleDriftLocked(const DeskWindow& w, Outbox& out) {
    std::weak_ptr<const void> weak = life();
    DeskWindowTable* table = this;
    uint32_t number = w.number;
    const WindowScript& script = scriptLocked(w);
    if (script.drift && script.driftEvery > 0) {
        // One step of drift per period, each rescheduling the next, until the window or the desk goes
        // or the script stops drifting.
        double every = script.driftEvery;
        auto step = std::make_shared<std::function<void()>>();
        // The step refers to itself weakly, since a strong reference would be a cycle that is
        // never freed. The pending timer owns it, so it goes away once no further step is
        // scheduled.
        std::weak_ptr<std::function<void()>> weakStep = step;
        *step = [weak, table, number, weakStep] {
            auto d = weak.lock();
            auto next = weakStep.lock();
            if (!d || !next) return;
            double period = 0;
            bool moved = table->mutateWindow(number, [&](DeskWindow& win, Outbox& out) {
                // The script is read afresh at each step, so a new period or drift takes effect at
                // the next one. If it no longer drifts, period stays 0 and the chain ends.
                const WindowScript& s = table->scriptLocked(win);
                if (!s.drift || s.driftEvery <= 0) return;
                period = s.driftEvery;
                CGRect r = win.bounds;
                r.origin.x += s.drift->x;
                r.origin.y += s.drift->y;
                table->setFrameLocked(win, r, out);
            });
            if (moved && period > 0) table->main.after(period, [next] { (*next)(); });
        };
        out.timers.push_back({std::max(0.0, w.appearAfter) + every, [step] { (*step)(); }});
    }
}

// A window's own script replaces its application's as a whole. The empty one is static because a
// reference is returned.
const WindowScript& DeskWindowTable::scriptLocked(const DeskWindow& w) const {
    static const WindowScript none;
    if (w.script) return *w.script;
    auto app = apps.find(w.pid);
    return app == apps.end() ? none : app->second.script;
}

void DeskWindowTable::writeFrameLocked(DeskWindow& w, CGRect frame, bool move, Outbox& out) {
    const WindowScript& script = scriptLocked(w);
    if (script.sizeIncrement && !w.fixedSize) {
        // Whole cells only, at least one: the size snaps down onto the grid.
        auto snap = [](double want, double base, double step) {
            if (step <= 0) return want;
            // With base 10 and step 8, a wish of 100 holds 11 whole cells and gives 98, while a
            // wish of 12 is raised to one cell and gives 18.
            return base + std::max(1.0, std::floor((want - base) / step)) * step;
        };
        frame.size.width = snap(frame.width(), script.sizeBase.width, script.sizeIncrement->width);
        frame.size.height = snap(frame.height(), script.sizeBase.height, script.sizeIncrement->height);
    }
    // Clamping follows the snapping, so the size limits have the last word even if that takes the
    // size off the grid.
    frame = clampFrameLocked(w, frame);
    std::weak_ptr<const void> weak = life();
    DeskWindowTable* table = this;
    uint32_t number = w.number;
    if (move && script.refusesMoves && frame.origin != w.bounds.origin) {
        // Home is recorded only once, so a second move before the snap back does not make the
        // temporary place the home. The first timer to fire clears it and later ones find nothing
        // to do.
        if (!w.snapHome) w.snapHome = w.bounds;
        out.timers.push_back({script.snapBackAfter, [weak, table, number] {
            auto d = weak.lock();
            if (!d) return;
            table->mutateWindow(number, [&](DeskWindow& win, Outbox& o) {
                if (!win.snapHome) return;
                // Only the origin goes back; a size changed in the meantime is kept.
                CGRect home(win.snapHome->origin, win.bounds.size);
                win.snapHome.reset();
                table->setFrameLocked(win, home, o);
            });
        }});
    }
    if (script.writeDelay > 0) {
        // The application applies the write later; until then every read answers the old frame.
        out.timers.push_back({script.writeDelay, [weak, table, number, frame, move] {
            auto d = weak.lock();
            if (!d) return;
            table->mutateWindow(number, [&](DeskWindow& win, Outbox& o) {
                if (win.fullScreen) return;
                // Only the part this write was about is applied. A delayed move and a delayed
                // resize can thus both land without one undoing the other with its older values.
                CGRect r = move ? CGRect(frame.origin, win.bounds.size) : CGRect(win.bounds.origin, frame.size);
                table->setFrameLocked(win, r, o);
            });
        }});
        return;
    }
    setFrameLocked(w, frame, out);
}

// The mutex must be free here: a receiver that asks the desk for its state takes it, and it is not
// recursive.
void DeskWindowTable::send(Outbox& out) {
    events.publish(out.ax);
    for (auto& note : out.ax) notifier.post(note);
    for (auto& [center, note] : out.notes) center->post(std::move(note));
    for (auto& timer : out.timers) {
        auto delay = timer.first;
        auto job = timer.second;
        RunLoop* loop = &main;
        // The timer is set from a job on the main loop, whichever thread made the change, so the
        // delay counts from when that job runs.
        loop->post([loop, delay, job] { loop->after(delay, job); });
    }
    out = Outbox{};
}

// The change runs with the mutex held, so it must not call mutate again or the desk's locking
// queries. What it collected is sent even when it answers false.
bool DeskWindowTable::mutate(const std::function<bool(Outbox&)>& change) {
    Outbox out;
    bool result;
    {
        std::lock_guard lock(mutex);
        result = change(out);
    }
    send(out);
    return result;
}

// This application's own windows are refused just like unknown numbers, and the change is not run
// for them.
bool DeskWindowTable::mutateWindow(uint32_t number, const std::function<void(DeskWindow&, Outbox&)>& change) {
    return mutate([&](Outbox& out) {
        auto w = windowLocked(number);
        if (!w || w->own) return false;
        change(*w, out);
        return true;
    });
}

}  // namespace vorn
