// The small desk commands that hot keys, the status menu, the console, the info cards and socket
// commands run on the shown workspace of a display: swap along the tree, resize, flip a split, pin to
// the centre column, apply a dwindle preset, open the layout picker and the find panel, step the
// theme, and the feedback context line. Each changes the layout objects and runs a layout pass;
// none moves a window itself.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "Platform/system/HostInfo.h"
#include "Platform/ui/Window.h"
#include "Vorn/VornVersion.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/ConsoleSink.h"
#include "Vorn/windows/ConsoleWindows.h"
#include "Vorn/windows/DeskPlacement.h"
#include "Vorn/windows/DeskServiceHooks.h"
#include "Vorn/windows/DeskCommands.h"
#include "Vorn/windows/FindPanelToggle.h"
#include "Vorn/windows/DeskSizes.h"
#include "Vorn/windows/DeskCore.h"
#include "VornCore/text/RawValue.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

// "[1, 2, 3]"
template <class Ids>
std::string bracketed(const Ids& ids) {
    std::string out = "[";
    // Before the first id only the bracket is there, so a length above 1 means a comma is due. An
    // empty set gives "[]".
    for (WindowID id : ids) out += (out.size() > 1 ? ", " : "") + std::to_string(id);
    return out + "]";
}

}  // namespace

// Trades the focused tile with the one `offset` places along the tree's id order, not with a
// neighbour on screen. The focus stays with the same window, so repeated calls carry it further
// through the order.
void DeskCommands::swap(int offset) {
    DisplayState* shown = wm.focused ? wm.display(*wm.focused) : nullptr;
    if (!wm.focused || !shown) {
        Log::info("\u21C4 swap ignored \u2014 no focused tile (focused=" + (wm.focused ? std::to_string(*wm.focused) : "nil") + ")");
        return;
    }
    WorkspaceState& space = shown->currentSpace();
    const auto ids = space.tree.ids();
    const int n = static_cast<int>(ids.size());
    auto at = std::find(ids.begin(), ids.end(), *wm.focused);
    // A focused window can have a display and still be no tile of the shown workspace. A lone tile
    // is turned away too, since its partner would be itself.
    if (n < 2 || at == ids.end()) {
        Log::info(fmt::format("\u21C4 swap ignored \u2014 #{} not in the current tree ({} tiles)", *wm.focused, n));
        return;
    }
    const int i = static_cast<int>(at - ids.begin());
    // The remainder of a negative number is negative in C++, so n is added and the remainder taken
    // again. With three tiles, i = 0 and offset -1 this gives (-1 + 3) % 3 = 2, the last tile.
    const WindowID partner = ids[size_t(((i + offset) % n + n) % n)];
    space.tree.swap(*wm.focused, partner);
    Log::info(fmt::format("\u21C4 #{} \u2194 #{} (keyboard)", *wm.focused, partner));
    wm.applyLayout(*shown, true, true);
}

// In master-centre a positive `by` narrows both side columns and needs no focused window. In the
// other layout it is passed to the tree as a ratio change at the focused tile, so without a focus
// nothing happens.
void DeskCommands::resize(double by) {
    DisplayState* shown = wm.activeDisplay();
    if (!shown) return;
    WorkspaceState& space = shown->currentSpace();
    if (space.layoutKind == LayoutKind::masterCenter) {
        // Each side gives up a quarter of the step: with `by` 0.08 a fraction of 0.25 becomes
        // 0.23. The clamp keeps a column between 0.08 and 0.65 however often the key is pressed.
        space.master.setLeftFrac(std::clamp(space.master.leftFrac() - 0.25 * by, 0.08, 0.65));
        space.master.setRightFrac(std::clamp(space.master.rightFrac() - 0.25 * by, 0.08, 0.65));
        wm.applyLayout(*shown, true, true);
        return;
    }
    if (!wm.focused) return;
    space.tree.adjustRatio(*wm.focused, by);
    wm.applyLayout(*shown, true, true);
}

