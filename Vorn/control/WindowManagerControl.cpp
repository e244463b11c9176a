/*
 * Carries control commands to the window manager. Methods that need it lock wm_ for the whole
 * call, so it cannot be destroyed midway, and fall back to false, an empty value or a noManager
 * refusal when it is gone. Reports are built by DeskReports, while workspace, focus and key
 * actions also need `actions`, which may be null. The shown binding text is the exception: it
 * comes from the shared hot-key table and needs no manager.
 */
#include "Vorn/agents/DeskAgents.h"
#include "Vorn/agents/TermSessions.h"
#include "Vorn/control/WindowManagerControl.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "Vorn/comms/CommsWatcher.h"
#include "Vorn/comms/DeskComms.h"
#include "Vorn/control/CommsCommand.h"
#include "Vorn/control/DeskReports.h"
#include "Vorn/control/TermCommand.h"
#include "Vorn/input/Hotkeys.h"
#include "Vorn/windows/UserActions.h"
#include "Vorn/windows/DeskCommands.h"
#include "Vorn/windows/DeskObservation.h"
#include "Vorn/windows/DeskCore.h"
#include "Vorn/tiles/DeskServiceParts.h"

namespace vorn {

// An absent `on` is passed through as it is, leaving its meaning to the manager's commands.
bool WindowManagerControl::setCentre(uint32_t id, std::optional<bool> on) {
    auto wm = wm_.lock();
    return wm && wm->commands->setCentre(id, on);
}

bool WindowManagerControl::isCentre(uint32_t id) {
    auto wm = wm_.lock();
    return wm && wm->commands->isCentre(id);
}

bool WindowManagerControl::swapWindows(uint32_t a, uint32_t b) {
    auto wm = wm_.lock();
    return wm && wm->swapWindows(a, b);
}

nlohmann::json WindowManagerControl::cliStatus() {
    auto wm = wm_.lock();
    return wm ? DeskReports::cliStatus(*wm) : nlohmann::json::object();
}

// Tells whether moving the pointer alone could change which display the status describes. It
// repeats the manager's order of choice, so the two must be changed together.
bool WindowManagerControl::statusFollowsPointer() {
    auto wm = wm_.lock();
    if (!wm) return false;
    // The active display as the manager picks it: the focused window's, else the one under the
    // pointer, else the first in display order. A sole display that is also first in that order is
    // picked wherever the pointer is.
    if (wm->focused)
        if (auto record = wm->windows.find(*wm->focused); record != wm->windows.end())
            if (wm->displays.count(record->second.display)) return false;
    // Reached when no window is focused, or when the focused window or its display is no longer in
    // the tables.
    if (wm->displays.empty()) return false;
    if (wm->displays.size() > 1) return true;
    const std::string& sole = wm->displays.begin()->first;
    // The sole display depends on the pointer only while it is absent from the display order,
    // since otherwise the last fallback picks it anyway.
    return std::find(wm->displayOrder.begin(), wm->displayOrder.end(), sole) == wm->displayOrder.end();
}

// Falls back to an empty array, not an object, so the reply keeps the type of a list.
nlohmann::json WindowManagerControl::cliWindows() {
    auto wm = wm_.lock();
    return wm ? DeskReports::cliWindows(*wm) : nlohmann::json::array();
}

nlohmann::json WindowManagerControl::cliLayout() {
    auto wm = wm_.lock();
    return wm ? DeskReports::cliLayout(*wm) : nlohmann::json::object();
}

Observability WindowManagerControl::observability() {
    auto wm = wm_.lock();
    if (!wm) return {};
    // The manager has its own type of the same name, so the three flags are copied across one by
    // one.
    DeskCore::Observability seen = wm->observability();
    return Observability{seen.observable, seen.locked, seen.asleep};
}

void WindowManagerControl::switchWorkspace(int index) {
    if (auto wm = wm_.lock(); wm && actions) actions->switchWorkspace(index);
}

void WindowManagerControl::focus(int offset) {
    // Only the sign counts: 3 moves one step forward, while 0 and negative offsets move one step
    // back.
    if (auto wm = wm_.lock(); wm && actions && actions->canPerform())
        actions->perform(offset > 0 ? Hotkeys::Action::focusNext : Hotkeys::Action::focusPrev);
}

// Three separate passes keep the order of preference across the whole table. In a single loop, an
// early window titled `42` could win over a later one whose number is 42.
std::optional<uint32_t> WindowManagerControl::resolveWindow(const std::string& word) {
    auto wm = wm_.lock();
    if (!wm || word.empty()) return std::nullopt;
    // A window number, else the first window of an application, else a window by its title.
    for (const auto& [id, record] : wm->windows)
        if (std::to_string(id) == word) return id;
    for (const auto& [id, record] : wm->windows)
        if (record.appName == word) return id;
    for (const auto& [id, record] : wm->windows)
        if (DeskReports::titleOf(*wm, id) == word) return id;
    return std::nullopt;
}

void WindowManagerControl::rearmObservers(const std::string& reason) {
    if (auto wm = wm_.lock()) wm->observation->rearmObservers(reason);
}

// The action itself is not looked at, so the answer is the same for each.
bool WindowManagerControl::canPerform(Hotkeys::Action) const {
    auto wm = wm_.lock();
    return wm && actions && actions->canPerform();
}

void WindowManagerControl::performAction(Hotkeys::Action action) {
    // The check is repeated here, so a caller that skipped canPerform, or asked too early, still
    // cannot run an action at a bad moment.
    if (auto wm = wm_.lock(); wm && actions && actions->canPerform()) actions->perform(action);
}

std::string WindowManagerControl::bindingText(Hotkeys::Action action) {
    // The chord registered in the shared hot-key table, as the menu shows it.
    const Hotkeys::Registry* registry = Hotkeys::shared();
    // No table and no chord for the action both give an empty text, so a caller cannot tell them
    // apart.
    if (!registry) return "";
    auto chord = registry->chords().find(action);
    return chord == registry->chords().end() ? "" : chord->second.display;
}

CommandResult WindowManagerControl::cliComms(const std::vector<std::string>& words) {
    auto wm = wm_.lock();
    // The watcher can be missing while the manager lives; testing it here is what allows the
    // dereference below.
    if (!wm || !deskServiceParts(*wm).deskComms->watcher) return CommandResult::refusal(ReplyCode::noManager, "comms: no window manager");
    return CommsCommand::run(*deskServiceParts(*wm).deskComms->watcher, words);
}

CommandResult WindowManagerControl::cliTerm(const std::vector<std::string>& words) {
    auto wm = wm_.lock();
    if (!wm) return CommandResult::refusal(ReplyCode::noManager, "term: no window manager");
    return TermCommand::run(deskAgents(*wm), words);
}

}  // namespace vorn
