// What the bar tap's drags mean: a dragged resize bar moves its split live (re-laid out at most
// every 0.033 s while the drag lasts), a hyper drag carries a managed window to another tile or
// display, and a window row dragged out of the console lands on a workspace cell or trades places
// with another row. The drop feedback is drawn on the handles overlay and in the console's label.
#include <fmt/format.h>

#include "Platform/desk/WindowList.h"
#include "Platform/ui/Window.h"
#include "Vorn/base/Log.h"
#include "Vorn/windows/ConsoleWindows.h"
#include "Vorn/windows/ConsoleSink.h"
#include "Vorn/windows/DeskSizes.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "Vorn/windows/HandlesWindow.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/FrameConversion.h"
#include "Vorn/windows/DeskDrags.h"
#include "Vorn/windows/DeskCore.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

// Turns pointer drags into layout changes, with live feedback until the drop. A bar drag changes
// the split on each event and re-lays out through a shared timer; a hyper drag keeps its start in
// hyperDrag from begin through move to end; a row drag keeps no state of its own and works out its
// target afresh from the pointer. Both kinds of window drag finish with clearDropFeedback.
constexpr double kDragLayoutDelay = 0.033;

}  // namespace

void DeskDrags::dragResize(const HandleBar& bar, double px) {
    auto found = wm.displays.find(bar.display);
    if (found == wm.displays.end()) return;
    WorkspaceState& space = found->second->currentSpace();
    if (space.layoutKind == LayoutKind::masterCenter) {
        space.master.resize(bar.tag, px);
    } else {
        // The tree's minimums are refreshed before the resize, so that it works with what has been
        // learned up to now.
        wm.sizes->feedMinimums(space.tree);
        space.tree.resize(bar.tag, px);
    }
    // The split has already moved, so events that arrive while a layout is pending are not lost:
    // drags at 0, 10 and 20 ms share one layout at about 33 ms, which uses the last position.
    if (dragLayoutPending) return;
    dragLayoutPending = true;
    std::weak_ptr<DeskCore> weak = wm.weakCore();
    // The key is copied since the bar is a reference that may be gone when the timer fires; the
    // display is then looked up again.
    const std::string key = bar.display;
    wm.loop().after(kDragLayoutDelay, [weak, key] {
        auto self = weak.lock();
        if (!self) return;
        // Cleared before applyLayout and even when the display has gone, as otherwise later drags
        // would never be laid out.
        self->drags->dragLayoutPending = false;
        if (auto shown = self->displays.find(key); shown != self->displays.end())
            self->applyLayout(*shown->second, false, true);
    });
}

std::optional<WindowID> DeskDrags::topmostManagedAt(Point p) {
    // The window server lists on-screen windows front to back; overlays and the chrome sit on other
    // layers or are skipped, and a window that is all but transparent is looked through.
    auto list = CGWindowListCopyWindowInfo(kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements,
                                           kCGNullWindowID);
    if (!list) return std::nullopt;
    for (const CFValue& entry : *list) {
        const CFDictionary* info = entry.dictionary();
        if (!info) continue;
        auto layer = info->find(kCGWindowLayer);
        if (layer == info->end() || layer->second.integer() != int64_t(0)) continue;
        // -1: no usable window number.
        int64_t id = -1;
        if (auto number = info->find(kCGWindowNumber); number != info->end()) id = number->second.integer().value_or(-1);
        // Checked before any cast to WindowID, because a number beyond 32 bits would wrap round
        // and could match another window.
        if (id < 0 || id > int64_t(UINT32_MAX)) id = -1;
        if (id >= 0 && wm.chromeIDs.count(WindowID(id))) continue;
        auto alpha = info->find(kCGWindowAlpha);
        // A window without an alpha entry counts as opaque.
        if (alpha != info->end() && alpha->second.number().value_or(1) <= 0.05) continue;
        auto bounds = info->find(kCGWindowBounds);
        if (bounds == info->end() || !bounds->second.dictionary()) continue;
        const CFDictionary& box = *bounds->second.dictionary();
        std::optional<double> edges[4];
        const char* keys[4] = {"X", "Y", "Width", "Height"};
        bool complete = true;
        for (int i = 0; i < 4; ++i) {
            auto it = box.find(keys[i]);
            if (it != box.end()) edges[i] = it->second.number();
            complete = complete && edges[i];
        }
        // An entry that lacks one of its four edges has no usable frame and is skipped, so the
        // dereferences below hold a value.
        if (!complete) continue;
        Rect frame{*edges[0], *edges[1], *edges[2], *edges[3]};
        if (!frame.contains(p)) continue;
        // The frontmost window under the point decides, managed or not.
        if (id < 0 || !wm.windows.count(WindowID(id))) return std::nullopt;
        return WindowID(id);
    }
    return std::nullopt;
}

