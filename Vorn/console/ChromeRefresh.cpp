// What the consoles show, pushed from the window manager's state through the consoles' part: each
// display's window list and workspace strip, the bar's application name, layout name and gap scale,
// the seam band, the widget set, a new look and the flashes.
#include <algorithm>

#include "Platform/desk/NSWorkspace.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/console/DeskConsoleWindows.h"
#include "Vorn/console/MachineReadings.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/RailsWindow.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/windows/HandlesWindow.h"
#include "Vorn/windows/BackendWindows.h"
#include "Vorn/windows/BarDragTap.h"
#include "Vorn/windows/BuiltinExempt.h"
#include "Vorn/windows/DeskCore.h"
#include "VornCore/layout/RailName.h"

namespace vorn {

void DeskConsoleWindows::refreshList(DisplayState& display) {
    // A workspace holding only a float is occupied too: the float is parked there while it is hidden.
    std::set<int> occupied = display.occupied();
    std::set<int> attention;  // the workspaces of windows asking for the user
    for (const auto& [id, w] : wm.windows) {
        if (w.display != display.key) continue;
        if (w.floating && !w.exempt) occupied.insert(w.workspace);
        if (wm.backendWindows && wm.backendWindows->asksAttention(id)) attention.insert(w.workspace);
    }
    display.console().setWorkspaces(display.current, occupied, attention);
    std::vector<ConsoleWindow::WindowItem> rows;
    // Ids without a record get no row but keep their number, so accents follow tree positions.
    auto ids = display.currentSpace().tree.ids();
    for (size_t i = 0; i < ids.size(); ++i) {
        auto it = wm.windows.find(ids[i]);
        if (it == wm.windows.end()) continue;
        const Managed& w = it->second;
        rows.push_back({w.id, w.appName, w.bundleID, toColor(Theme::accent(int(i))), wm.focused == w.id, false, false, w.away,
                        wm.pinnedOf(w.id)});
    }
    std::vector<const Managed*> floats;
    // The floats in sight: those of the shown workspace and the exempt ones, which float over all.
    for (const auto& [id, w] : wm.windows)
        if (w.floating && w.display == display.key && (w.exempt || w.workspace == display.current)) floats.push_back(&w);
    std::stable_sort(floats.begin(), floats.end(),
                     [](const Managed* a, const Managed* b) { return a->appName < b->appName; });
    for (const Managed* w : floats) {
        bool exempt = w->bundleID && (builtinExempt().count(*w->bundleID) || wm.exemptApps.count(*w->bundleID));
        rows.push_back({w->id, w->appName, w->bundleID, toColor(Theme::accent(1)), wm.focused == w->id, true, exempt, false,
                        false});
    }
    std::vector<RailName::Row> named;
    for (const auto& row : rows) {
        const Managed& w = wm.windows.at(WindowID(row.id));
        named.push_back({w.appName, wm.backendWindows ? wm.backendWindows->title(w.id).value_or("") : ""});
    }
    const std::vector<std::string> names = RailName::rowNames(named);
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].name = names[i];
        rows[i].attention = wm.backendWindows && wm.backendWindows->asksAttention(WindowID(rows[i].id));
        if (wm.backendWindows) wm.backendWindows->showsName(WindowID(rows[i].id), names[i]);
    }
    display.console().setWindows(rows);
    publishRects();
    // The rows lay the ambient panel out again, which may bring its instruments or take them away.
    if (readings) readings->readoutsMoved();
}

// The consoles' part of the bar tap's hit-test data: the rectangles a click on a console means
// something, and its window rows with their windows, so that a press there is the chrome's and a row
// dragged out of a console carries its window. Nothing of a console shows while the chrome is off or
// the plain look is on, so both lists are empty then.
void DeskConsoleWindows::publishRects() {
    std::vector<Rect> rows;
    std::vector<BarDragTap::DragRow> dragRows;
    if (wm.chromeOn && !Theme::plain) {
        for (const auto& key : wm.displayOrder) {
            auto found = wm.displays.find(key);
            if (found == wm.displays.end()) continue;
            ConsoleWindow& console = found->second->console();
            for (const Rect& r : clickRects(console)) rows.push_back(r);
            for (const auto& [r, id] : this->dragRows(console)) dragRows.push_back({r, id});
        }
    }
    wm.barTap->feedRows(std::move(rows), std::move(dragRows));
}

void DeskConsoleWindows::refreshAllLists() {
    for (auto& [key, display] : wm.displays) refreshList(*display);
}

void DeskConsoleWindows::refreshBar(DisplayState& display, const std::optional<std::string>& appName) {
    std::optional<std::string> name = appName;
    if (!name && wm.focused)
        if (auto it = wm.windows.find(*wm.focused); it != wm.windows.end()) name = it->second.appName;
    if (!name)
        if (auto front = NSWorkspace::shared().frontmostApplication()) name = front->localizedName;
    const char* layout = display.currentSpace().layoutKind == LayoutKind::masterCenter ? "MASTER\u00B7C" : "DWINDLE";
    display.console().set(name, layout, wm.gapScale);
}

void DeskConsoleWindows::refreshBars(const std::optional<std::string>& appName) {
    for (auto& [key, shown] : wm.displays) refreshBar(*shown, appName);
}

void DeskConsoleWindows::flash(const std::string& text) {
    for (auto& [key, display] : wm.displays) display->console().flash(text, 2.2);
}

void DeskConsoleWindows::setVisible(DisplayState& display, bool visible) {
    if (visible) display.console().orderFrontRegardless();
    else display.console().orderOut();
    if (readings) readings->readoutsMoved();
}

void DeskConsoleWindows::refreshBand(DisplayState& display) {
    // The outer band the seam notch is cut into: the outer gap, halved or gone with the gap scale,
    // and none without the standard chrome.
    const bool standard = wm.chromeOn && !Theme::plain;
    display.console().setBandOuter(!standard || wm.gapScale == GapScale::off ? 0
                                   : wm.gapScale == GapScale::half          ? Theme::gapsOuter / 2
                                                                            : Theme::gapsOuter);
}

void DeskConsoleWindows::retheme() {
    for (const auto& key : wm.displayOrder) {
        auto found = wm.displays.find(key);
        if (found == wm.displays.end()) continue;
        found->second->console().retheme();
        wm.renderChrome(*found->second, true);
        refreshBar(*found->second, std::nullopt);
    }
    publishRects();
    // A new look or widget set may show other readouts.
    if (readings) readings->readoutsMoved();
}

void DeskConsoleWindows::onWidgetToggle(const std::string& key, bool on) {
    std::set<std::string> off = ConsoleWindow::widgetsOff;
    if (on) off.erase(key);
    else off.insert(key);
    std::vector<std::string> listed;
    for (auto widget : VornConfig::widgetKeys)
        if (off.count(std::string(widget))) listed.emplace_back(widget);
    // A refused write changes nothing on screen either: the console would disagree with the file.
    if (!wm.configFile().setStringArray("widgets", "off", listed)) return;
    applyWidgets(off);
}

void DeskConsoleWindows::applyWidgets(const std::set<std::string>& off) {
    if (off == widgetsOff()) return;
    setWidgetsOff(off);
    retheme();
    std::string names;
    for (const auto& key : VornConfig::widgetKeys)
        if (off.count(std::string(key))) names += (names.empty() ? "" : ", ") + std::string(key);
    Log::info("widgets: off = [" + names + "]");
}

}  // namespace vorn
