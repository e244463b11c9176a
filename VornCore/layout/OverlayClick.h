#pragma once
// Presses over the system's transparent overlay windows (the Notification Center backdrop, the Dock):
// whether a press passes through to the system or is taken by the chrome, and whether it hit real
// content on an otherwise empty backdrop.
#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/layout/Geometry.h"

namespace vorn {

struct OverlayClick {
    enum Case { passThrough, consume };

    constexpr OverlayClick(Case c) : value(c) {}
    Case value;
    bool operator==(const OverlayClick&) const = default;

    // Owners whose full-screen windows are backdrops: "Dock" and "Notification Center".
    static const std::set<std::string>& backdropOwners();
    // Accessibility roles that count as empty backdrop.
    static const std::set<std::string>& backdropEmptyRoles();

    // In order, first that applies: in a tile, pass; the Dock shown and in its strip, pass; on
    // interactive chrome, consume; on visible chrome, pass when another application's window lies
    // over it there, else consume; elsewhere pass. Rectangle edges are inside.
    static OverlayClick route(Point point, const std::vector<Rect>& tiles, const std::vector<Rect>& chrome,
                              const std::vector<Rect>& visible, const std::vector<Rect>& foreign,
                              const std::vector<Rect>& pass, bool dockRevealed);

    // Exact, case-sensitive.
    static bool isBackdrop(std::string_view owner);
    // A press that hit an element of a real role (a banner) on a backdrop.
    static bool isBackdropIsland(std::optional<std::string_view> hitRole);
    // As above, and the element has area and holds the point.
    static bool isBackdropIsland(std::optional<std::string_view> hitRole, const Rect& frame, Point point);
};

}  // namespace vorn

template <>
struct std::hash<vorn::OverlayClick> {
    std::size_t operator()(const vorn::OverlayClick& c) const noexcept { return static_cast<std::size_t>(c.value); }
};
