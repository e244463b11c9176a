// `arrange` (an agent's plan applied to a workspace of the active display, the desk saved first as
// "BEFORE-AGENT"), `undo` (that snapshot recalled) and `shape` (the master-centre shapes that fit,
// or a shape or dwindle preset applied).
#include "Vorn/control/DeskVerbs.h"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include "Platform/ui/Window.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/control/DeskReports.h"
#include "Vorn/desk/LayoutExporter.h"
#include "Vorn/base/Log.h"
#include "Vorn/windows/DeskCommands.h"
#include "Vorn/windows/DeskPersistence.h"
#include "Vorn/windows/DeskPlacement.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "Vorn/windows/ConsoleWindows.h"
#include "Vorn/windows/DeskCore.h"
#include "VornCore/control/ArrangeColumns.h"
#include "VornCore/control/VerbWords.h"
#include "VornCore/layout/ArrangePlan.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn::DeskVerbs {

namespace {

using json = nlohmann::json;

// Only reported in the replies here. The snapshot is saved and recalled under a constant of the
// same text in ArrangeSnapshot.cpp, so the two have to change together.
constexpr char kUndoName[] = "BEFORE-AGENT";

}  // namespace

// The refusals at the top return before anything on the desk has changed. After that, trouble with
// a single window is collected in `refused` and the command still succeeds. The steps build on
// each other: windows are parked, floated and unfloated first, then the tree is rebuilt from what
// is really tiled, and the layout is applied last.
CommandResult cliArrange(DeskCore& wm, const std::vector<std::string>& words) {
    std::string text(UnicodeText::trimWhite(VerbWords::joined(words)));
    // A bare `arrange` reaches the parser as a plan with no fields instead of as empty text.
    if (text.empty()) text = "{}";
    auto parsed = ArrangePlan::parse(text);
    if (!parsed) return CommandResult::refusal(ReplyCode::usage, "arrange: " + parsed.error().description);
    const ArrangePlan& plan = *parsed;
    DisplayState* display = wm.activeDisplay();
    if (!display) return CommandResult::refusal(ReplyCode::notFound, "no display");
    const std::string displayKey = display->key;

    // Has to come before the workspace switch and every move, or `undo` would bring back a
    // half-arranged desk. A snapshot that cannot be saved is logged and does not stop the command.
    snapshotBeforeAgent(wm);

    // Plans count workspaces from 1 and the desk from 0, so workspace 3 is index 2. The target is
    // read back from the display after the switch, not taken from the plan.
    if (plan.workspace && *plan.workspace - 1 != display->current) wm.workspaces->switchWorkspace(*plan.workspace - 1);
    const int target = display->current;

    // The live windows of the display: the target workspace's, and its floats of any workspace.
    std::set<pid_t> timedOut;
    std::vector<ArrangeWindow> live;
    for (const auto& [id, w] : wm.windows) {
        // Floats of other workspaces are let in so that a plan can pull them into a column; tiles
        // of other workspaces cannot be matched.
        if (w.display != displayKey || (w.workspace != target && !w.floating)) continue;
        std::string title = DeskReports::titleWithin(wm, id, timedOut);
        live.push_back({id, w.appName, w.bundleID, title.empty() ? std::nullopt : std::optional<std::string>(title),
                        w.floating});
    }
    const ArrangePlan::Resolved resolved = plan.resolve(live);
    json refused = json::array();
    auto refuse = [&refused](WindowID id, const char* reason) {
        refused.push_back({{"window", std::to_string(id)}, {"reason", reason}});
    };

    // Floats are parked with their frames, as tiles are; only an exempt window, which floats over
    // every workspace, stays.
    for (const auto& [id, n] : resolved.park) {
        // The loops run over the resolved ids and look each window up afresh, so one that has gone
        // in the meantime is skipped.
        auto w = wm.windows.find(id);
        if (w == wm.windows.end()) continue;
        if (w->second.exempt) refuse(id, "an exempt window floats over every workspace; it stays");
        else wm.workspaces->moveWindow(id, n - 1);
    }

    for (WindowID id : resolved.floats) {
        auto w = wm.windows.find(id);
        // A window that already floats has what the plan asks for and must not reach the toggle
        // below, which is given the bundle id as well as the window.
        if (w == wm.windows.end() || w->second.floating) continue;
        // The app's own tiles are closed or detached by the exempt switch (a terminal would lose
        // its session): they stay where they are.
        if (w->second.native) {
            refuse(id, "the app's own tiles cannot float");
            continue;
        }
        wm.toggleExempt(w->second.bundleID, id);
    }

    std::vector<WindowID> targets = resolved.centre;
    targets.insert(targets.end(), resolved.right.begin(), resolved.right.end());
    targets.insert(targets.end(), resolved.left.begin(), resolved.left.end());
    for (WindowID id : targets) {
        auto w = wm.windows.find(id);
        if (w == wm.windows.end() || !w->second.floating) continue;
        // The record is changed as a copy and stored before insertIntoLayout, which gets only the
        // id and so depends on the stored state. The size findings are cleared so that the window
        // is not tiled under those it had as a float.
        Managed record = w->second;
        record.floating = false;
        record.sizeChecked = false;
        record.fixedSize.reset();
        record.workspace = display->current;
        wm.storeWindow(record);
        wm.placement->insertIntoLayout(id);
        Log::info("arrange: unfloated #" + std::to_string(id) + " " + record.appName + " into a column");
    }
    WorkspaceState& space = display->currentSpace();
    std::set<WindowID> tiled;
    for (WindowID id : targets) {
        // Checks the outcome rather than trusting the steps above. A window that has gone, still
        // floats or sits in another workspace's tree is refused, and only ids in `tiled` take part
        // in the rebuild.
        auto w = wm.windows.find(id);
        if (w == wm.windows.end() || w->second.floating || !space.tree.contains(id)) {
            refuse(id, w != wm.windows.end() && w->second.floating ? "still floating after unfloat" : "not tiled on this workspace");
            continue;
        }
        tiled.insert(id);
    }
    // Filters a list while keeping the plan's order, which the set would lose: right 9, 4, 7 with
    // 4 refused gives 9, 7, where the set alone would give 7, 9.
    auto keepTiled = [&tiled](const std::vector<WindowID>& list) {
        std::vector<WindowID> out;
        for (WindowID id : list)
            if (tiled.count(id)) out.push_back(id);
        return out;
    };
    const auto centre = keepTiled(resolved.centre);
    const auto right = keepTiled(resolved.right);
    const auto left = keepTiled(resolved.left);

    // A layout named in the plan wins. Without one, a shape or any tiled window selects
    // master-centre, and a plan that only parks or floats leaves the layout as it was. The kind is
    // set before the shape is applied and before the rebuild, which reads it.
    if (plan.layout) space.layoutKind = *plan.layout == "dwindle" ? LayoutKind::dwindle : LayoutKind::masterCenter;
    else if (plan.shape || !tiled.empty()) space.layoutKind = LayoutKind::masterCenter;
    if (plan.shape) wm.commands->applyShape(*plan.shape, *display, plan.persist);

    if (!tiled.empty()) {
        // Windows the plan does not name still belong to the tree, so they are gathered here and
        // handed to the rebuild with the rest.
        std::vector<WindowID> others;
        for (WindowID id : space.tree.ids())
            if (!tiled.count(id)) others.push_back(id);
        // One flat order serves master-centre, and also dwindle when no side is named: the centre
        // first, then the sides, then the unnamed windows. With centre 5, right 6 and 8 unnamed,
        // the order is 5, 6, 8.
        if (space.layoutKind == LayoutKind::masterCenter || (right.empty() && left.empty())) {
            std::vector<WindowID> order = centre;
            for (WindowID id : ArrangeColumns::sides(right, left)) order.push_back(id);
            order.insert(order.end(), others.begin(), others.end());
            space.tree.rebuildOrder(order);
        } else {
            // Dwindle with sides is built as columns from left to right. A column still empty
            // after the others are dealt out is dropped, so no empty column reaches the tree.
            auto columns = ArrangeColumns::dealOthers(left, centre, right, others);
            std::vector<std::vector<WindowID>> cols;
            for (auto* col : {&columns.left, &columns.centre, &columns.right})
                if (!col->empty()) cols.push_back(*col);
            space.tree.rebuildColumns(cols);
        }
        if (space.layoutKind == LayoutKind::masterCenter) {
            MasterCenterLayout& master = space.master;
            // A plan without centre windows keeps the earlier centre set. Named sides win over the
            // shape applied above: two windows on the right and none on the left store the counts
            // 2 and 0 and clear the shape.
            if (!centre.empty()) master.centre = std::set<WindowID>(centre.begin(), centre.end());
            if (!right.empty() || !left.empty()) {
                master.rightCount = int(right.size());
                master.leftCount = int(left.size());
                master.shape.reset();
            }
            // Only the planned windows lose their weights; the others keep theirs.
            for (WindowID id : tiled) master.resetWeight(id);
        }
    }

    if (plan.persist) {
        // Rules are written per application, not per window, and a window without a bundle id gets
        // none.
        auto rule = [&wm](WindowID id, const std::string& action) {
            auto w = wm.windows.find(id);
            if (w != wm.windows.end() && w->second.bundleID) (void)wm.configFile().setRule(*w->second.bundleID, action);
        };
        for (WindowID id : resolved.centre) rule(id, "focus");
        for (WindowID id : resolved.right) rule(id, "ambient");
        for (WindowID id : resolved.left) rule(id, "ambient");
        // The rule keeps the plan's count from 1, unlike the index passed to moveWindow above.
        for (const auto& [id, n] : resolved.park) rule(id, "workspace " + std::to_string(n));
        // Placement holds its own rules, so they are read again here for the new ones to take
        // effect.
        wm.placement->rules = wm.configFile().effective().rules;
    }

    wm.applyLayout(*display, true, true);
    wm.consoleWindows->refreshList(*display);
    wm.consoleWindows->flash("AGENT \u00b7 ARRANGED");
    std::vector<std::string> parks;
    for (const auto& [id, n] : resolved.park) parks.push_back(fmt::format("{}:{}", id, n));
    Log::info(fmt::format("arrange: centre [{}] right [{}] left [{}] park [{}] float [{}] unmatched [{}] refused {}",
                          fmt::join(centre, ","), fmt::join(right, ","), fmt::join(left, ","), fmt::join(parks, ","),
                          fmt::join(resolved.floats, ","), fmt::join(resolved.unmatched, ","), refused.size()));
    wm.persist();
    if (wm.persistence->layoutExporter) wm.persistence->layoutExporter->writeNow();
    // The layout is reported after it has been applied, so the reply shows the result and not the
    // plan.
    return CommandResult::success({{"layout", DeskReports::cliLayout(wm)},
                                   {"unmatched", resolved.unmatched},
                                   {"refused", refused},
                                   {"undo", kUndoName},
                                   {"persisted", plan.persist}});
}

