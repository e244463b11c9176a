// The simulated applications as Accessibility meets them: every message waits for the application's
// latency on the desk's clock and gives up at the messaging time-out (a hung one never answers), and
// the applications, their windows and the trees inside them are read and written as values.
#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

#include "Platform/simdesk/DeskInternals.h"

namespace vorn {

void Desk::Internals::waitOnClock(double seconds) {
    if (seconds <= 0) return;
    Clock& clock = desk.main_.clock();
    if (!clock.isManual()) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        return;
    }
    // A call made on the main loop's own thread would wait for a clock only that thread moves: the
    // desk moves it by the latency instead, and the loop's timers catch up on its next turn.
    if (desk.main_.isLoopThread()) {
        if (auto* manual = dynamic_cast<ManualClock*>(&clock)) {
            manual->advance(seconds);
            return;
        }
    }
    // The simulated application answers when the desk's clock has moved on far enough.
    double deadline = clock.now() + seconds;
    ++waitingMessages;
    while (clock.now() < deadline) std::this_thread::sleep_for(std::chrono::microseconds(200));
    --waitingMessages;
}

AXError Desk::messageApplication(pid_t pid, double timeout) {
    double latency;
    {
        std::lock_guard lock(in_->mutex);
        auto app = in_->appLocked(pid);
        if (!app) return kAXErrorCannotComplete;
        latency = app->hung ? std::numeric_limits<double>::infinity() : app->latency;
    }
    if (timeout <= 0) timeout = defaultTimeout_.load();
    if (latency > timeout) {
        in_->waitOnClock(timeout);
        return kAXErrorCannotComplete;
    }
    in_->waitOnClock(latency);
    return kAXErrorSuccess;
}

namespace {

const DeskNode* nodeWithUid(const std::vector<DeskNode>& level, uint64_t uid) {
    for (const DeskNode& n : level) {
        if (n.uid == uid) return &n;
        if (const DeskNode* found = nodeWithUid(n.children, uid)) return found;
    }
    return nullptr;
}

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

DeskNode* Desk::Internals::nodeLocked(uint32_t window, const ClientNodePath& node) {
    auto it = windows.find(window);
    if (it == windows.end() || it->second.own || node.path.empty()) return nullptr;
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

std::optional<ClientNode> Desk::clientNode(uint32_t window, const ClientNodePath& node) const {
    std::lock_guard lock(in_->mutex);
    const DeskNode* n = in_->nodeLocked(window, node);
    if (!n) return std::nullopt;
    return describeNode(*n);
}

bool Desk::performNodeAction(uint32_t window, const ClientNodePath& node, const std::string& action) {
    bool done = false;
    in_->mutate([&](Internals::Outbox& out) {
        DeskNode* n = in_->nodeLocked(window, node);
        if (!n) return false;
        if (in_->performNotificationActionLocked(*n, action, out)) {
            done = true;  // the notification is gone
        } else if (action == "AXPress") {
            ++n->presses;
            done = true;
        } else {
            done = std::find(n->actions.begin(), n->actions.end(), action) != n->actions.end();
        }
        return done;
    });
    return done;
}

std::optional<ClientApplication> Desk::clientApplication(pid_t pid) const {
    std::lock_guard lock(in_->mutex);
    auto it = in_->apps.find(pid);
    if (it == in_->apps.end() || it->second.terminated) return std::nullopt;
    const DeskApplication& app = it->second;
    ClientApplication out;
    out.pid = pid;
    out.name = app.name;
    out.hidden = app.hidden;
    out.frontmost = in_->frontmost == pid;
    out.enhancedUserInterface = app.enhancedUserInterface;
    if (app.focusedWindow && in_->windows.count(*app.focusedWindow)) out.focusedWindow = app.focusedWindow;
    if (app.mainWindow && in_->windows.count(*app.mainWindow)) out.mainWindow = app.mainWindow;
    out.windows = in_->appWindowsLocked(pid);
    for (uint32_t n : in_->order) {
        const DeskWindow& w = in_->windows.at(n);
        if (w.pid == pid && w.chrome && !w.children.empty()) out.treeWindows.push_back(n);
    }
    return out;
}

std::optional<pid_t> Desk::frontmostClientApplication() const {
    std::lock_guard lock(in_->mutex);
    return in_->frontmost;
}

bool Desk::activateApplication(pid_t pid) { return activate(pid); }

bool Desk::setApplicationHidden(pid_t pid, bool hidden) {
    // As the application's own switch: no activation moves, only the workspace hears of it.
    return in_->mutate([&](Internals::Outbox& out) {
        auto app = in_->appLocked(pid);
        if (!app) return false;
        if (app->hidden != hidden) {
            app->hidden = hidden;
            in_->workspaceNoteLocked(hidden ? "NSWorkspaceDidHideApplicationNotification"
                                            : "NSWorkspaceDidUnhideApplicationNotification",
                                     pid, out);
        }
        return true;
    });
}

bool Desk::setEnhancedUserInterface(pid_t pid, bool on) {
    std::lock_guard lock(in_->mutex);
    auto app = in_->appLocked(pid);
    if (!app) return false;
    app->enhancedUserInterface = on;
    return true;
}

}  // namespace vorn