std::optional<WindowID> DeskDrags::hyperDragBegin(Point p) {
    std::optional<WindowID> candidate = topmostManagedAt(p);
    // Native windows get a second chance by their own frames when the window list names no managed
    // window at the point.
    if (!candidate) {
        for (const auto& [id, record] : wm.windows) {
            if (!record.native || !record.native->isVisible()) continue;
            CGRect f = record.native->frame();
            // Turned from bottom-up to top-down coordinates to match the pointer: with a primary
            // height of 1000, a frame whose top is at 900 begins at y 100.
            Rect topLeft{f.minX(), wm.primaryHeight - f.maxY(), f.width(), f.height()};
            if (topLeft.contains(p)) {
                candidate = id;
                break;
            }
        }
    }
    if (!candidate) return std::nullopt;
    const Managed& record = wm.windows.at(*candidate);
    auto frame = wm.currentFrame(record);
    if (!frame) return std::nullopt;
    // Keeps the frame and the pointer as they were at the start. Later steps work from this pair,
    // not from the last position, so errors do not add up and a skipped event does no harm.
    hyperDrag = HyperDrag{*candidate, *frame, p};
    wm.lastWrite[*candidate] = wm.loop().now();
    Log::info(fmt::format("\u2726drag {} #{}", record.appName, *candidate));
    return candidate;
}

void DeskDrags::hyperDragMove(WindowID id, Point p) {
    if (!hyperDrag || hyperDrag->id != id) return;
    auto it = wm.windows.find(id);
    if (it == wm.windows.end()) return;
    Managed& record = it->second;
    wm.lastWrite[id] = wm.loop().now();
    Rect moved = hyperDrag->start;
    // The window moves by the pointer's total travel: starting at x 100, grabbed at 300 and now at
    // 350, it goes to 150.
    moved.x += p.x - hyperDrag->at.x;
    moved.y += p.y - hyperDrag->at.y;
    if (record.native) record.native->setFrameOrigin(CGPoint{moved.x, wm.primaryHeight - moved.maxY()});
    else if (record.actor) record.actor->setFrame(id, record.element, FrameConversion::origin(moved), std::nullopt);
    wm.knownFrames[id] = moved;
    // Feedback belongs to the display under the pointer, which during a drag may differ from the
    // one the window is on.
    DisplayState* under = wm.displayUnderOrMain(p);
    if (!under) under = wm.display(id);
    if (!under) return;
    showDropFeedback(id, p, *under);
}

void DeskDrags::hyperDragEnd(WindowID id, Point p) {
    // The drag is taken out before the checks, so it ends even when the id does not match or the
    // window has closed.
    auto drag = hyperDrag;
    hyperDrag.reset();
    if (!drag || drag->id != id) return;
    auto it = wm.windows.find(id);
    if (it == wm.windows.end()) return;
    Rect final = drag->start;
    final.x += p.x - drag->at.x;
    final.y += p.y - drag->at.y;
    // The final frame is worked out from the drop point, as the last move event may have come from
    // somewhere else.
    wm.knownFrames[id] = final;
    clearDropFeedback();
    if (it->second.floating) {
        Log::info("\u2726drop " + it->second.appName + " \u2014 floats stay where dropped");
        return;
    }
    // A tile cannot stay where it was dropped, so userMoved gets the final frame; floating windows
    // have returned above.
    userMoved(id, final);
}

std::optional<WindowID> DeskDrags::dropTarget(Point p, DisplayState& shown, WindowID excluding) {
    if (!shown.lastArrangement) return std::nullopt;
    // Hit-tests the arranged slots, so the whole slot takes the drop even when a smaller,
    // fixed-size window sits centred in it.
    for (const auto& [id, slot] : shown.lastArrangement->frames)
        if (id != excluding && slot.contains(p)) return id;
    return std::nullopt;
}

void DeskDrags::showDropFeedback(WindowID id, Point p, DisplayState& shown) {
    auto target = dropTarget(p, shown, id);
    auto record = target ? wm.windows.find(*target) : wm.windows.end();
    // A target that is no longer managed is treated as no target, and the hint says the window
    // will snap back.
    if (record != wm.windows.end()) {
        std::optional<Rect> slot;
        // The highlight follows the frame the window really takes up, which can be smaller than
        // the slot that was hit. Without such a frame no highlight is drawn, but the hint still
        // names the window.
        if (auto frame = shown.effectiveFrames.find(*target); frame != shown.effectiveFrames.end()) slot = frame->second;
        shown.handles().setDropTarget(slot);
        if (wm.consoleSink) wm.consoleSink->setDropHint(shown.key, "DROP \u2192 TRADE WITH " + record->second.appName);
        return;
    }
    shown.handles().setDropTarget(std::nullopt);
    if (wm.consoleSink) wm.consoleSink->setDropHint(shown.key, std::string("DROP HERE \u00B7 SNAPS BACK"));
}