void DeskCommands::toggleSplit() {
    DisplayState* shown = wm.focused ? wm.display(*wm.focused) : nullptr;
    if (!shown) return;
    WorkspaceState& space = shown->currentSpace();
    MasterCenterLayout& master = space.master;
    // An empty centre set means no window was pinned, so the command then acts on the centre
    // column whichever tile has the focus. With pins, a focused side tile falls through to the
    // tree's own split.
    if (space.layoutKind == LayoutKind::masterCenter && (master.centre.count(*wm.focused) || master.centre.empty())) {
        master.centreStacked = !master.centreStacked;
        // Marks the orientation as chosen by hand: it is locked, and no window is recorded any
        // more as the cause of the rows.
        master.centreOrientationLocked = true;
        master.centreStackedBy.reset();
        Log::info(master.centreStacked ? "centre \u2192 rows (manual)" : "centre \u2192 columns (manual)");
    } else {
        space.tree.toggleSplit(*wm.focused);
    }
    wm.applyLayout(*shown, true, true);
}

// The palette is switched before its name is read, so the log and the configuration get the new
// theme. The switch stays in place even when the write is refused.
void DeskCommands::nextTheme() {
    Theme::next();
    const std::string name = Theme::palette().qualifiedName();
    Log::info("theme \u2192 " + name);
    // The escaping writer quotes the name; a refused write was logged by the writer itself.
    (void)wm.configFile().setString("theme", "name", name);
    wm.consoleWindows->retheme();
}

void DeskCommands::showFind() {
    DisplayState* shown = wm.activeDisplay();
    if (!shown && !wm.displayOrder.empty())
        if (auto found = wm.displays.find(wm.displayOrder.front()); found != wm.displays.end()) shown = found->second.get();
    // The panel may be gone by now; the lock keeps it alive for this call, or the command does
    // nothing.
    auto toggle = finder.lock();
    if (!shown || !toggle) return;
    // Under the console's application-name slot; without one, a strip across the top of the
    // tiling area (the same place the picker falls back to).
    Rect slot;
    if (auto app = wm.consoleSink ? wm.consoleSink->appRect(shown->key) : std::nullopt; app && app->w > 0) {
        slot = *app;
    } else {
        Rect area = shown->tilingArea();
        // Centred by taking half the width of 560 off the middle: in an area from 0 to 1440 the
        // slot starts at 440. Its height is zero, so it marks only the top edge.
        slot = Rect{area.x + area.w / 2 - 280, area.y, 560, 0};
    }
    // Desk rectangles measure y downwards from the top, while the panel's measure upwards from the
    // bottom, so the lower edge is subtracted. On a primary height of 900, a slot ending at 54
    // gets the origin 846.
    toggle->toggleFindPanel(CGRect(slot.x, wm.primaryHeight - slot.maxY(), slot.w, slot.h));
}

// Collects what a picker needs to show for the display's current workspace, without changing the
// layout.
DeskLayoutModel DeskCommands::layoutModel(DisplayState& shown) {
    WorkspaceState& space = shown.currentSpace();
    DeskLayoutModel model;
    model.kind = space.layoutKind;
    model.windowCount = space.tree.count();
    // The outer gap is lost on both sides: 1440 points with a gap of 10 leave 1420 for tiles.
    const double tileWidth = shown.tilingArea().w - 2 * wm.scaledGaps().outer;
    // An empty workspace is treated as having one window, so the enumeration is never asked for
    // zero.
    model.shapes = DeskShape::enumerate(std::max(model.windowCount, 1), tileWidth, space.master.sideBySideMinWidth,
                                        0.225, 3, 2, 20);
    if (space.layoutKind == LayoutKind::masterCenter) {
        // Master-centre keeps its shape in the layout itself. For dwindle, the name comes from
        // what applyDwindlePreset recorded for this display and workspace, and stays unset when no
        // preset was applied there.
        model.current = space.master.shape;
    } else if (auto byDisplay = dwindlePreset.find(shown.key); byDisplay != dwindlePreset.end()) {
        if (auto preset = byDisplay->second.find(shown.current); preset != byDisplay->second.end())
            model.current = preset->second;
    }
    for (const auto& c : kDwindlePresetCases) model.presets.emplace_back(c.raw);
    return model;
}

// A null display stands for the active one.
void DeskCommands::openLayoutPicker(DisplayState* shown, std::optional<Rect> anchor) {
    if (!shown) shown = wm.activeDisplay();
    if (!shown) return;
    DeskLayoutModel model = layoutModel(*shown);
    Rect box;
    // The anchor counts only if it has a width and the chrome is drawn in a theme that is not
    // plain. Otherwise a 120 by 24 box near the top centre of the tiling area takes its place.
    if (anchor && anchor->w > 0 && wm.chromeOn && !Theme::plain) {
        box = *anchor;
    } else {
        Rect area = shown->tilingArea();
        box = Rect{area.x + area.w / 2 - 60, area.y + 8, 120, 24};
    }
    if (!wm.services) return;
    wm.services->toggleLayouts(CGRect(box.x, wm.primaryHeight - box.maxY(), box.w, box.h), shown->currentSpace().layoutKind,
                               model.windowCount, model.shapes, model.current);
}

