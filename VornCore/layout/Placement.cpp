/*
 * Picks windows and positions by scanning the given slots and rectangles, with no state between
 * calls. Both window choosers hold one best entry and replace it only on a strict improvement, so
 * the map's order settles ties. Swaps and side columns allow one point of slack, while the choice
 * of an insertion target allows none. A floating position is found by stepping from the middle
 * until the place is acceptable or can move no further.
 */
#include "VornCore/layout/Placement.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vorn::Placement {

namespace {

double area(const Rect& r) { return r.w * r.h; }

}  // namespace

std::optional<WindowID> chooseTarget(const FrameMap& slots, std::optional<WindowID> focused, std::optional<double> minW,
                                     std::optional<double> minH, bool tall) {
    std::vector<std::pair<WindowID, Rect>> candidates;
    if (minW || minH) {
        for (const auto& [id, r] : slots) {
            if (r.w >= minW.value_or(0) && r.h >= minH.value_or(0)) candidates.emplace_back(id, r);
        }
    }
    if (candidates.empty()) candidates.assign(slots.begin(), slots.end());
    if (candidates.empty()) return std::nullopt;

    // Focus wins only if its slot is among the candidates; a focused window whose slot misses a
    // minimum that others meet is passed over.
    if (!tall && focused) {
        for (const auto& [id, r] : candidates) {
            if (id == *focused) return id;
        }
    }
    // Candidates come in ascending identifier order, so keeping the first of equals keeps the lower one.
    const std::pair<WindowID, Rect>* best = &candidates.front();
    for (const auto& c : candidates) {
        const Rect& r = c.second;
        const Rect& b = best->second;
        // For a tall window height outranks area: a 400 × 900 slot beats one of 1000 × 800.
        const bool better = tall ? (r.h > b.h || (r.h == b.h && area(r) > area(b))) : area(r) > area(b);
        if (better) best = &c;
    }
    return best->first;
}

std::optional<WindowID> swapCandidate(WindowID refusing, double needW, double needH, const Rect& slot,
                                      const FrameMap& slots, const std::map<WindowID, MinSize>& mins) {
    std::optional<WindowID> best;
    double bestArea = 0;
    for (const auto& [id, r] : slots) {
        if (id == refusing) continue;
        if (!(needW <= r.w + 1 && needH <= r.h + 1)) continue;
        // A window with no recorded minimum is accepted without this test.
        if (const auto m = mins.find(id); m != mins.end()) {
            if (!(m->second.w <= slot.w + 1 && m->second.h <= slot.h + 1)) continue;
        }
        if (!best || area(r) < bestArea) {
            best = id;
            bestArea = area(r);
        }
    }
    return best;
}

bool needsCentre(double sideWidth, std::optional<double> minWidth) {
    // An unknown minimum gives false. Beside a 400-point column, a minimum of 401 stays and 402
    // needs the centre.
    return minWidth && sideWidth + 1 < *minWidth;
}

Rect centredFloat(const Rect& visible, double width, double height, const std::vector<Rect>& others, double step) {
    const double w = std::min(width, visible.w);
    const double h = std::min(height, visible.h);
    auto placed = [&](double x, double y) {
        return Rect{std::round(std::max(visible.x, std::min(visible.maxX() - w, x))),
                    std::round(std::max(visible.y, std::min(visible.maxY() - h, y))), w, h};
    };
    // The new float lies above the others: it hides one's title bar when it overlaps its strip.
    auto covers = [&](const Rect& r) {
        for (const Rect& o : others)
            if (r.x < o.maxX() && r.maxX() > o.x && r.y < o.y + step && r.maxY() > o.y) return true;
        return false;
    };
    // With a step of 30, origins 14 points apart on both axes clash, while 15 apart on either axis
    // do not.
    auto onOrigin = [&](const Rect& r) {
        for (const Rect& o : others)
            if (std::abs(o.x - r.x) < step / 2 && std::abs(o.y - r.y) < step / 2) return true;
        return false;
    };
    Rect at = placed(visible.midX() - w / 2, visible.midY() - h / 2);
    // A float of 400 × 300 on a 1000 × 800 frame at the origin starts at (300, 250). If another
    // already sits there and the step is 30, the next place is (330, 280), which just clears its
    // strip.
    while (step > 0) {
        // Once the bottom edge stops the steps down, no title bar can be cleared any more: the
        // float then only keeps off the others' places.
        const bool downStopped = placed(at.x, at.y + step).y == at.y;
        if (!(downStopped ? onOrigin(at) : covers(at))) break;
        const Rect next = placed(at.x + step, at.y + step);
        // One axis may stop at its edge while the other goes on; the search ends when neither
        // moves, which also bounds the loop.
        if (next.x == at.x && next.y == at.y) break;
        at = next;
    }
    return at;
}

}  // namespace vorn::Placement
