// The table's side of the displays: a change of the screen list rehomes the windows it left on no
// display and the pointer, keeps the system's own windows in step and tells the application.
#include <algorithm>

#include "Platform/desk/NSWorkspace.h"
#include "Platform/simdesk/DeskWindowTable.h"

namespace vorn {

uint64_t DeskWindowTable::nextDisplaysGeneration() {
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

void DeskWindowTable::screenParametersChanged() {
    // Later, on the main loop, as the system tells it; the job touches nothing of the desk.
    events.publish({}, true);
    main.post([] { NotificationCenter::defaultCenter().post(Notification{NSApplicationDidChangeScreenParametersNotification}); });
}

bool DeskWindowTable::changeDisplays(const std::function<bool()>& change) {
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

void DeskWindowTable::rehomeLocked(const std::vector<DeskDisplay>& before, Outbox& out) {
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

void DeskWindowTable::syncSystemWindowsLocked() {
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

}  // namespace vorn
