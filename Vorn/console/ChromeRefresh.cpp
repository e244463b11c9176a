// What the consoles show, pushed from the window manager's state: each display's window list and
// workspace strip, the bar's application name, layout name and gap scale, and short flashes.
#include <algorithm>

#include "Platform/desk/NSWorkspace.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/windows/BarDragTap.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {

namespace {

bool pinnedByRule(const Managed& record) {
    using Kind = VornConfig::RuleAction::Kind;
    return record.hint && (record.hint->kind == Kind::centre || record.hint->kind == Kind::firstMaster ||
                           record.hint->kind == Kind::focus);
}

}  // namespace

bool WindowManager::pinnedOf(WindowID id) {
    auto it = windows.find(id);
    if (it != windows.end() && pinnedByRule(it->second)) return true;
    DisplayState* holder = display(id);
    return holder && holder->currentSpace().master.centre.count(id) > 0;
}

void WindowManager::refreshList(DisplayState& display) {
    // A workspace holding only a float is occupied too: the float is parked there while it is hidden.
    std::set<int> occupied = display.occupied();
    for (const auto& [id, w] : windows)
        if (w.floating && !w.exempt && w.display == display.key) occupied.insert(w.workspace);
    display.console().setWorkspaces(display.current, occupied);
    std::vector<ConsoleWindow::WindowItem> rows;
    // Ids without a record get no row but keep their number, so accents follow tree positions.
    auto ids = display.currentSpace().tree.ids();
    for (size_t i = 0; i < ids.size(); ++i) {
        auto it = windows.find(ids[i]);
        if (it == windows.end()) continue;
        const Managed& w = it->second;
        rows.push_back({w.id, w.appName, w.bundleID, toColor(Theme::accent(int(i))), focused == w.id, false, false, w.away,
                        pinnedOf(w.id)});
    }
    std::vector<const Managed*> floats;
    // The floats in sight: those of the shown workspace and the exempt ones, which float over all.
    for (const auto& [id, w] : windows)
        if (w.floating && w.display == display.key && (w.exempt || w.workspace == display.current)) floats.push_back(&w);
    std::stable_sort(floats.begin(), floats.end(),
                     [](const Managed* a, const Managed* b) { return a->appName < b->appName; });
    for (const Managed* w : floats) {
        bool exempt = w->bundleID && (builtinExempt().count(*w->bundleID) || exemptApps.count(*w->bundleID));
        rows.push_back({w->id, w->appName, w->bundleID, toColor(Theme::accent(1)), focused == w->id, true, exempt, false,
                        false});
    }
    display.console().setWindows(rows);
    publishConsoleRects();
}

void WindowManager::refreshAllLists() {
    for (auto& [key, display] : displays) refreshList(*display);
}

void WindowManager::refreshBar(DisplayState& display, const std::optional<std::string>& appName) {
    std::optional<std::string> name = appName;
    if (!name && focused)
        if (auto it = windows.find(*focused); it != windows.end()) name = it->second.appName;
    if (!name)
        if (auto front = NSWorkspace::shared().frontmostApplication()) name = front->localizedName;
    const char* layout = display.currentSpace().layoutKind == LayoutKind::masterCenter ? "MASTER\u00B7C" : "DWINDLE";
    display.console().set(name, layout, gapScale);
}

void WindowManager::flashConsoles(const std::string& text) {
    for (auto& [key, display] : displays) display->console().flash(text, 2.2);
}

void WindowManager::setConsoleVisible(DisplayState& display, bool visible) {
    if (visible) display.console().orderFrontRegardless();
    else display.console().orderOut();
}

}  // namespace vorn
