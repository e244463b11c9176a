// The workspace of the X11 desk: applications are the pids of managed clients, launched with their
// first window and terminated with their last; the window list comes from the manager's stacking.
#include <signal.h>

#include <algorithm>

#include "Platform/desk/NSWorkspace.h"
#include "Platform/system/MachineFiles.h"
#include "Platform/x11/X11Desk.h"

namespace vorn {

// Returns a copy made under mutex_, so the caller can read it without the lock while the table
// changes. A pid without an entry gives nullopt, which terminate() uses as its test for a program
// that has gone. The bundle is filled with the application's name.
std::optional<DeskApplication> X11Desk::application(pid_t pid) const {
    std::lock_guard lock(mutex_);
    auto it = apps_.find(pid);
    if (it == apps_.end()) return std::nullopt;
    DeskApplication a;
    a.pid = pid;
    a.name = it->second.name;
    a.bundle = it->second.name;
    a.hidden = it->second.hidden;
    a.focusedWindow = it->second.focusedWindow;
    a.mainWindow = it->second.mainWindow;
    return a;
}

std::vector<DeskApplication> X11Desk::applications() const {
    std::vector<pid_t> pids;
    {
        std::lock_guard lock(mutex_);
        // application() takes mutex_ itself, so the pids are copied and the lock released before
        // the loop. An application that leaves in between yields nullopt there and is skipped.
        pids = launchOrder_;
    }
    std::vector<DeskApplication> out;
    for (pid_t pid : pids)
        if (auto a = application(pid)) out.push_back(*a);
    return out;
}

std::vector<NSRunningApplicationRef> X11Desk::runningApplications() const {
    std::lock_guard lock(mutex_);
    std::vector<NSRunningApplicationRef> out;
    for (pid_t pid : launchOrder_)
        if (auto r = runningLocked(pid)) out.push_back(r);
    return out;
}

NSRunningApplicationRef X11Desk::runningApplication(pid_t pid) const {
    std::lock_guard lock(mutex_);
    return runningLocked(pid);
}

NSRunningApplicationRef X11Desk::frontmostApplication() const {
    std::lock_guard lock(mutex_);
    return frontmost_ ? runningLocked(*frontmost_) : nullptr;
}

bool X11Desk::activate(pid_t pid) {
    Outbox out;
    {
        std::lock_guard lock(mutex_);
        auto it = apps_.find(pid);
        if (it == apps_.end()) return false;
        auto windows = appWindowsLocked(pid);
        if (windows.empty()) return false;
        // The application's own focused window comes first, else the front of its window list,
        // which the check above has shown not to be empty. clients_.at() throws for an unknown
        // window, so a remembered focusedWindow has to be a client still managed.
        uint32_t target = it->second.focusedWindow ? *it->second.focusedWindow : windows.front();
        Client& c = clients_.at(target);
        if (c.minimized) minimizeLocked(c, false, out);
        // order_ runs from the front window back, without duplicates: with 5, 7, 9 and target 9,
        // the erase leaves 5, 7 and the insert gives 9, 5, 7. Both come before restackLocked(), so
        // that it meets the new order.
        order_.erase(std::remove(order_.begin(), order_.end(), target), order_.end());
        order_.insert(order_.begin(), target);
        restackLocked();
        focusLocked(target, out);
    }
    // What the locked steps gathered in out is sent only after mutex_ is released; hide() and
    // unhide() keep to the same order.
    send(out);
    return true;
}

bool X11Desk::hide(pid_t pid) {
    Outbox out;
    {
        std::lock_guard lock(mutex_);
        auto it = apps_.find(pid);
        if (it == apps_.end()) return false;
        // Hiding what is already hidden still returns true, but touches no window and posts no
        // second notice. False means only that the pid is unknown.
        if (!it->second.hidden) {
            it->second.hidden = true;
            for (auto w : appWindowsLocked(pid)) minimizeLocked(clients_.at(w), true, out);
            out.workspace.push_back(Notification(NSWorkspaceDidHideApplicationNotification, nullptr, runningLocked(pid)));
        }
    }
    send(out);
    return true;
}

bool X11Desk::unhide(pid_t pid) {
    Outbox out;
    {
        std::lock_guard lock(mutex_);
        auto it = apps_.find(pid);
        if (it == apps_.end()) return false;
        if (it->second.hidden) {
            it->second.hidden = false;
            for (auto w : appWindowsLocked(pid)) minimizeLocked(clients_.at(w), false, out);
            out.workspace.push_back(Notification(NSWorkspaceDidUnhideApplicationNotification, nullptr, runningLocked(pid)));
        }
    }
    send(out);
    return true;
}

bool X11Desk::terminate(pid_t pid) {
    std::vector<uint32_t> windows;
    {
        std::lock_guard lock(mutex_);
        if (!apps_.count(pid)) return false;
        windows = appWindowsLocked(pid);
        for (auto w : windows) closeLocked(clients_.at(w));
    }
    // XCB buffers requests; the flush sends off the close requests now instead of with some later
    // traffic.
    x_->flush();
    // A local program that keeps its windows after being asked to close them is told to end.
    if (pid < (1 << 22)) {
        // The wait is set up from a task on the main loop, and both steps hold the desk weakly, so
        // a pending wait does not keep it alive. After three seconds the signal goes out only if
        // the pid still has an application entry.
        std::weak_ptr<X11Desk> weak = weak_from_this();
        main_.post([weak, pid] {
            if (auto d = weak.lock())
                d->main_.after(3.0, [weak, pid] {
                    auto desk = weak.lock();
                    if (desk && desk->application(pid)) ::kill(pid, SIGTERM);
                });
        });
    }
    // True means the windows were asked to close, not that the program has ended.
    return true;
}

std::vector<WindowListEntry> X11Desk::windowList() const {
    std::lock_guard lock(mutex_);
    std::vector<WindowListEntry> out = ownWindows_;
    for (auto w : order_) {
        const Client& c = clients_.at(w);
        WindowListEntry e;
        e.number = w;
        e.pid = c.pid;
        e.layer = c.kind.floats ? CGWindowLevelForKey(CGWindowLevelKey::Floating) : CGWindowLevelForKey(CGWindowLevelKey::Normal);
        // Client frames are kept in pixels and handed out in points: at a scale of 2, a frame 1600
        // pixels wide is reported as 800.
        e.bounds = pixels_.points(c.frame);
        e.title = c.title;
        if (auto app = apps_.find(c.pid); app != apps_.end()) e.ownerName = app->second.name;
        // Minimized clients stay in the list and are only marked as off screen.
        e.onScreen = !c.minimized;
        out.push_back(std::move(e));
    }
    // The sort must be stable, since within a layer the order built above is the stacking: the
    // desk's own windows first, then clients front to back. Normal A, floating B, normal C becomes
    // B, A, C.
    std::stable_sort(out.begin(), out.end(), [](const WindowListEntry& a, const WindowListEntry& b) { return a.layer > b.layer; });
    return out;
}

std::optional<DeskWindow> X11Desk::window(uint32_t number) const {
    std::lock_guard lock(mutex_);
    auto it = clients_.find(number);
    if (it == clients_.end()) return std::nullopt;
    const Client& c = it->second;
    DeskWindow w;
    w.number = number;
    w.pid = c.pid;
    w.bounds = pixels_.points(c.frame);
    w.title = c.title;
    w.subrole = c.kind.subrole;
    w.minimized = c.minimized;
    w.fullScreen = c.state.fullScreen;
    w.modal = c.state.modal;
    if (c.hints.min) w.minSize = pixels_.points(*c.hints.min);
    if (c.hints.max) w.maxSize = pixels_.points(*c.hints.max);
    w.fixedSize = c.hints.fixed();
    w.cornerSize = {0, 0};  // X windows are square
    return w;
}

std::optional<CGRect> X11Desk::focusedWindowFrame() const {
    std::lock_guard lock(mutex_);
    if (!frontmost_) return std::nullopt;
    auto app = apps_.find(*frontmost_);
    if (app == apps_.end() || !app->second.focusedWindow) return std::nullopt;
    auto c = clients_.find(*app->second.focusedWindow);
    if (c == clients_.end()) return std::nullopt;
    return pixels_.points(c->second.frame);
}

std::optional<Image> X11Desk::applicationIcon(pid_t pid, int pixels) const {
    std::vector<uint32_t> windows;
    {
        std::lock_guard lock(mutex_);
        windows = appWindowsLocked(pid);
    }
    // The icon is looked up from the copied window ids after mutex_ is released, so that work does
    // not hold up the desk's other calls.
    return icons_.icon(windows, pixels);
}

// The displays: RandR's monitors, the primary first, each with its visible frame less the docks'
// struts.
std::vector<DeskDisplay> X11Desk::displays() const {
    std::vector<DeskDisplay> out;
    for (auto& d : displaysWithVisibleFrames()) out.push_back(d.display);
    return out;
}

std::vector<WindowSystemDisplay> X11Desk::displaysWithVisibleFrames() const {
    std::lock_guard lock(mutex_);
    std::vector<WindowSystemDisplay> out;
    for (auto& m : area_.monitors) {
        DeskDisplay d;
        d.id = m.id;
        d.frame = pixels_.points(m.frame);
        d.name = m.name;
        d.builtin = x11::X11Monitors::builtin(m.name);
        // The monitor's own numbers make its identity, wherever it is plugged in; its product name
        // is the name people know it by, as a system's display settings show it.
        if (m.edid) {
            d.vendor = m.edid->makerCode;
            d.model = m.edid->product;
            d.serial = m.edid->serial;
            d.uuid = m.uuid;
            // Only a name that is not empty replaces the monitor name set above. Without an EDID
            // that name stays, and vendor, model, serial and uuid are left at their defaults.
            if (!m.edid->name.empty()) d.name = m.edid->name;
        }
        if (m.refreshRate) d.refreshRate = *m.refreshRate;
        d.scale = pixels_.scale;
        // Sleep is kept for the desk as a whole, so each display reports the same value.
        d.asleep = displaySleep_.asleep();
        d.desktopPicture = picture_.of(m.id);
        out.push_back({d, pixels_.points(area_.visibleFrame(m))});
    }
    return out;
}

int X11Desk::thermalState() const {
    // The thermal zones against their trip points; read again at most every few seconds, since the
    // bar asks with each of its readouts.
    static constexpr double kReadEvery = 5;
    // A mutex of its own keeps the reading from blocking window calls; callers arriving during a
    // reading wait and then share its result.
    std::lock_guard lock(thermalMutex_);
    const double now = main_.now();
    // The first call finds no time stored and reads. After a reading at 100.0, a call at 104.9
    // gets the stored value and one at 105.0 reads again.
    if (!thermalReadAt_ || now - *thermalReadAt_ >= kReadEvery) {
        thermal_ = MachineFiles().thermalState();
        thermalReadAt_ = now;
    }
    return thermal_;
}

DockPreferences X11Desk::dockPreferences() const {
    // There is no Dock on X: one hidden away, so nothing is set aside for it.
    DockPreferences dock;
    dock.autohide = true;
    return dock;
}

Result<void, std::string> X11Desk::setDesktopPicture(uint32_t id, const std::string& path) {
    std::map<uint32_t, CGRect> frames;
    {
        std::lock_guard lock(mutex_);
        // These frames stay in pixels, unlike those displaysWithVisibleFrames() hands out.
        for (auto& m : area_.monitors) frames[m.id] = m.frame;
    }
    return picture_.set(id, path, frames);
}

}  // namespace vorn