void DeskDrags::clearDropFeedback() {
    // Goes through all displays, because the pointer may have left feedback on ones it crossed
    // earlier.
    for (const auto& key : wm.displayOrder) {
        auto found = wm.displays.find(key);
        if (found == wm.displays.end()) continue;
        DisplayState& shown = *found->second;
        shown.handles().setDropTarget(std::nullopt);
        if (!wm.consoleSink) continue;
        wm.consoleSink->setDropHint(key, std::nullopt);
        // The row list is redrawn just where a drag target was set.
        if (wm.consoleSink->hasDragTarget(key)) {
            wm.consoleSink->setDragTarget(key, std::nullopt, std::nullopt);
            wm.consoleWindows->refreshList(shown);
        }
    }
}

// ---- Rows dragged out of the console rail.

std::optional<WindowID> DeskDrags::rowUnder(DisplayState& shown, Point p, WindowID excluding) {
    if (!wm.consoleSink) return std::nullopt;
    for (const auto& [rect, other] : wm.consoleSink->dragRows(shown.key))
        if (other != excluding && rect.contains(p)) return other;
    return std::nullopt;
}

void DeskDrags::rowDragStart(WindowID id, DisplayState& shown) {
    // A drag and a half-made trade would both claim the console's rows, so the trade is dropped
    // first.
    clearTrade();
    auto it = wm.windows.find(id);
    if (it == wm.windows.end()) return;
    if (wm.consoleSink) wm.consoleSink->setDropHint(shown.key, "MOVING " + it->second.appName);
    Log::info(fmt::format("rail drag: {} #{}", it->second.appName, id));
}

void DeskDrags::rowDragMove(WindowID id, Point p) {
    DisplayState* shown = wm.displayUnderOrMain(p);
    if (!shown || !wm.consoleSink) return;
    auto it = wm.windows.find(id);
    if (it == wm.windows.end()) return;
    // Workspace cells are tested before rows, and rowDragEnd keeps the same order, so the drop
    // does what the hint announced.
    if (auto cell = wm.consoleSink->stripCell(shown->key, p)) {
        wm.consoleSink->setDragTarget(shown->key, std::nullopt, *cell);
        wm.consoleSink->setDropHint(shown->key, fmt::format("DROP \u2192 WORKSPACE {}", *cell + 1));
        return;
    }
    if (auto other = rowUnder(*shown, p, id); other && wm.windows.count(*other)) {
        wm.consoleSink->setDragTarget(shown->key, *other, std::nullopt);
        wm.consoleSink->setDropHint(shown->key, "DROP \u2192 TRADE WITH " + wm.windows.at(*other).appName);
        return;
    }
    // Over neither a cell nor a row, both targets are cleared, or the last one would stay lit.
    wm.consoleSink->setDragTarget(shown->key, std::nullopt, std::nullopt);
    wm.consoleSink->setDropHint(shown->key, "MOVING " + it->second.appName);
}

void DeskDrags::rowDragEnd(WindowID id, Point p) {
    DisplayState* shown = wm.displayUnderOrMain(p);
    auto it = wm.windows.find(id);
    if (!shown || it == wm.windows.end()) {
        clearDropFeedback();
        return;
    }
    // Name and workspace are copied before the move or swap, which may change the record.
    const std::string app = it->second.appName;
    const int own = it->second.workspace;
    std::optional<int> cell = wm.consoleSink ? wm.consoleSink->stripCell(shown->key, p) : std::nullopt;
    if (cell) {
        // Cells count from 0 and the labels from 1, so cell 2 is shown as workspace 3.
        if (*cell == own) {
            flashEveryConsole(wm.consoleSink, fmt::format("ALREADY ON WORKSPACE {}", *cell + 1));
        } else {
            wm.workspaces->moveWindow(id, *cell);
            flashEveryConsole(wm.consoleSink, fmt::format("{} \u2192 WORKSPACE {}", UnicodeText::upper(app), *cell + 1));
        }
    } else if (auto other = rowUnder(*shown, p, id); other && wm.windows.count(*other)) {
        const std::string otherApp = wm.windows.at(*other).appName;
        flashEveryConsole(wm.consoleSink, wm.swapWindows(id, *other) ? "TRADED \u00B7 " + app + " \u21D4 " + otherApp : "TRADE \u00B7 REFUSED");
    } else {
        flashEveryConsole(wm.consoleSink, "DRAG \u00B7 NO TARGET");
    }
    // Cleared after the action, whether it succeeded, was refused or had no target, so no hint
    // outlives the drag.
    clearDropFeedback();
}

}  // namespace vorn
