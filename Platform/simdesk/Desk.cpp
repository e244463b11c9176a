/*
 * Simulates a window system in memory: displays, applications and windows live in one table behind
 * one mutex, and the methods here read and change it. Readers copy state out under the lock.
 * Changes either pass a lambda to the table's mutate or changeDisplays, or take the lock
 * themselves and send what they announce after releasing it. Accessibility, input and banners are
 * handled by parts built on the same table. Both notification centres queue on the main loop, so
 * observers hear of a change later, not inside the call that made it.
 */
#include "Platform/simdesk/Desk.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "Platform/desk/AXObserver.h"
#include "Platform/simdesk/DeskAccessibility.h"
#include "Platform/simdesk/DeskInput.h"
#include "Platform/simdesk/DeskNotificationCenter.h"
#include "Platform/simdesk/DeskWindowTable.h"
#include "Platform/desk/NSWorkspace.h"

namespace vorn {

namespace {
// Guards the pointer below, not the desk it points to.
std::mutex gCurrentMutex;
std::shared_ptr<Desk> gCurrent;
}  // namespace

// Members are built in the order the class declares them, whatever this list says. The table must
// therefore come before the parts that take *table_, and hotKeys_ before input_.
Desk::Desk(RunLoop& main)
    : main_(main),
      selfPid_(::getpid()),
      workspaceCenter_(&main, NotificationCenter::Delivery::queued),
      distributedCenter_(&main, NotificationCenter::Delivery::queued),
      table_(std::make_unique<DeskWindowTable>(*this, main, workspaceCenter_, events_)),
      notifications_(std::make_unique<DeskNotificationCenter>(*table_)),
      accessibility_(std::make_unique<DeskAccessibility>(*table_, *notifications_)),
      input_(std::make_unique<DeskInput>(*table_, *hotKeys_)) {
    DeskApplication self;
    self.pid = selfPid_;
    self.bundle = "com.telvane.vorn";
    self.name = "Vorn";
    self.policy = ActivationPolicy::Accessory;
    // The program is entered as an application of its own desk, under its real process id, and as
    // the first in launch order.
    table_->apps[selfPid_] = self;
    table_->launchOrder.push_back(selfPid_);
    // The window server owns windows (the menu bars) but is no application: it is in no launch list.
    while (table_->serverPid == selfPid_) ++table_->serverPid;
    DeskApplication server;
    server.pid = table_->serverPid;
    server.name = "Window Server";
    server.policy = ActivationPolicy::Prohibited;
    // Only apps receives this entry, so walks of launchOrder, as in applications() and
    // pidForName(), do not meet it.
    table_->apps[server.pid] = server;
}

Desk::~Desk() {
    input_.reset();  // finishes routing before the state goes
}

std::shared_ptr<Desk> Desk::current() {
    std::lock_guard lock(gCurrentMutex);
    // Creating the desk under the lock gives two first callers the same one. After
    // install(nullptr) the next call makes a fresh desk, which is not handed to WindowSystem here.
    if (!gCurrent) gCurrent = std::make_shared<Desk>();
    return gCurrent;
}

void Desk::install(std::shared_ptr<Desk> desk) {
    {
        std::lock_guard lock(gCurrentMutex);
        // The pointer is copied here because it is moved into WindowSystem below, once this lock
        // is released.
        gCurrent = desk;
    }
    WindowSystem::install(std::move(desk));
}

int Desk::waitingMessages() const { return accessibility_->waiting(); }

void Desk::setTrusted(bool trusted) { trusted_ = trusted; }

bool Desk::checkTrust(bool prompt) {
    // With grantOnPrompt_ set, a first checkTrust(true) counts one prompt and answers false, and
    // the next answers true. Once trusted, further calls count no prompts.
    if (prompt && !trusted_) {
        ++promptCount_;
        if (grantOnPrompt_) trusted_ = true;
        return false;  // the grant is seen on a later check, as after the user answered the prompt
    }
    return trusted_;
}

// ---- Displays.

std::vector<DeskDisplay> Desk::displays() const {
    std::lock_guard lock(table_->mutex);
    return table_->displays;
}

void Desk::setDisplays(std::vector<DeskDisplay> displays) {
    table_->changeDisplays([&] {
        table_->displays.clear();
        for (auto& d : displays) {
            if (d.id == 0) d.id = table_->nextDisplay;
            // Keeps nextDisplay above each id stored. Starting from 1, displays with ids 0, 5 and
            // 0 become 1, 5 and 6, and nextDisplay ends at 7. It is not reset with the list, so
            // later automatic ids do not repeat earlier ones.
            table_->nextDisplay = std::max(table_->nextDisplay, d.id + 1);
            table_->displays.push_back(d);
        }
        return true;
    });
}

uint32_t Desk::addDisplay(DeskDisplay display) {
    table_->changeDisplays([&] {
        if (display.id == 0) display.id = table_->nextDisplay;
        // An id already in use is replaced by the next free one: with displays 1 and 2 and
        // nextDisplay at 3, adding another 2 stores it as 3.
        for (auto& d : table_->displays)
            if (d.id == display.id) display.id = table_->nextDisplay;
        table_->nextDisplay = std::max(table_->nextDisplay, display.id + 1);
        table_->displays.push_back(display);
        return true;
    });
    // May differ from the id asked for, so callers should use this one.
    return display.id;
}

bool Desk::removeDisplay(uint32_t id) {
    return table_->changeDisplays([&] {
        auto& ds = table_->displays;
        auto it = std::find_if(ds.begin(), ds.end(), [&](auto& d) { return d.id == id; });
        if (it == ds.end()) return false;
        ds.erase(it);
        return true;
    });
}

bool Desk::setDisplayFrame(uint32_t id, CGRect frame) {
    return table_->changeDisplays([&] {
        auto& ds = table_->displays;
        auto it = std::find_if(ds.begin(), ds.end(), [&](auto& d) { return d.id == id; });
        if (it == ds.end()) return false;
        if (it->visible) {
            // Keep the insets of an explicit visible frame.
            CGRect v = *it->visible;
            // Example: frame (0, 0, 1000, 800) with visible (0, 25, 1000, 700) loses 25 at the top
            // and 100 of height in all. A new frame (100, 0, 1200, 900) gives visible (100, 25,
            // 1200, 800).
            it->visible = CGRect(frame.minX() + (v.minX() - it->frame.minX()), frame.minY() + (v.minY() - it->frame.minY()),
                                 frame.width() - (it->frame.width() - v.width()),
                                 frame.height() - (it->frame.height() - v.height()));
        }
        // Must follow the step above, which measures the insets against the old frame.
        it->frame = frame;
        return true;
    });
}

bool Desk::moveDisplay(uint32_t id, size_t index) {
    return table_->changeDisplays([&] {
        auto& ds = table_->displays;
        auto it = std::find_if(ds.begin(), ds.end(), [&](auto& d) { return d.id == id; });
        if (it == ds.end()) return false;
        DeskDisplay d = *it;
        ds.erase(it);
        // The index counts positions after the removal: moving A to 1 in A, B, C gives B, A, C. An
        // index past the end is cut to the end, so 9 gives B, C, A.
        ds.insert(ds.begin() + std::min(index, ds.size()), d);
        return true;
    });
}

Result<void, std::string> Desk::setDesktopPicture(uint32_t id, const std::string& path) {
    // The file system is asked before the lock is taken, so a slow disk does not hold up the
    // table. Only readability is checked, not whether the file is a picture.
    if (::access(path.c_str(), R_OK) != 0) return tl::unexpected("no readable picture at " + path);
    std::lock_guard lock(table_->mutex);
    auto& ds = table_->displays;
    auto it = std::find_if(ds.begin(), ds.end(), [&](auto& d) { return d.id == id; });
    if (it == ds.end()) return tl::unexpected("no display " + std::to_string(id));
    if (it->refusesDesktopPicture) return tl::unexpected("display " + std::to_string(id) + " refuses a desktop picture");
    it->desktopPicture = path;
    // This change bypasses changeDisplays, so it stamps a new generation itself.
    table_->displaysGeneration = DeskWindowTable::nextDisplaysGeneration();
    return {};
}

void Desk::setSystemWindows(bool enabled) {
    std::lock_guard lock(table_->mutex);
    table_->systemWindows = enabled;
    table_->syncSystemWindowsLocked();
}

bool Desk::systemWindows() const {
    std::lock_guard lock(table_->mutex);
    return table_->systemWindows;
}

void Desk::setPainters(std::shared_ptr<const DeskRenderer::Painters> painters) {
    std::lock_guard lock(paintersMutex_);
    painters_ = std::move(painters);
}

std::shared_ptr<const DeskRenderer::Painters> Desk::painters() const {
    std::lock_guard lock(paintersMutex_);
    // Returns a shared copy, so a caller still using the old painters keeps them alive when
    // setPainters replaces them.
    return painters_;
}

CGRect Desk::visibleFrame(const DeskDisplay& display) const {
    std::lock_guard lock(table_->mutex);
    return table_->visibleLocked(display);
}

void Desk::setMenuBarHeight(double height) {
    table_->changeDisplays([&] {
        table_->menuBar = height;
        return true;
    });
}

double Desk::menuBarHeight() const {
    std::lock_guard lock(table_->mutex);
    return table_->menuBar;
}

void Desk::setDockPreferences(DockPreferences dock) {
    table_->changeDisplays([&] {
        table_->dock = std::move(dock);
        return true;
    });
}

DockPreferences Desk::dockPreferences() const {
    std::lock_guard lock(table_->mutex);
    return table_->dock;
}

void Desk::setDisplaysAsleep(bool asleep) {
    {
        std::lock_guard lock(table_->mutex);
        for (auto& d : table_->displays) d.asleep = asleep;
        table_->displaysGeneration = DeskWindowTable::nextDisplaysGeneration();
    }
    // Posted after the lock is released, and on every call, even when the displays were already in
    // that state.
    workspaceCenter_.post(Notification{asleep ? NSWorkspaceScreensDidSleepNotification : NSWorkspaceScreensDidWakeNotification, nullptr});
}

void Desk::setScreenLocked(bool locked) {
    {
        std::lock_guard lock(table_->mutex);
        // Repeating the current state posts nothing, so observers hear real changes only.
        if (table_->locked == locked) return;
        table_->locked = locked;
    }
    distributedCenter_.post(Notification{locked ? kScreenIsLocked : kScreenIsUnlocked, nullptr});
}

bool Desk::screenLocked() const {
    std::lock_guard lock(table_->mutex);
    return table_->locked;
}

void Desk::setScreensaverRunning(bool running) {
    static const std::string engine = "com.apple.ScreenSaver.Engine";
    // No flag is kept: the screen saver counts as running while its application is in the launch
    // list. A call that matches this returns early, so below, stopping always has a pid to end.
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
    // Collects the notifications while the lock is held; they are sent after the block has
    // released it.
    DeskWindowTable::Outbox out;
    pid_t pid;
    {
        std::lock_guard lock(table_->mutex);
        if (app.pid == 0) {
            while (table_->apps.count(table_->nextPid) || table_->nextPid == selfPid_) ++table_->nextPid;
            // A pid of 0 asks for a fresh one. The loop above skips every pid in apps, including
            // ended applications, whose entries terminate() leaves there.
            app.pid = table_->nextPid++;
        }
        pid = app.pid;
        // An application that appLocked still finds is left as it is, with no second launch
        // notification.
        if (table_->appLocked(pid)) return pid;
        app.terminated = false;
        table_->apps[pid] = app;
        // Removing the pid before appending it keeps it in the list once, at the end, when an
        // ended application starts again.
        table_->launchOrder.erase(std::remove(table_->launchOrder.begin(), table_->launchOrder.end(), pid), table_->launchOrder.end());
        table_->launchOrder.push_back(pid);
        table_->workspaceNoteLocked(NSWorkspaceDidLaunchApplicationNotification, pid, out);
        table_->syncSystemWindowsLocked();
    }
    table_->send(out);
    return pid;
}

bool Desk::terminate(pid_t pid) {
    DeskWindowTable::Outbox out;
    {
        std::lock_guard lock(table_->mutex);
        auto app = table_->appLocked(pid);
        // The program itself and the window server cannot be ended this way.
        if (!app || pid == selfPid_ || pid == table_->serverPid) return false;
        // The window numbers are gathered first, so that destroying windows does not disturb the
        // walk over the map.
        std::vector<uint32_t> mine;
        for (auto& [n, w] : table_->windows)
            if (w.pid == pid) mine.push_back(n);
        for (uint32_t n : mine) table_->destroyLocked(n, out);
        // The entry stays in apps, only marked, while the pid leaves the launch order.
        app->terminated = true;
        table_->launchOrder.erase(std::remove(table_->launchOrder.begin(), table_->launchOrder.end(), pid), table_->launchOrder.end());
        table_->workspaceNoteLocked(NSWorkspaceDidTerminateApplicationNotification, pid, out);
        if (table_->frontmost == pid) {
            table_->frontmost.reset();
            // The first window in order that is on screen, in layer 0 and owned by a Regular
            // application decides who comes to the front. Windows of accessory applications such
            // as the Dock are passed over. If none qualifies, frontmost stays empty.
            for (uint32_t n : table_->order) {
                auto& w = table_->windows.at(n);
                auto other = table_->appLocked(w.pid);
                if (other && other->policy == ActivationPolicy::Regular && table_->onScreenLocked(w) && w.layer == 0) {
                    table_->activateLocked(w.pid, out);
                    break;
                }
            }
        }
        table_->syncSystemWindowsLocked();
    }
    table_->send(out);
    return true;
}

bool Desk::activate(pid_t pid) {
    return table_->mutate([&](DeskWindowTable::Outbox& out) {
        if (!table_->appLocked(pid)) return false;
        table_->activateLocked(pid, out);
        return true;
    });
}

bool Desk::hide(pid_t pid) {
    return table_->mutate([&](DeskWindowTable::Outbox& out) {
        auto app = table_->appLocked(pid);
        if (!app) return false;
        // Hiding a hidden application succeeds without a second notification; false is kept for an
        // unknown pid.
        if (app->hidden) return true;
        app->hidden = true;
        table_->workspaceNoteLocked(NSWorkspaceDidHideApplicationNotification, pid, out);
        // Unlike terminate(), this activates no successor: frontmost stays empty until something
        // else is activated.
        if (table_->frontmost == pid) table_->frontmost.reset();
        return true;
    });
}

bool Desk::unhide(pid_t pid) {
    return table_->mutate([&](DeskWindowTable::Outbox& out) {
        auto app = table_->appLocked(pid);
        if (!app) return false;
        if (app->hidden) {
            app->hidden = false;
            table_->workspaceNoteLocked(NSWorkspaceDidUnhideApplicationNotification, pid, out);
        }
        return true;
    });
}

std::optional<DeskApplication> Desk::application(pid_t pid) const {
    std::lock_guard lock(table_->mutex);
    auto app = table_->appLocked(pid);
    // The result is a copy, so it shows the state at the time of the call and changing it does not
    // alter the desk.
    if (!app) return std::nullopt;
    return *app;
}

std::vector<DeskApplication> Desk::applications() const {
    std::lock_guard lock(table_->mutex);
    std::vector<DeskApplication> out;
    for (pid_t pid : table_->launchOrder)
        if (auto app = table_->appLocked(pid)) out.push_back(*app);
    return out;
}

std::optional<pid_t> Desk::frontmost() const {
    std::lock_guard lock(table_->mutex);
    return table_->frontmost;
}

bool Desk::setBehaviour(pid_t pid, double latency, bool hung) {
    std::lock_guard lock(table_->mutex);
    auto app = table_->appLocked(pid);
    if (!app) return false;
    app->latency = latency;
    app->hung = hung;
    return true;
}

bool Desk::setApplicationScript(pid_t pid, WindowScript script) {
    std::lock_guard lock(table_->mutex);
    auto app = table_->appLocked(pid);
    if (!app) return false;
    app->script = std::move(script);
    return true;
}

bool Desk::notifyApplication(pid_t pid, const std::string& notification) {
    return table_->mutate([&](DeskWindowTable::Outbox& out) {
        auto app = table_->appLocked(pid);
        if (!app) return false;
        // The name is passed on as given, without a check against a list of known ones.
        out.ax.push_back({pid, 0, notification});
        // Only the Dock's notifications touch showDesktop; the same name from another application
        // is merely forwarded.
        if (app->bundle == "com.apple.dock") {
            // Any other mode of the Dock (Mission Control, App Exposé, its exit) ends Show Desktop.
            table_->showDesktop = notification == "AXExposeShowDesktop";
            table_->syncSystemWindowsLocked();
        }
        return true;
    });
}

// Only announces a change of space; nothing in the table is altered.
void Desk::switchSpace() { workspaceCenter_.post(Notification{NSWorkspaceActiveSpaceDidChangeNotification, nullptr}); }

std::optional<pid_t> Desk::pidForName(const std::string& nameOrBundle) const {
    std::lock_guard lock(table_->mutex);
    // The match is exact and case-sensitive, on name or bundle. When two applications share a
    // name, the one launched earlier is returned.
    for (pid_t pid : table_->launchOrder) {
        auto app = table_->appLocked(pid);
        if (app && (app->name == nameOrBundle || app->bundle == nameOrBundle)) return pid;
    }
    return std::nullopt;
}

// ---- Notification Center.

std::string Desk::postBanner(DeskBanner banner) {
    // The application that shows banners is launched on demand, so the first banner also brings
    // its launch notification.
    if (!notifications_->running()) launch(DeskNotificationCenter::application());
    return notifications_->post(std::move(banner));
}

std::vector<DeskBanner> Desk::banners() const { return notifications_->banners(); }

bool Desk::closeBanner(const std::string& id) { return notifications_->close(id); }

void Desk::setNotificationListOpen(bool open) { notifications_->setListOpen(open); }

bool Desk::notificationListOpen() const { return notifications_->listOpen(); }

}  // namespace vorn