// Pins a window to the centre column or releases it; without a value for `on` it toggles. True
// means the window is in the wanted state, even if it already was, and false means no display was
// found or the shown workspace is not master-centre.
bool DeskCommands::setCentre(WindowID id, std::optional<bool> on) {
    DisplayState* shown = wm.display(id);
    if (!shown) return false;
    WorkspaceState& space = shown->currentSpace();
    if (space.layoutKind != LayoutKind::masterCenter) return false;
    MasterCenterLayout& master = space.master;
    const bool inCentre = master.centre.count(id) > 0;
    const bool want = on.value_or(!inCentre);
    if (want == inCentre) return true;
    const auto order = space.tree.ids();
    const Gaps gaps = wm.scaledGaps();
    if (want) {
        // With no pins the layout still shows a window in the centre. That one is pinned first, so
        // the newcomer joins it: if #4 is shown and #7 is pinned, the set becomes 4 and 7.
        if (master.centre.empty())
            if (auto shownCentre = master.masters(order); !shownCentre.empty()) master.centre.insert(shownCentre.front());
        master.centre.insert(id);
    } else {
        master.centre.erase(id);
        // Rows end when the window that caused them leaves, or when no cause is recorded.
        if (!master.centreStackedBy || *master.centreStackedBy == id) {
            master.centreStacked = false;
            master.centreStackedBy.reset();
        }
        auto minimumSize = wm.sizes->minimum(id);
        // Asked after the erase, when the window already counts as a side tile. No answer means
        // there is no column to widen.
        auto right = master.slaveIsRight(id, order);
        if (minimumSize && minimumSize->width > 0 && right) {
            const double tileWidth = shown->tilingArea().w - 2 * gaps.outer;
            const double before = (*right ? master.rightFrac() : master.leftFrac()) * tileWidth;
            // The inner gap is added on both sides of the learned minimum: 400 points with a gap
            // of 8 ask for 416.
            master.accommodate(minimumSize->width + 2 * gaps.inner, tileWidth, *right);
            const double after = (*right ? master.rightFrac() : master.leftFrac()) * tileWidth;
            if (after - before > 1)
                Log::info(fmt::format("\u2192 {} column widened {} \u2192 {} px for #{} (learned min {})",
                                      *right ? "right" : "left", int64_t(before), int64_t(after), id,
                                      int64_t(minimumSize->width)));
        }
    }
    // The window has changed columns, so the weight it had among its old neighbours is dropped.
    master.resetWeight(id);
    Log::info("centre \u2192 " + bracketed(master.centre));
    wm.applyLayout(*shown, true, true);
    return true;
}

// Reports explicit pins only. A window shown in the centre because the set is empty gives false,
// and so does one without a display.
bool DeskCommands::isCentre(WindowID id) {
    DisplayState* shown = wm.display(id);
    return shown && shown->currentSpace().master.centre.count(id) > 0;
}

void DeskCommands::applyDwindlePreset(DwindlePreset preset, DisplayState& shown) {
    WorkspaceState& space = shown.currentSpace();
    space.layoutKind = LayoutKind::dwindle;
    // The ids are read from the old tree and handed back in the same order, so the preset changes
    // the splits but not the sequence of windows.
    space.tree.rebuildPreset(preset, space.tree.ids());
    const std::string name(rawValue(preset));
    // Keyed by display and workspace index, so layoutModel can name the current preset of each
    // workspace.
    dwindlePreset[shown.key][shown.current] = name;
    Log::info(fmt::format("dwindle preset \u2192 {} on {} ws {}", name, shown.key, shown.current + 1));
    wm.applyLayout(shown, true, true);
    wm.consoleWindows->refreshList(shown);
    if (wm.consoleSink) wm.consoleSink->flash(shown.key, "DWINDLE \u00B7 " + std::string(label(preset)), deskFlashSeconds);
    wm.persist();
}

