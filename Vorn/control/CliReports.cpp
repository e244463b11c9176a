// The control socket's read-only reports of the window manager: the status object (also the hello's
// state), one row per managed window, and what the desk can be observed through.
#include "Vorn/control/DeskReports.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "Platform/desk/CGDisplay.h"
#include "Platform/desk/CGSession.h"
#include "Platform/ui/Window.h"
#include "Vorn/VornVersion.h"
#include "Vorn/control/DeskControl.h"
#include "Vorn/desk/LayoutExporter.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/windows/DeskPersistence.h"
#include "Vorn/windows/DeskPlacement.h"
#include "Vorn/windows/DeskSizes.h"
#include "Vorn/tiling/TabReader.h"
#include "Vorn/tiles/DeskTiles.h"
#include "Vorn/windows/AX.h"
#include "Vorn/windows/DeskCore.h"
#include "VornCore/desk/LayoutExport.h"
#include "VornCore/layout/MasterCenterPlacement.h"

namespace vorn::DeskReports {

namespace {

using json = nlohmann::json;

}  // namespace

// Gathers the whole object from one observability reading, so "observable", "locked" and
// "display_asleep" describe the same moment. The panels are listed by name only.
json cliStatus(DeskCore& wm) {
    DeskCore::Observability seen = wm.observability();
    const Palette& palette = Theme::palette();
    // With no active display the workspace is given as 1. Otherwise the zero-based index is raised
    // by one, so index 2 reads as 3.
    DisplayState* active = wm.activeDisplay();
    json panels = json::array();  // the map's keys are in ascending order already
    for (const auto& [name, panel] : wm.deskTiles->webPanels) panels.push_back(name);
    return {{"version", kAppVersion},
            {"theme", palette.qualifiedName()},
            {"family", std::string(rawValue(palette.family))},
            {"displays", wm.displays.size()},
            {"windows", wm.windows.size()},
            {"workspace", active ? active->current + 1 : 1},
            {"plain", Theme::plain},
            {"cassette", Theme::cassette},
            {"tv", wm.deskTiles->video != nullptr},
            {"panels", panels},
            {"observable", seen.observable},
            {"locked", seen.locked},
            {"display_asleep", seen.asleep},
            {"observable_falsifier", "ioreg -n Root -d1 | grep CGSSessionScreenIsLocked"}};
}

// A window with a native object gives its own title; the others are asked through their
// accessibility element. An unknown id, a missing element and a failed read all give the empty
// string, so a caller can't tell them apart. No time-outs are remembered here, unlike in
// titleWithin.
std::string titleOf(DeskCore& wm, WindowID id) {
    auto it = wm.windows.find(id);
    if (it == wm.windows.end()) return "";
    if (it->second.native) return it->second.native->title();
    if (!it->second.element) return "";
    return AX::string(it->second.element, "AXTitle").value_or("");
}

// The tests run in order of precedence: away wins over floating, and both win over any place in
// the layout. "tile" is the answer for everything that can't be placed more exactly, including an
// unknown id, a display that is gone and a layout other than master-centre.
std::string columnOf(DeskCore& wm, WindowID id) {
    auto it = wm.windows.find(id);
    if (it == wm.windows.end()) return "tile";
    const Managed& record = it->second;
    if (record.away) return "away";
    if (record.floating) return "float";
    auto shown = wm.displays.find(record.display);
    // The range check must come before the lookup below: a workspace of -1 cast to size_t would
    // become a huge index into spaces.
    if (shown == wm.displays.end() || record.workspace < 0 || record.workspace >= DisplayState::workspaceCount) return "tile";
    const WorkspaceState& space = *shown->second->spaces[size_t(record.workspace)];
    if (space.layoutKind != LayoutKind::masterCenter) return "tile";
    // Where the layout pass draws it on this tile: a medium tile stacks every side window on the
    // right, a narrow one puts them all in the centre.
    const double tileWidth = shown->second->tilingArea().w - 2 * wm.scaledGaps().outer;
    // The outer gap is taken off both sides first, so a 1920 wide area with a gap of 10 is placed
    // as 1900. The width decides the columns, which is why the answer is computed afresh and not
    // read from a stored side.
    const auto placed = MasterCenterPlacement::of(space.master, space.tree.ids(), tileWidth);
    auto holds = [id](const std::vector<WindowID>& ids) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    if (holds(placed.centre)) return "centre";
    if (holds(placed.sides.right)) return "right";
    if (holds(placed.sides.left)) return "left";
    return "tile";
}

// The title for a report over many windows. The caller owns the set of timed-out processes and
// passes the same one for each window: once a read times out, later windows of that pid get an
// empty title without being asked. Native windows are answered before that test and so keep their
// titles.
std::string titleWithin(DeskCore& wm, WindowID id, std::set<pid_t>& timedOut) {
    auto it = wm.windows.find(id);
    if (it == wm.windows.end()) return "";
    if (it->second.native) return it->second.native->title();
    if (!it->second.element || timedOut.count(it->second.pid)) return "";
    TabReader reader;
    std::string title = reader.text(it->second.element, "AXTitle").value_or("");
    if (reader.timedOut) timedOut.insert(it->second.pid);
    return title;
}

// Without an exporter the answer is an empty object, not null, so the reply keeps its type.
json cliLayout(DeskCore& wm) { return wm.persistence->layoutExporter ? wm.persistence->layoutExporter->cliLayout() : json::object(); }

// Builds one row per managed window, sorted by application. The keys "slot" and "learned_min"
// appear only when there is a value for them, so a reader must test for them.
json cliWindows(DeskCore& wm) {
    // A hung application costs one time-out per report, not one per window.
    std::set<pid_t> timedOut;
    // The rows point at the map's own records and copy nothing, so no window may be erased from
    // wm.windows while this list is in use.
    std::vector<const Managed*> rows;
    for (const auto& [id, record] : wm.windows) rows.push_back(&record);
    // The sort is stable, so windows of the same application keep the order they have in the map.
    std::stable_sort(rows.begin(), rows.end(), [](const Managed* a, const Managed* b) { return a->appName < b->appName; });
    json out = json::array();
    for (const Managed* w : rows) {
        json row = {{"id", w->id},
                    {"app", w->appName},
                    {"bundle", w->bundleID.value_or("")},
                    {"display", w->display},
                    {"workspace", w->workspace + 1},
                    {"floating", w->floating},
                    {"title", titleWithin(wm, w->id, timedOut)},
                    {"priority", std::string(rawValue(wm.placement->priority(*w)))},
                    {"column", columnOf(wm, w->id)},
                    {"pinned", wm.pinnedOf(w->id)}};
        // The radius key is present in each row; an unknown radius is written as 0.
        if (w->cornerRadius) row["radius"] = *w->cornerRadius;
        else row["radius"] = 0;
        // A slot is given only for a window on the workspace its display shows now, and only if
        // the effective frames hold it. A window on a hidden workspace has no slot.
        if (auto shown = wm.displays.find(w->display); shown != wm.displays.end() && shown->second->current == w->workspace) {
            const FrameMap& frames = shown->second->effectiveFrames;
            if (auto f = frames.find(w->id); f != frames.end())
                row["slot"] = {{"x", exportCoordinate(f->second.x)},
                               {"y", exportCoordinate(f->second.y)},
                               {"w", exportCoordinate(f->second.w)},
                               {"h", exportCoordinate(f->second.h)}};
        }
        // Learned minimums are kept by bundle id, so two windows of one application show the same
        // pair, and a window without a bundle id shows none.
        if (w->bundleID)
            if (auto learned = wm.sizes->learnedMin.find(*w->bundleID); learned != wm.sizes->learnedMin.end())
                row["learned_min"] = {{"w", exportCoordinate(learned->second.width)},
                                      {"h", exportCoordinate(learned->second.height)}};
        out.push_back(std::move(row));
    }
    return out;
}

}  // namespace vorn::DeskReports
