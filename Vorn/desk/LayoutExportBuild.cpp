// The window manager's side of "layout.json": what each arranged display shows (tile frames, the
// resize bars of its handles overlay, its area and layout kind), exported shortly after redraws.
#include <nlohmann/json.hpp>

#include "Vorn/desk/LayoutExporter.h"
#include "Vorn/windows/DeskCore.h"
#include "Vorn/windows/DeskPersistence.h"
#include "Vorn/windows/HandlesWindow.h"

namespace vorn {

namespace {

// Every kind other than masterCenter is written as "dwindle", so a new layout kind needs its own
// name here.
std::string layoutName(LayoutKind kind) { return kind == LayoutKind::masterCenter ? "masterCenter" : "dwindle"; }

}  // namespace

// Builds the export from the last arrangement of each display instead of computing a layout, so it
// tells what was last laid out.
LayoutExport DeskPersistence::layoutExport() {
    LayoutExport out;
    // The top-level layout is that of the first display in the order, even when that display has
    // no arrangement yet and is left out below.
    if (!wm.displayOrder.empty())
        if (auto main = wm.displays.find(wm.displayOrder.front()); main != wm.displays.end())
            out.layout = layoutName(main->second->currentSpace().layoutKind);
    // Walking `displayOrder` gives the displays a stable order; keys without a display, and
    // displays not yet arranged, are skipped.
    for (const auto& key : wm.displayOrder) {
        auto it = wm.displays.find(key);
        if (it == wm.displays.end() || !it->second->lastArrangement) continue;
        DisplayState& display = *it->second;
        const Arrangement& arrangement = *display.lastArrangement;
        LayoutExport::Display d;
        d.key = key;
        d.name = display.screen.localizedName;
        d.layout = layoutName(display.currentSpace().layoutKind);
        d.x = arrangement.area.x;
        d.y = arrangement.area.y;
        d.w = arrangement.area.w;
        d.h = arrangement.area.h;
        // Centre membership comes from the workspace now current, and marks each frame whose
        // window is in that set.
        const auto& centre = display.currentSpace().master.centre;
        for (const auto& [id, frame] : arrangement.frames) {
            // A frame can outlast its window's record; it is then exported with an empty app name.
            auto record = wm.windows.find(id);
            d.frames.push_back({id, record == wm.windows.end() ? "" : record->second.appName, frame.x, frame.y, frame.w,
                                frame.h, centre.count(id) > 0});
        }
        for (const auto& bar : display.handles().bars())
            d.bars.push_back({bar.tag, bar.horizontal, bar.rect.x, bar.rect.y, bar.rect.w, bar.rect.h});
        out.displays.push_back(std::move(d));
    }
    return out;
}

// Only asks for a delayed export, and does nothing while there is no exporter.
void DeskPersistence::writeLayoutJSON() {
    if (layoutExporter) layoutExporter->writeLayoutJSON();
}

}  // namespace vorn
