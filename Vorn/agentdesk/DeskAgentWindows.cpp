/*
 * Turns the agent side's window requests into calls on the window manager, its workspaces, its
 * navigation and its consoles. No window state is kept here: each answer is read afresh from the
 * manager's window table, focus and displays. The one request with logic of its own is the search
 * for an anchor window, which asks running applications over accessibility before falling back to
 * the table and then to the focus.
 */
#include "Vorn/agentdesk/DeskAgentWindows.h"

#include "Platform/desk/NSRunningApplication.h"
#include "Vorn/agents/DeskAgents.h"
#include "Vorn/desk/DocumentOpener.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/ring/DeskNavigation.h"
#include "Vorn/windows/ConsoleWindows.h"
#include "Vorn/windows/DeskCore.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "Vorn/windows/DisplayState.h"
#include "Vorn/windows/PrivateAX.h"

namespace vorn {

void DeskAgentWindows::addTile(const std::shared_ptr<Window>& window, const std::string& name) {
    wm_.addNative(window, name);
}

void DeskAgentWindows::removeTile(WindowID id) { wm_.remove(id); }

void DeskAgentWindows::goTo(WindowID id) { wm_.navigation->goTo(id, std::nullopt); }

void DeskAgentWindows::moveToWorkspace(WindowID id, int workspace) { wm_.workspaces->moveWindow(id, workspace); }

// Nothing comes back for a window the manager does not hold, so a caller can tell that from a real
// workspace number.
std::optional<int> DeskAgentWindows::workspaceOf(WindowID id) {
    auto it = wm_.windows.find(id);
    if (it == wm_.windows.end()) return std::nullopt;
    return it->second.workspace;
}

std::optional<WindowID> DeskAgentWindows::anchorWindow(const std::vector<int32_t>& pids) {
    return anchorWindow(wm_, pids);
}

std::optional<WindowID> DeskAgentWindows::anchorWindow(DeskCore& wm, const std::vector<int32_t>& pids) {
    // Eight processes at most, each asked once: a hung application costs one time-out per command.
    size_t asked = 0;
    // The order of `pids` is the order of preference, since the first process with a managed
    // window ends the search.
    for (int32_t pid : pids) {
        if (asked == 8) break;
        auto app = NSRunningApplication::withProcessIdentifier(pid);
        // Processes that are gone, ending or not regular applications are passed over before the
        // count. Shells and helpers in the list therefore use up none of the eight: with three
        // helpers ahead of ten applications, the first eight applications are still asked.
        if (!app || app->isTerminated || app->activationPolicy != ActivationPolicy::Regular) continue;
        ++asked;
        AXUIElementRef element = AXUIElementCreateApplication(pid);
        AXUIElementSetMessagingTimeout(element, 0.25f);
        CFValue value;
        // The focused window counts only if the manager holds it; a window it does not hold falls
        // through to the table search below.
        if (AXUIElementCopyAttributeValue(element, "AXFocusedWindow", &value) == kAXErrorSuccess)
            if (const AXUIElementRef* window = value.element())
                if (auto id = PrivateAX::windowNumber(*window); id && wm.windows.count(*id)) return *id;
        // When accessibility gives no usable window, whichever window of this process the table
        // yields first is taken.
        for (const auto& [id, record] : wm.windows)
            if (record.pid == pid) return id;
    }
    if (wm.focused && wm.windows.count(*wm.focused)) return *wm.focused;
    return std::nullopt;
}

void DeskAgentWindows::scheduleLayout() { wm_.scheduleLayout(); }

void DeskAgentWindows::flash(const std::string& text) { wm_.consoleWindows->flash(text); }

// A console is repainted only when the names differ from those it last showed, so repeated calls
// with the same list cost no painting. The rectangles are published once, after all the displays,
// whether or not a console changed.
void DeskAgentWindows::showBlocked(const std::vector<std::string>& names) {
    for (auto& [key, display] : wm_.displays) {
        auto console = display->consolePtr();
        if (!console || console->s.lastBlocked == names) continue;
        console->s.lastBlocked = names;
        console->paintComms();
    }
    wm_.consoleWindows->publishRects();
}

std::optional<WindowID> DeskAgentWindows::bridgeWindow() { return wm_.bridgeWindow; }

void DeskAgentWindows::setBridgeWindow(std::optional<WindowID> id) { wm_.bridgeWindow = id; }

void DeskAgentWindows::showDocument(const std::string& path) {
    if (documents_) documents_->openDocument(path);
}

// The cast is to a reference, so `agentHooks` must be set, and hooks of another type throw
// `std::bad_cast` instead of giving null.
DeskAgents& deskAgents(DeskCore& wm) { return dynamic_cast<DeskAgents&>(*wm.agentHooks); }

}  // namespace vorn