// Both refusals return inside the switch, so the export and the reply are reached only after a
// recall and describe the restored desk.
CommandResult cliUndo(DeskCore& wm) {
    switch (recallBeforeAgent(wm)) {
    case UndoOutcome::nothing:
        return CommandResult::refusal(ReplyCode::notFound, "nothing to undo \u2014 no BEFORE-AGENT capture");
    case UndoOutcome::failed: return CommandResult::refusal(ReplyCode::notFound, "undo failed");
    case UndoOutcome::recalled: break;
    }
    if (wm.persistence->layoutExporter) wm.persistence->layoutExporter->writeNow();
    return CommandResult::success({{"layout", DeskReports::cliLayout(wm)}, {"restored", kUndoName}});
}

// The text is tried as `list`, then as a dwindle preset, then as a shape, so a preset's name would
// win over a shape spelled the same.
CommandResult cliShape(DeskCore& wm, const std::vector<std::string>& words) {
    const std::string text(UnicodeText::trimSpaces(VerbWords::joined(words)));
    DisplayState* display = wm.activeDisplay();
    if (!display) return CommandResult::refusal(ReplyCode::notFound, "no display");
    WorkspaceState& space = display->currentSpace();
    if (text.empty() || text == "list") {
        // The outer gap is taken off both sides: an area 1440 wide with a gap of 10 leaves 1420.
        // The window count is raised to at least 1, so an empty workspace lists the shapes for one
        // window.
        const double tileWidth = display->tilingArea().w - 2 * wm.scaledGaps().outer;
        json shapes = json::array();
        for (const auto& shape : DeskShape::enumerate(std::max(int(space.tree.count()), 1), tileWidth,
                                                      space.master.sideBySideMinWidth, 0.225, 3, 2, 20))
            shapes.push_back(shape.spec());
        json presets = json::array();
        for (const auto& c : kDwindlePresetCases) presets.push_back(std::string(c.raw));
        return CommandResult::success({{"windows", space.tree.count()},
                                       {"current", space.master.shape.value_or("")},
                                       {"layout", std::string(rawValue(space.layoutKind))},
                                       {"shapes", shapes},
                                       {"presets", presets}});
    }
    if (auto preset = fromRaw<DwindlePreset>(text)) {
        wm.commands->applyDwindlePreset(*preset, *display);
        return CommandResult::success({{"preset", text}});
    }
    // The last argument is where `arrange` passes plan.persist; here it is always on.
    if (!wm.commands->applyShape(text, *display, true))
        return CommandResult::refusal(ReplyCode::notFound, "bad shape '" + text + "' \u2014 try `shape list`");
    // Answers with the spec as DeskShape writes it, not as typed. The dereference relies on
    // applyShape having accepted the same text.
    return CommandResult::success({{"shape", DeskShape::fromSpec(text)->spec()}});
}

}  // namespace vorn::DeskVerbs
