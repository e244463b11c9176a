#pragma once
// What a tiled desk should look like, worked out from outside the program: the tiling area of the
// first display, the managed windows in the order vorn's log took them (less those it floated or
// forgot), their slots in a dwindle tree built the way placement builds it at discovery (each new
// window beside the largest leaf), and whether a set of frames fills the tiling area as tiles do.
#include <nlohmann/json.hpp>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "VornCore/layout/DwindleTree.h"
#include "VornCore/layout/Placement.h"

namespace vorn::e2e {

inline Rect rectOf(const nlohmann::json& a) {
    return Rect{a[0].get<double>(), a[1].get<double>(), a[2].get<double>(), a[3].get<double>()};
}

// The first display's visible frame less the console's side rail 150, bar 36 and bottom 12.
inline Rect tilingArea(const nlohmann::json& state) {
    Rect visible = rectOf(state["displays"][0]["visible"]);
    return Rect{visible.x + 150, visible.y + 36, visible.w - 150, visible.h - 36 - 12};
}

inline constexpr Gaps kGaps{9, 18};

// The window numbers that the log's "+ <app> #<id> " lines took under management, in order, and
// those a later line floated ("refused size", "panel") or forgot ("- <app> #<id>").
struct TakenWindows {
    std::vector<WindowID> order;
    std::set<WindowID> gone;
};
inline TakenWindows takenWindows(const std::string& log) {
    TakenWindows taken;
    std::istringstream lines(log);
    std::string line;
    auto numberAfterHash = [](const std::string& text, size_t from) -> std::optional<WindowID> {
        size_t hash = text.find(" #", from);
        if (hash == std::string::npos) return std::nullopt;
        size_t end = hash + 2;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        if (end == hash + 2) return std::nullopt;
        return WindowID(std::stoul(text.substr(hash + 2, end - hash - 2)));
    };
    while (std::getline(lines, line)) {
        if (line.size() < 15) continue;
        std::string message = line.substr(15);
        if (message.rfind("+ ", 0) == 0) {
            if (auto id = numberAfterHash(message, 0)) taken.order.push_back(*id);
        } else if (message.rfind("- ", 0) == 0 || message.find(" refused size (") != std::string::npos ||
                   message.find(" panel — ") != std::string::npos) {
            if (auto id = numberAfterHash(message, 0)) taken.gone.insert(*id);
        }
    }
    return taken;
}

// The windows the log took under management, in order, less those it floated or forgot.
inline std::vector<WindowID> tiledOrder(const std::string& log) {
    const TakenWindows taken = takenWindows(log);
    std::vector<WindowID> kept;
    for (WindowID id : taken.order)
        if (!taken.gone.count(id)) kept.push_back(id);
    return kept;
}

// The tree of windows inserted in `order`, each beside the largest leaf (ties to the lower number).
inline DwindleTree placedTree(const Rect& area, const std::vector<WindowID>& order) {
    DwindleTree tree;
    for (WindowID id : order) {
        auto slots = tree.arrange(area, Gaps{}).frames;
        tree.insert(id, Placement::chooseTarget(slots, std::nullopt, std::nullopt, std::nullopt, false));
    }
    return tree;
}

// Slots of windows inserted in `order` as `placedTree` inserts them, then `removed` taken out again.
inline FrameMap predictedSlots(const Rect& area, const std::vector<WindowID>& order, const std::set<WindowID>& removed = {}) {
    DwindleTree tree = placedTree(area, order);
    for (WindowID id : removed) tree.remove(id);
    return tree.arrange(area, kGaps).frames;
}

// Whether `tiles` fill the tiling area as a layout's tiles do: inside it, overlapping nowhere, and,
// each grown by the inner gap on every side, covering the area less the outer gap exactly (give or
// take `slack`, a share of that area).
inline bool fillsArea(const std::vector<Rect>& tiles, const Rect& area, std::string* why, Gaps gaps = kGaps,
                      double slack = 0.002) {
    const Rect inner{area.x + gaps.outer, area.y + gaps.outer, area.w - 2 * gaps.outer, area.h - 2 * gaps.outer};
    double covered = 0;
    for (size_t i = 0; i < tiles.size(); ++i) {
        const Rect& t = tiles[i];
        if (t.x < inner.x - 0.5 || t.y < inner.y - 0.5 || t.maxX() > inner.maxX() + 0.5 || t.maxY() > inner.maxY() + 0.5) {
            *why = "outside the tiling area: " + std::to_string(t.x) + "," + std::to_string(t.y);
            return false;
        }
        for (size_t j = i + 1; j < tiles.size(); ++j) {
            const Rect& u = tiles[j];
            double ow = std::min(t.maxX(), u.maxX()) - std::max(t.x, u.x);
            double oh = std::min(t.maxY(), u.maxY()) - std::max(t.y, u.y);
            if (ow > 0.5 && oh > 0.5) {
                *why = "two tiles overlap";
                return false;
            }
        }
        covered += (t.w + 2 * gaps.inner) * (t.h + 2 * gaps.inner);
    }
    const double whole = (inner.w + 2 * gaps.inner) * (inner.h + 2 * gaps.inner);
    if (std::abs(covered - whole) > whole * slack) {
        *why = "tiles cover " + std::to_string(covered) + " of " + std::to_string(whole);
        return false;
    }
    return true;
}

inline bool near(double a, double b) { return std::abs(a - b) < 1; }

// The default desk's applications that hold their windows to a minimum size or a cell grid.
inline bool refusesSizes(const std::string& app) { return app == "Terminal" || app == "Notes" || app == "Safari"; }

struct TiledDesk {
    std::vector<nlohmann::json> windows;  // the regular applications' windows
    FrameMap slots;                       // each managed tile's slot
};

// The windows of the regular, shown applications, and the slots of the tiles: a dwindle tree over
// the tiling area built in the order the log took the windows, with the default gaps 9 and 18.
// Windows the size check floated have no slot.
inline TiledDesk readDesk(const nlohmann::json& state, const std::string& log) {
    TiledDesk desk;
    std::set<int64_t> regular;
    for (const auto& app : state["applications"])
        if (app["policy"] == "regular" && app["hidden"] == false) regular.insert(app["pid"].get<int64_t>());
    for (const auto& w : state["windows"])
        if (w["own"] == false && w["layer"] == 0 && w["onScreen"] == true && regular.count(w["pid"].get<int64_t>()))
            desk.windows.push_back(w);
    desk.slots = predictedSlots(tilingArea(state), tiledOrder(log));
    return desk;
}

// Every tile sits in its slot: the whole frame, or the origin alone for an application that
// refuses the size; every window is a tile.
inline bool tiled(const TiledDesk& desk, std::string* why) {
    if (desk.slots.size() != desk.windows.size()) {
        *why = std::to_string(desk.slots.size()) + " tiles for " + std::to_string(desk.windows.size()) + " windows";
        return false;
    }
    for (const auto& w : desk.windows) {
        Rect f = rectOf(w["frame"]);
        auto slot = desk.slots.find(w["window"].get<WindowID>());
        bool placed = slot != desk.slots.end() && near(f.x, slot->second.x) && near(f.y, slot->second.y) &&
                      ((near(f.w, slot->second.w) && near(f.h, slot->second.h)) || refusesSizes(w["app"].get<std::string>()));
        if (!placed) {
            *why = w.dump();
            return false;
        }
    }
    return true;
}

}  // namespace vorn::e2e
