// What the user's own moves and resizes of a tile mean, once observation has read the new frame: a
// resize that drags an inner edge moves the split beside it, a drop onto another tile swaps the
// two, a drop onto another display re-homes the window there, and anything else goes back into its
// slot. A drag is taken once, where the hand lets go. A tile entering full screen keeps its slot until
// it comes back.
#include <fmt/format.h>

#include <array>
#include <cmath>
#include <utility>

#include "Vorn/base/Log.h"
#include "Vorn/tiling/DeskHealing.h"
#include "Vorn/windows/ConsoleWindows.h"
#include "Vorn/windows/DeskObservation.h"
#include "Vorn/windows/DeskPlacement.h"
#include "Vorn/windows/DeskSizes.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "Vorn/windows/DeskCore.h"
#include "Vorn/windows/SwapTiles.h"
#include "Vorn/windows/DeskDrags.h"

namespace vorn {

namespace {

// Within this of the display's size a frame counts as filling it.
constexpr double kFillSlack = 4;
// An edge moved this far or less is the application settling, not the user.
constexpr double kResizeDeadBand = 4;

struct Edge {
    const char* name;
    double delta;
    Point probe;
    bool vertical;  // the rail looked for runs top to bottom
};

bool railMatches(const Rail& rail, const Edge& edge, double reach) {
    const bool vertical = std::abs(rail.from.y - rail.to.y) >= 0.001;
    if (vertical != edge.vertical) return false;
    if (vertical)
        return std::abs(rail.from.x - edge.probe.x) <= reach && edge.probe.y >= std::min(rail.from.y, rail.to.y) &&
               edge.probe.y <= std::max(rail.from.y, rail.to.y);
    return std::abs(rail.from.y - edge.probe.y) <= reach && edge.probe.x >= std::min(rail.from.x, rail.to.x) &&
           edge.probe.x <= std::max(rail.from.x, rail.to.x);
}

}  // namespace

void DeskDrags::handLifted() {
    handDragging = false;
    const std::map<WindowID, bool> drags = std::exchange(heldDrags, {});
    const double now = wm.loop().now();
    for (const auto& [id, resized] : drags) {
        if (!wm.windows.count(id)) continue;
        if (resized) {
            wm.userResizedAt[id] = now;
            wm.observation->userResized(id);
        } else {
            wm.observation->userMoved(id);
        }
    }
}

void DeskDrags::userResizeRead(WindowID id, std::optional<Rect> frame, bool fullScreen, const Managed& before) {
    if (!frame) return;
    auto it = wm.windows.find(id);
    DisplayState* shown = wm.display(id);
    const bool fills = shown && frame->w >= shown->bounds.width() - kFillSlack && frame->h >= shown->bounds.height() - kFillSlack;
    if (fullScreen || fills) {
        if (it != wm.windows.end() && it->second.away) return;
        // A frame that merely fills the display is an application zooming, not full screen.
        if (!fullScreen) return;
        if (it != wm.windows.end()) {
            Managed record = it->second;
            record.away = true;
            wm.storeWindow(std::move(record));
        }
        Log::info(fmt::format("\u26F6 {} #{} went fullscreen \u2014 holding its slot until it comes back", before.appName, id));
        if (auto origin = wm.displays.find(before.display); origin != wm.displays.end()) {
            wm.renderChrome(*origin->second, false);
            wm.consoleWindows->refreshList(*origin->second);
        }
        return;
    }
    wm.knownFrames[id] = *frame;
    userResized(id, *frame);
}

void DeskDrags::userMoveRead(WindowID id, std::optional<Rect> frame) {
    if (!frame) return;
    wm.knownFrames[id] = *frame;
    userMoved(id, *frame);
}

void DeskDrags::userResized(WindowID id, const Rect& frame) {
    auto it = wm.windows.find(id);
    DisplayState* shown = wm.display(id);
    if (it == wm.windows.end() || !shown || !shown->lastArrangement) return;
    auto slotAt = shown->lastArrangement->frames.find(id);
    if (slotAt == shown->lastArrangement->frames.end()) return;
    const Rect slot = slotAt->second;
    const double inner = wm.scaledGaps().inner;
    const std::array<Edge, 4> edges{{
        {"right", frame.maxX() - slot.maxX(), {slot.maxX() + inner, slot.midY()}, true},
        {"left", frame.minX() - slot.minX(), {slot.minX() - inner, slot.midY()}, true},
        {"bottom", frame.maxY() - slot.maxY(), {slot.midX(), slot.maxY() + inner}, false},
        {"top", frame.minY() - slot.minY(), {slot.midX(), slot.minY() - inner}, false},
    }};
    const Edge* moved = &edges[0];
    for (const Edge& edge : edges)
        if (std::abs(edge.delta) > std::abs(moved->delta)) moved = &edge;
    if (std::abs(moved->delta) <= kResizeDeadBand) return;
    const std::string& app = it->second.appName;
    const Rail* rail = nullptr;
    for (const Rail& candidate : shown->lastArrangement->rails)
        if (railMatches(candidate, *moved, inner + 1)) {
            rail = &candidate;
            break;
        }
    if (!rail) {
        Log::info("\u21A9 " + app + " resized on the outer band \u2192 snap back");
        wm.healing->scheduleSnapBack(id);
        return;
    }
    Log::info(fmt::format("\u21D4 {} resized {} edge by {} \u2192 bar {}", app, moved->name, int64_t(moved->delta), rail->tag));
    WorkspaceState& space = shown->currentSpace();
    if (space.layoutKind == LayoutKind::masterCenter) {
        space.master.resize(rail->tag, moved->delta);
    } else {
        wm.sizes->feedMinimums(space.tree);
        space.tree.resize(rail->tag, moved->delta);
    }
    wm.applyLayout(*shown, true, true);
}

void DeskDrags::userMoved(WindowID id, const Rect& frame) {
    auto it = wm.windows.find(id);
    DisplayState* origin = wm.display(id);
    if (it == wm.windows.end() || !origin) return;
    const Point centre{frame.midX(), frame.midY()};
    DisplayState* target = wm.displayUnderOrMain(centre);
    if (!target) {
        wm.healing->scheduleSnapBack(id);
        return;
    }
    if (target == origin) {
        std::optional<WindowID> other;
        if (origin->lastArrangement)
            for (const auto& [candidate, slot] : origin->lastArrangement->frames)
                if (candidate != id && slot.contains(centre)) {
                    other = candidate;
                    break;
                }
        auto partner = other ? wm.windows.find(*other) : wm.windows.end();
        if (partner == wm.windows.end()) {
            wm.healing->scheduleSnapBack(id);
            return;
        }
        swapTiles(origin->currentSpace(), id, *other);
        Log::info("\u21C4 " + it->second.appName + " \u21D4 " + partner->second.appName);
        wm.applyLayout(*origin, true, true);
        return;
    }
    WorkspaceState& left = origin->currentSpace();
    left.tree.remove(id);
    left.master.centre.erase(id);
    Managed record = it->second;
    record.display = target->key;
    // The workspace the target display shows: the same index could be a hidden one there, where the
    // tile just dropped would be parked out of sight.
    record.workspace = target->current;
    const std::string app = record.appName;
    wm.storeWindow(std::move(record));
    wm.placement->insertIntoLayout(id);
    Log::info("\u21E2 " + app + " moved to display " + target->key);
    wm.applyLayout(true);
}

}  // namespace vorn
