// The simulated desk's windows in plain values, straight from its model: what the typed window
// interface reads and writes, with the applications' own rules for frames and none of
// Accessibility's messaging.
#include "Platform/simdesk/DeskAccessibility.h"
#include "Platform/simdesk/DeskWindowTable.h"

namespace vorn {

namespace {

// Another application's window that Accessibility would show (no own, chrome, desktop or hidden tab).
bool isClient(const DeskWindow& w) { return !w.own && !w.chrome && !w.desktop && !w.tabHidden; }

// Copies a window into a value the caller can keep after the lock is released; the maps it reads
// need the table's lock held. A window whose application is not in the map keeps the default name
// and focus.
ClientWindow describe(const DeskWindow& w, const std::map<pid_t, DeskApplication>& apps, std::optional<pid_t> frontmost) {
    ClientWindow out;
    out.id = w.number;
    out.pid = w.pid;
    out.role = w.role;
    out.subrole = w.subrole;
    out.title = w.title;
    if (auto app = apps.find(w.pid); app != apps.end()) {
        out.application = app->second.name;
        // Needs both: the application is frontmost and this is its focused window. The focused
        // window of an application in the background is not reported as focused.
        out.focused = frontmost == w.pid && app->second.focusedWindow == w.number;
    }
    out.frame = w.bounds;
    out.minimised = w.minimized;
    out.fullScreen = w.fullScreen;
    out.modal = w.modal;
    if (w.minSize) out.hints.minimum = *w.minSize;
    if (w.maxSize) out.hints.maximum = *w.maxSize;
    // Must come after the two lines above, as it overrides them: a fixed window of 400 by 300
    // reports 400 by 300 as both its minimum and maximum.
    if (w.fixedSize) out.hints.minimum = out.hints.maximum = w.bounds.size;
    out.fixedSize = w.fixedSize;
    out.buttons = w.buttons;
    out.sheets = w.sheets;
    out.nodes.reserve(w.children.size());
    for (const DeskNode& node : w.children) out.nodes.push_back(node.uid);
    return out;
}

}  // namespace

// Follows the stacking list rather than the map, whose order is by number. A number in the list
// without a window is passed over.
std::vector<ClientWindow> Desk::clientWindows() const {
    std::lock_guard lock(table_->mutex);
    std::vector<ClientWindow> out;
    for (uint32_t number : table_->order)
        if (auto it = table_->windows.find(number); it != table_->windows.end() && isClient(it->second))
            out.push_back(describe(it->second, table_->apps, table_->frontmost));
    return out;
}

// Applies the same filter as the list, so an own, chrome, desktop or hidden-tab window answers
// nothing, just like an unknown number.
std::optional<ClientWindow> Desk::clientWindow(uint32_t id) const {
    std::lock_guard lock(table_->mutex);
    auto it = table_->windows.find(id);
    if (it == table_->windows.end() || !isClient(it->second)) return std::nullopt;
    return describe(it->second, table_->apps, table_->frontmost);
}

bool Desk::setClientFrame(uint32_t id, CGRect frame) {
    // Size first, then position, as a window manager's two writes go: each as the application takes it.
    return table_->mutateWindow(id, [&](DeskWindow& w, DeskWindowTable::Outbox& out) {
        // The frame is left alone in full screen. The callback returns nothing, so it can't tell
        // the caller that the write was skipped.
        if (w.fullScreen) return;
        table_->writeFrameLocked(w, CGRect(w.bounds.origin, frame.size), false, out);
        // Reads the size again instead of using frame.size, because the first write may have
        // settled on another one. Passing the requested size here would bring the refused value
        // back.
        table_->writeFrameLocked(w, CGRect(frame.origin, w.bounds.size), true, out);
    });
}

// Wider than clientWindow: only own windows are left out, so chrome, the desktop and hidden tabs
// can be looked up by number.
std::optional<ClientWindow> Desk::accessibleWindow(uint32_t id) const {
    std::lock_guard lock(table_->mutex);
    auto it = table_->windows.find(id);
    if (it == table_->windows.end() || it->second.own) return std::nullopt;
    return describe(it->second, table_->apps, table_->frontmost);
}

std::optional<ClientWindow> Desk::accessibleWindowAt(CGPoint point, std::optional<pid_t> pid) const {
    std::lock_guard lock(table_->mutex);
    auto n = table_->topWindowAtLocked(point, pid);
    // An own window on top answers nothing; the search does not go on to what lies beneath it.
    if (!n || table_->windows.at(*n).own) return std::nullopt;
    return describe(table_->windows.at(*n), table_->apps, table_->frontmost);
}

// Keeps the current size and writes only the position, the second half of setClientFrame;
// resizeClient is the first half.
bool Desk::moveClient(uint32_t id, CGPoint origin) {
    return table_->mutateWindow(id, [&](DeskWindow& w, DeskWindowTable::Outbox& out) {
        if (!w.fullScreen) table_->writeFrameLocked(w, CGRect(origin, w.bounds.size), true, out);
    });
}

bool Desk::resizeClient(uint32_t id, CGSize size) {
    return table_->mutateWindow(id, [&](DeskWindow& w, DeskWindowTable::Outbox& out) {
        if (!w.fullScreen) table_->writeFrameLocked(w, CGRect(w.bounds.origin, size), false, out);
    });
}

bool Desk::setClientFullScreen(uint32_t id, bool fullScreen) { return setFullScreen(id, fullScreen); }

bool Desk::zoomClient(uint32_t id) {
    return table_->mutateWindow(id, [&](DeskWindow& w, DeskWindowTable::Outbox& out) {
        // Taken before the loop, since setting the frame moves the window and a later display
        // could then match as well. A window 400 wide at x = 1300 has its centre at 1500, so it
        // fills the display that starts at 1440, not the one holding its left edge. With the
        // centre on no display, nothing changes.
        CGPoint centre{w.bounds.midX(), w.bounds.midY()};
        for (auto& d : table_->displays)
            if (d.frame.contains(centre)) table_->setFrameLocked(w, table_->clampFrameLocked(w, table_->visibleLocked(d)), out);
    });
}

// Changes only the application's record of its main window; it neither reorders windows nor queues
// notices. False when the window or its application is unknown.
bool Desk::makeMainClient(uint32_t id) {
    std::lock_guard lock(table_->mutex);
    DeskWindow* w = table_->windowLocked(id);
    DeskApplication* app = w ? table_->appLocked(w->pid) : nullptr;
    if (!app) return false;
    app->mainWindow = id;
    return true;
}

bool Desk::focusWithinApplication(uint32_t id) {
    return table_->mutateWindow(id, [&](DeskWindow& w, DeskWindowTable::Outbox& out) { table_->focusLocked(w.pid, id, out); });
}

bool Desk::closeClient(uint32_t id) { return closeWindow(id); }

bool Desk::minimiseClient(uint32_t id, bool minimised) { return setMinimized(id, minimised); }

// Brings the window forward and makes it its application's main window, without asking for focus.
// A window with no known application is still raised and answers true.
bool Desk::raiseClient(uint32_t id) {
    std::lock_guard lock(table_->mutex);
    DeskWindow* w = table_->windowLocked(id);
    if (!w) return false;
    table_->toFrontLocked(id);
    if (DeskApplication* app = table_->appLocked(w->pid)) app->mainWindow = id;
    return true;
}

bool Desk::focusClient(uint32_t id) { return focusWindow(id); }

// The number returned is the handle that unsubscribe takes, so the caller has to keep it.
uint64_t Desk::subscribe(std::function<void(const WindowEvent&)> handler) { return events_.subscribe(std::move(handler)); }

void Desk::unsubscribe(uint64_t subscription) { events_.unsubscribe(subscription); }

// ---- Accessibility's messages and the trees inside the applications (DeskAccessibility).

AXError Desk::messageApplication(pid_t pid, double timeout) {
    // A timeout of zero or less means the desk's default, read atomically at the time of the call.
    return accessibility_->message(pid, timeout > 0 ? timeout : defaultTimeout_.load());
}

std::optional<ClientNode> Desk::clientNode(uint32_t window, const ClientNodePath& node) const {
    return accessibility_->node(window, node);
}

bool Desk::performNodeAction(uint32_t window, const ClientNodePath& node, const std::string& action) {
    return accessibility_->performNodeAction(window, node, action);
}

std::optional<ClientApplication> Desk::clientApplication(pid_t pid) const { return accessibility_->application(pid); }

std::optional<pid_t> Desk::frontmostClientApplication() const { return frontmost(); }

bool Desk::activateApplication(pid_t pid) { return activate(pid); }

bool Desk::setApplicationHidden(pid_t pid, bool hidden) { return accessibility_->setHidden(pid, hidden); }

bool Desk::setEnhancedUserInterface(pid_t pid, bool on) { return accessibility_->setEnhancedUserInterface(pid, on); }

}  // namespace vorn
