// The desk's windows: opening, closing, frames set by their applications, minimising, full screen,
// tabs, and this application's own windows in the shared number space.
#include <algorithm>

#include "Platform/simdesk/DeskWindowTable.h"

namespace vorn {

// Passes over numbers already in the table: with 7 and 8 taken and the counter at 7, it returns 9
// and leaves the counter at 10. The number gets no entry in the table, but the counter has moved
// past it.
uint32_t Desk::allocateWindowNumber() {
    std::lock_guard lock(table_->mutex);
    while (table_->windows.count(table_->nextNumber)) ++table_->nextNumber;
    return table_->nextNumber++;
}

// Opens a window for another application. Refuses a process the table does not know, this
// application itself, and a requested number that is taken; number 0 asks for the next free one.
std::optional<uint32_t> Desk::openWindow(DeskWindow window) {
    DeskWindowTable::Outbox out;
    uint32_t number;
    {
        std::lock_guard lock(table_->mutex);
        auto app = table_->appLocked(window.pid);
        if (!app || window.pid == selfPid_) return std::nullopt;
        if (window.number == 0) {
            while (table_->windows.count(table_->nextNumber)) ++table_->nextNumber;
            window.number = table_->nextNumber++;
        } else if (table_->windows.count(window.number)) {
            return std::nullopt;
        }
        number = window.number;
        if (!window.minSize && app->minSize) window.minSize = app->minSize;
        // The application's setting can only add the restriction: a window cannot opt out of a
        // fixed size its application has.
        window.fixedSize = window.fixedSize || app->fixedSize;
        if (!window.script) window.script = app->script;
        window.own = false;
        window.chrome = false;
        window.shown = window.appearAfter <= 0;
        // The table keeps a copy, so every field has to be settled above; later changes to the
        // local window would not reach it.
        table_->windows[number] = window;
        table_->order.insert(table_->order.begin(), number);
        // A desktop window is only listed: it gets no scheduled behaviour, no creation notice and
        // no focus.
        if (!window.desktop) {
            table_->scheduleBehavioursLocked(window, out);
            out.ax.push_back({window.pid, number, "AXWindowCreated"});
            if (!window.minimized && window.layer == 0) table_->focusLocked(window.pid, number, out);
        }
    }
    table_->send(out);
    return number;
}

bool Desk::closeWindow(uint32_t number) {
    return table_->mutateWindow(number, [&](DeskWindow&, DeskWindowTable::Outbox& out) { table_->destroyLocked(number, out); });
}

// The frame goes in as the application gave it, without the clamping that routeToApplications
// applies to a drag by the pointer.
bool Desk::setFrameByApplication(uint32_t number, CGRect frame) {
    return table_->mutateWindow(number, [&](DeskWindow& w, DeskWindowTable::Outbox& out) { table_->setFrameLocked(w, frame, out); });
}

bool Desk::setMinimized(uint32_t number, bool minimized) {
    return table_->mutateWindow(number,
                             [&](DeskWindow& w, DeskWindowTable::Outbox& out) { table_->minimizeLocked(w, minimized, out); });
}

bool Desk::setFullScreen(uint32_t number, bool fullScreen) {
    return table_->mutateWindow(number,
                             [&](DeskWindow& w, DeskWindowTable::Outbox& out) { table_->fullScreenLocked(w, fullScreen, out); });
}

// Changes the stacking only; neither the active application nor the focus moves, so there is
// nothing to send.
bool Desk::raiseWindow(uint32_t number) {
    std::lock_guard lock(table_->mutex);
    if (!table_->windowLocked(number)) return false;
    table_->toFrontLocked(number);
    return true;
}

// Takes the same three steps, in the same order, as a press on another application's window in
// routeToApplications.
bool Desk::focusWindow(uint32_t number) {
    return table_->mutateWindow(number, [&](DeskWindow& w, DeskWindowTable::Outbox& out) {
        table_->activateLocked(w.pid, out);
        table_->toFrontLocked(number);
        table_->focusLocked(w.pid, number, out);
    });
}

bool Desk::setTitle(uint32_t number, const std::string& title) {
    return table_->mutateWindow(number, [&](DeskWindow& w, DeskWindowTable::Outbox& out) {
        // An unchanged title queues no notice, so observers hear only of real changes.
        if (w.title == title) return;
        w.title = title;
        out.ax.push_back({w.pid, w.number, "AXTitleChanged"});
    });
}

bool Desk::setWindowScript(uint32_t number, WindowScript script) {
    return table_->mutateWindow(number, [&](DeskWindow& w, DeskWindowTable::Outbox& out) {
        // Read before the script is replaced, as the old one tells whether a drift is already
        // running. Going from an interval of 0 to 2 schedules one; going from 1 to 2 does not,
        // which would otherwise start a second beside the first.
        bool drifted = w.script && w.script->drift && w.script->driftEvery > 0;
        w.script = std::move(script);
        // A drift that starts now is scheduled now; one already running picks up the new offset.
        if (!drifted) table_->scheduleDriftLocked(w, out);
    });
}

bool Desk::setCornerRadius(uint32_t number, double radius) {
    // Written as a negation so that NaN is refused along with negative numbers; radius < 0 would
    // let NaN through.
    if (!(radius >= 0)) return false;
    std::lock_guard lock(table_->mutex);
    auto w = table_->windowLocked(number);
    if (!w || w->chrome) return false;
    w->cornerSize = CGSize{radius, radius};
    return true;
}

bool Desk::setSheets(uint32_t number, int sheets) {
    std::lock_guard lock(table_->mutex);
    auto w = table_->windowLocked(number);
    if (!w || w->own) return false;
    // A negative count is stored as 0.
    w->sheets = std::max(0, sheets);
    return true;
}

// Adds a tab as a copy of the given window, which becomes the hidden one while the new tab takes
// its place and the focus. An own window, or a tab that is itself hidden, is refused.
std::optional<uint32_t> Desk::addTab(uint32_t number, const std::string& title) {
    DeskWindowTable::Outbox out;
    uint32_t added;
    {
        std::lock_guard lock(table_->mutex);
        auto old = table_->windowLocked(number);
        if (!old || old->own || old->tabHidden) return std::nullopt;
        // The group is named after its first window and must be set before the copy, so that both
        // carry it. Window 12 gets group 12; a tab 13 made from it, and later tabs made from 13,
        // keep 12.
        if (!old->tabGroup) old->tabGroup = int(number);
        DeskWindow tab = *old;
        tab.title = title;
        tab.children.clear();
        tab.movesItself.reset();
        while (table_->windows.count(table_->nextNumber)) ++table_->nextNumber;
        tab.number = added = table_->nextNumber++;
        // Set after the copy was taken, or the new tab would be hidden too.
        old->tabHidden = true;
        // Relies on each window in the table having an entry in the order. Adding tab 13 to window
        // 12 turns 5, 12, 7 into 5, 13, 7, 12.
        auto pos = std::find(table_->order.begin(), table_->order.end(), number);
        *pos = added;
        table_->order.push_back(number);
        table_->windows[added] = tab;
        out.ax.push_back({tab.pid, added, "AXWindowCreated"});
        table_->focusLocked(tab.pid, added, out);
    }
    table_->send(out);
    return added;
}

// Fails for a window without a tab group. A tab that already shows counts as success, but is not
// focused again.
bool Desk::selectTab(uint32_t number) {
    DeskWindowTable::Outbox out;
    {
        std::lock_guard lock(table_->mutex);
        auto w = table_->windowLocked(number);
        if (!w || !w->tabGroup) return false;
        if (!w->tabHidden) return true;
        for (auto& [n, other] : table_->windows) {
            if (n == number || other.tabGroup != w->tabGroup || other.tabHidden) continue;
            other.tabHidden = true;
            // The visible tab may have been moved or resized while this one was hidden, so its
            // frame is taken over.
            w->bounds = other.bounds;
            auto pos = std::find(table_->order.begin(), table_->order.end(), n);
            auto mine = std::find(table_->order.begin(), table_->order.end(), number);
            // The tabs trade places, so the group keeps its depth: selecting 12 in 5, 13, 7, 12
            // gives 5, 12, 7, 13.
            std::iter_swap(pos, mine);
            // One tab of a group shows at a time, so the first visible one found is the one to
            // hide.
            break;
        }
        w->tabHidden = false;
        table_->focusLocked(w->pid, number, out);
    }
    table_->send(out);
    return true;
}

std::optional<uint32_t> Desk::topWindowAt(CGPoint point) const {
    std::lock_guard lock(table_->mutex);
    return table_->topWindowAtLocked(point, std::nullopt);
}

std::optional<DeskWindow> Desk::window(uint32_t number) const {
    std::lock_guard lock(table_->mutex);
    auto it = table_->windows.find(number);
    if (it == table_->windows.end()) return std::nullopt;
    return it->second;
}

// Copies in stacking order, front first. Hidden tabs and windows not yet shown are included, so
// callers must check those flags themselves.
std::vector<DeskWindow> Desk::windows() const {
    std::lock_guard lock(table_->mutex);
    std::vector<DeskWindow> out;
    for (uint32_t n : table_->order) out.push_back(table_->windows.at(n));
    return out;
}

// ---- Own windows.

uint32_t Desk::registerOwnWindow(DeskWindow window) {
    std::lock_guard lock(table_->mutex);
    // Unlike openWindow, a number already taken is replaced rather than refused, so the caller
    // must go on with the returned one.
    if (window.number == 0 || table_->windows.count(window.number)) {
        while (table_->windows.count(table_->nextNumber)) ++table_->nextNumber;
        window.number = table_->nextNumber++;
    }
    window.pid = selfPid_;
    window.own = true;
    table_->windows[window.number] = window;
    table_->order.insert(table_->order.begin(), window.number);
    return window.number;
}

// Only the fields below follow the caller's copy; others, such as the corner size, keep the
// table's value.
bool Desk::updateOwnWindow(const DeskWindow& window) {
    std::lock_guard lock(table_->mutex);
    auto mine = table_->windowLocked(window.number);
    if (!mine || !mine->own) return false;
    mine->bounds = window.bounds;
    mine->title = window.title;
    mine->layer = window.layer;
    mine->alpha = window.alpha;
    mine->shown = window.shown;
    mine->ignoresMouse = window.ignoresMouse;
    return true;
}

bool Desk::orderOwnWindow(uint32_t number, WindowOrder order) {
    std::lock_guard lock(table_->mutex);
    auto mine = table_->windowLocked(number);
    if (!mine || !mine->own) return false;
    auto& list = table_->order;
    // Removed first, so that the number stands in the order only once.
    list.erase(std::remove(list.begin(), list.end(), number), list.end());
    if (order == WindowOrder::front) list.insert(list.begin(), number);
    else list.push_back(number);
    return true;
}

bool Desk::unregisterOwnWindow(uint32_t number) {
    DeskWindowTable::Outbox out;
    std::lock_guard lock(table_->mutex);
    auto mine = table_->windowLocked(number);
    if (!mine || !mine->own) return false;
    table_->destroyLocked(number, out);
    return true;
}

}  // namespace vorn
