/*
 * Answers three questions about the on-screen list by walking it from the front, so the results
 * depend on its order. A window without a layer is passed over by topmostWindow and floatBuriedBy,
 * while overlayBlocksFocus treats it as layer 0. The target ends the walk in the last two, because
 * windows behind it do not matter.
 */
#include "VornCore/windows/MouseFocusRules.h"

#include <algorithm>
#include <utility>

#include "VornCore/layout/SystemOverlay.h"

namespace vorn::MouseFocusRules {

const std::set<std::string>& authAgents() {
    static const std::set<std::string> names = {"SecurityAgent",       "CoreServicesUIAgent", "UserNotificationCenter",
                                                "loginwindow",         "LocalAuthentication", "CoreAuthUI",
                                                "UserAccountUpdater"};
    return names;
}

namespace {

// A window with no alpha counts as opaque.
bool transparent(const ListedWindow& w) { return w.alpha && *w.alpha <= 0.05; }

double overlap(const Rect& a, const Rect& b) {
    double w = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    double h = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    // Both sides are tested because two negative extents would multiply to a positive area.
    return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

std::optional<uint32_t> topmostWindow(const std::vector<ListedWindow>& list, Point p, const std::set<uint32_t>& skip) {
    for (const ListedWindow& w : list) {
        if (!w.layer || *w.layer != 0) continue;
        if (w.number && skip.count(*w.number)) continue;
        if (!w.bounds || transparent(w)) continue;
        // A window without a number still ends the search with an absent result, so the one behind
        // it is not reported in its place.
        if (w.bounds->contains(p)) return w.number;
    }
    return std::nullopt;
}

bool overlayBlocksFocus(const std::vector<ListedWindow>& list, Point p, std::optional<uint32_t> target,
                        const Facts& facts) {
    for (const ListedWindow& w : list) {
        // Tested before transparency, so that even a transparent target ends the walk.
        if (target && w.number == target) return false;
        if (transparent(w)) continue;
        const bool large = w.bounds && w.bounds->w >= 80 && w.bounds->h >= 60;
        // Comes before the layer test and ignores the point, so a large system overlay blocks on
        // layer 0 too, wherever the pointer is.
        if (large && SystemOverlay::blocksMouseFocus(w.owner, w.name, std::nullopt)) return true;
        const int64_t layer = w.layer.value_or(0);
        if (layer <= 0) continue;
        const bool holds = w.bounds && w.bounds->contains(p);
        // Blocks wherever the pointer is and whichever process owns the window.
        if (layer == facts.menuBandTop) return true;
        if (w.owner && authAgents().count(*w.owner)) return true;
        if (layer > facts.menuBandTop) {
            if (w.pid != facts.myPid && facts.frontmostPid == w.pid && w.bounds && w.bounds->w >= 800 &&
                w.bounds->h >= 600 && holds)
                return true;
            // Above the menu band a smaller or background window is passed over even when it holds
            // the point; the last test serves only layers from 1 up to the band.
            continue;
        }
        if (w.pid == facts.myPid) continue;
        if (holds) return true;
    }
    return false;
}

std::optional<uint32_t> floatBuriedBy(const std::vector<ListedWindow>& list, uint32_t target,
                                      const std::set<uint32_t>& floats) {
    if (floats.empty()) return std::nullopt;
    // Floats are collected first because their overlap can be measured only once the walk reaches
    // the target's bounds.
    std::vector<std::pair<uint32_t, Rect>> before;
    for (const ListedWindow& w : list) {
        if (w.layer.value_or(-1) != 0 || !w.number || !w.bounds) continue;
        if (*w.number == target) {
            // A 400 by 300 float needs 60000 square points in common with the target, whatever the
            // target's size; the front-most match wins.
            for (const auto& [id, rect] : before)
                if (rect.w > 0 && rect.h > 0 && overlap(rect, *w.bounds) >= 0.5 * rect.w * rect.h) return id;
            return std::nullopt;
        }
        if (floats.count(*w.number)) before.emplace_back(*w.number, *w.bounds);
    }
    return std::nullopt;
}

}  // namespace vorn::MouseFocusRules