// Builds one line of context; a missing version, system name or active display shows as "?" and
// does not stop the report.
std::string DeskCommands::feedbackContext() {
    const auto os = HostInfo::operatingSystemVersion();
    std::string layout = "?";
    if (DisplayState* shown = wm.activeDisplay())
        layout = shown->currentSpace().layoutKind == LayoutKind::masterCenter ? "MASTER\u00B7C" : "DWINDLE";
    std::string version = kAppVersion;
    if (version.empty()) version = "?";
    // The system the report comes from, by its own name.
    return fmt::format("Vorn {} \u00B7 {} {}.{} \u00B7 {} \u00B7 {} display(s) \u00B7 {} windows \u00B7 {} \u00B7 theme {}", version,
                       os.name.empty() ? "?" : os.name, os.major, os.minor, HostInfo::machineArchitecture(),
                       wm.displays.size(), wm.windows.size(), layout, Theme::palette().name);
}

// ---- The info cards' hooks.

void DeskCommands::onClaudeLive(bool on) {
    // The setting is written first. If that is refused, the service is not told and nothing is
    // flashed, so the running state does not get ahead of the file.
    if (!wm.configFile().set("ai", "claude_live", on ? "true" : "false")) return;
    if (wm.services) wm.services->claudeLiveChanged(on);
    flashEveryConsole(wm.consoleSink, on ? "AI PLAN LIMITS \u00B7 LIVE" : "AI PLAN LIMITS \u00B7 LOCAL ONLY");
    Log::info(on ? "ai: claude_live on" : "ai: claude_live off");
}

void DeskCommands::onShape(const std::string& spec) {
    if (DisplayState* shown = wm.activeDisplay()) applyShape(spec, *shown, true);
}

void DeskCommands::onPreset(DwindlePreset preset) {
    if (DisplayState* shown = wm.activeDisplay()) applyDwindlePreset(preset, *shown);
}

// `pinned` is the state before the click, hence the negation in the call and the "RELEASED"
// message when it is true.
void DeskCommands::pinAction(WindowID id, bool pinned) {
    auto it = wm.windows.find(id);
    const std::string app = UnicodeText::upper(it == wm.windows.end() ? std::string() : it->second.appName);
    if (!setCentre(id, !pinned)) {
        flashEveryConsole(wm.consoleSink, "PIN NEEDS MASTER\u00B7C");
        return;
    }
    flashEveryConsole(wm.consoleSink, pinned ? app + " RELEASED" : app + " PINNED TO CENTRE");
}

// Turns a floating window into a tile of the given zero-based workspace on its own display.
// Windows that are not floating and indexes out of range are ignored.
void DeskCommands::tileFloating(WindowID id, int workspace) {
    auto it = wm.windows.find(id);
    DisplayState* shown = wm.display(id);
    if (it == wm.windows.end() || !it->second.floating || !shown) return;
    if (workspace < 0 || workspace >= DisplayState::workspaceCount) return;
    Managed record = it->second;
    record.floating = false;
    record.workspace = workspace;
    const std::string app = record.appName;
    // The changed copy has to be stored before the insertion, which is given nothing but the id.
    wm.storeWindow(record);
    wm.placement->insertIntoLayout(id);
    if (workspace != shown->current) {
        // Out of sight at once: the next pass lays out only the shown workspace.
        const CGPoint corner{shown->visible.maxX() - 1, shown->visible.maxY() - 1};
        if (record.native) {
            // A native window is placed by its bottom left corner with y upwards, so its height is
            // subtracted as well. With a primary height of 900, a corner at 899 and a window 300
            // high, y is -299 and one point stays above the edge.
            record.native->setFrameOrigin(CGPoint{corner.x, wm.primaryHeight - corner.y - record.native->frame().height()});
        } else if (record.actor) {
            // Stamped before the move is sent, so the time of the desk's own write is on record
            // when the application answers.
            wm.lastWrite[id] = wm.loop().now();
            record.actor->setFrame(id, record.element, corner, std::nullopt);
            // Only the position is updated, since no size was sent with the move.
            if (auto known = wm.knownFrames.find(id); known != wm.knownFrames.end()) {
                known->second.x = corner.x;
                known->second.y = corner.y;
            }
        }
    }
    Log::info(fmt::format("\u21D2 {} (was floating) tiled into workspace {}", app, workspace + 1));
    flashEveryConsole(wm.consoleSink, fmt::format("{} \u2192 WORKSPACE {}", UnicodeText::upper(app), workspace + 1));
    // Runs after the window was moved to the corner, and closes the gap its floating record left
    // in the shown state.
    wm.applyLayout(*shown, false, true);
    wm.consoleWindows->refreshList(*shown);
    wm.persist();
}

}  // namespace vorn
