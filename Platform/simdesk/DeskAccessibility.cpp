/*
 * Answers Accessibility requests for the simulated applications from the window table shared with
 * the rest of the desk. A message first costs the caller the application's latency on the desk's
 * clock, and that wait happens without the table's mutex. Reads then take the mutex and return
 * plain copies, so no pointer into the table leaves it. Changes that may have to notify someone go
 * through the table's mutate call, which supplies the outbox for the notes.
 */
#include "Platform/simdesk/DeskAccessibility.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

#include "Platform/simdesk/DeskNotificationCenter.h"
#include "Platform/simdesk/DeskWindowTable.h"

namespace vorn {

// On a manual clock, a wait of 0.25 begun at 10.0 on another thread ends once the clock reads
// 10.25 or more.
void DeskAccessibility::waitOnClock(double seconds) {
    if (seconds <= 0) return;
    Clock& clock = table_.main.clock();
    if (!clock.isManual()) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        return;
    }
    // A call made on the main loop's own thread would wait for a clock only that thread moves: the
    // desk moves it by the latency instead, and the loop's timers catch up on its next turn.
    if (table_.main.isLoopThread()) {
        if (auto* manual = dynamic_cast<ManualClock*>(&clock)) {
            manual->advance(seconds);
            return;
        }
    }
    // The simulated application answers when the desk's clock has moved on far enough.
    double deadline = clock.now() + seconds;
    // Counts only callers blocked on a manual clock, so a test can see that one is waiting before
    // it advances the time.
    ++waiting_;
    while (clock.now() < deadline) std::this_thread::sleep_for(std::chrono::microseconds(200));
    --waiting_;
}

// A hang is treated as infinite latency, so it outlasts any finite timeout. With latency 0.3 and
// timeout 0.25 the caller waits 0.25 and gets the error; a latency equal to the timeout still
// succeeds. An application that is not running fails at once.
AXError DeskAccessibility::message(pid_t pid, double timeout) {
    double latency;
    {
        // The lock ends with this block: waiting while holding it would stall every other thread
        // that needs the table.
        std::lock_guard lock(table_.mutex);
        auto app = table_.appLocked(pid);
        if (!app) return kAXErrorCannotComplete;
        latency = app->hung ? std::numeric_limits<double>::infinity() : app->latency;
    }
    if (latency > timeout) {
        waitOnClock(timeout);
        return kAXErrorCannotComplete;
    }
    waitOnClock(latency);
    return kAXErrorSuccess;
}

namespace {

// Searches depth first. The result points into the tree's own vectors, so it holds only while the
// mutex is held and no siblings are added or removed.
const DeskNode* nodeWithUid(const std::vector<DeskNode>& level, uint64_t uid) {
    for (const DeskNode& n : level) {
        if (n.uid == uid) return &n;
        if (const DeskNode* found = nodeWithUid(n.children, uid)) return found;
    }
    return nullptr;
}

// Children are given as identities, not nested copies, so a caller descends one level per request.
ClientNode describeNode(const DeskNode& n) {
    ClientNode out;
    out.role = n.role;
    out.subrole = n.subrole;
    out.title = n.title;
    out.description = n.description;
    out.identifier = n.identifier;
    out.value = n.value;
    out.actions = n.actions;
    out.children.reserve(n.children.size());
    for (const DeskNode& child : n.children) out.children.push_back(child.uid);
    return out;
}

}  // namespace

// The caller must hold the table's mutex. This application's own windows and empty paths find
// nothing, even when an identity is given. Without an identity, path {1, 0} means the first child
// of the window's second child.
DeskNode* DeskAccessibility::nodeLocked(uint32_t window, const ClientNodePath& node) const {
    auto it = table_.windows.find(window);
    if (it == table_.windows.end() || it->second.own || node.path.empty()) return nullptr;
    // A node with an identity stays itself while its siblings come and go; once gone, it is gone.
    if (node.identity != 0) return const_cast<DeskNode*>(nodeWithUid(it->second.children, node.identity));
    std::vector<DeskNode>* level = &it->second.children;
    DeskNode* found = nullptr;
    for (int i : node.path) {
        if (i < 0 || size_t(i) >= level->size()) return nullptr;
        found = &(*level)[i];
        level = &found->children;
    }
    return found;
}

std::optional<ClientNode> DeskAccessibility::node(uint32_t window, const ClientNodePath& node) const {
    std::lock_guard lock(table_.mutex);
    const DeskNode* n = nodeLocked(window, node);
    if (!n) return std::nullopt;
    return describeNode(*n);
}

bool DeskAccessibility::performNodeAction(uint32_t window, const ClientNodePath& node, const std::string& action) {
    bool done = false;
    table_.mutate([&](DeskWindowTable::Outbox& out) {
        DeskNode* n = nodeLocked(window, node);
        if (!n) return false;
        // Asked first, because a banner's action may remove the node; n must not be touched after
        // this succeeds.
        if (notifications_.performActionLocked(*n, action, out)) {
            done = true;  // the notification is gone
        } else if (action == "AXPress") {
            ++n->presses;
            done = true;
        } else {
            // Any other action succeeds if the node lists it, but changes nothing in the node.
            done = std::find(n->actions.begin(), n->actions.end(), action) != n->actions.end();
        }
        return done;
    });
    return done;
}

std::optional<ClientApplication> DeskAccessibility::application(pid_t pid) const {
    std::lock_guard lock(table_.mutex);
    auto it = table_.apps.find(pid);
    if (it == table_.apps.end() || it->second.terminated) return std::nullopt;
    const DeskApplication& app = it->second;
    ClientApplication out;
    out.pid = pid;
    out.name = app.name;
    out.hidden = app.hidden;
    out.frontmost = table_.frontmost == pid;
    out.enhancedUserInterface = app.enhancedUserInterface;
    // The remembered number can outlast its window, so it is passed on only while the table still
    // has that window.
    if (app.focusedWindow && table_.windows.count(*app.focusedWindow)) out.focusedWindow = app.focusedWindow;
    if (app.mainWindow && table_.windows.count(*app.mainWindow)) out.mainWindow = app.mainWindow;
    out.windows = table_.appWindowsLocked(pid);
    for (uint32_t n : table_.order) {
        // Relies on every number in the order having a window entry; at() throws otherwise.
        const DeskWindow& w = table_.windows.at(n);
        if (w.pid == pid && w.chrome && !w.children.empty()) out.treeWindows.push_back(n);
    }
    return out;
}

bool DeskAccessibility::setHidden(pid_t pid, bool hidden) {
    return table_.mutate([&](DeskWindowTable::Outbox& out) {
        auto app = table_.appLocked(pid);
        if (!app) return false;
        // Repeating the current state succeeds without posting a second notification.
        if (app->hidden != hidden) {
            app->hidden = hidden;
            table_.workspaceNoteLocked(hidden ? "NSWorkspaceDidHideApplicationNotification"
                                            : "NSWorkspaceDidUnhideApplicationNotification",
                                     pid, out);
        }
        return true;
    });
}

bool DeskAccessibility::setEnhancedUserInterface(pid_t pid, bool on) {
    std::lock_guard lock(table_.mutex);
    auto app = table_.appLocked(pid);
    if (!app) return false;
    app->enhancedUserInterface = on;
    return true;
}

}  // namespace vorn
