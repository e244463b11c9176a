/*
 * Answers by containment tests whether a press goes through or is kept, and by set lookups whether
 * the element under it is more than empty backdrop. The rectangle lists are tried in a fixed order
 * and the first hit settles the result. The only data kept between calls is two constant name
 * sets, each built on first use.
 */
#include "VornCore/layout/OverlayClick.h"

#include <algorithm>

namespace vorn {

namespace {

bool inAny(Point p, const std::vector<Rect>& rects) {
    return std::any_of(rects.begin(), rects.end(), [p](const Rect& r) { return r.contains(p); });
}

}  // namespace

const std::set<std::string>& OverlayClick::backdropOwners() {
    static const std::set<std::string> owners{"Dock", "Notification Center"};
    return owners;
}

const std::set<std::string>& OverlayClick::backdropEmptyRoles() {
    static const std::set<std::string> roles{"AXMenuBar", "AXMenuBarItem", "AXMenu",
                                             "AXMenuItem", "AXWindow",      "AXApplication"};
    return roles;
}

OverlayClick OverlayClick::route(Point point, const std::vector<Rect>& tiles, const std::vector<Rect>& chrome,
                                 const std::vector<Rect>& visible, const std::vector<Rect>& foreign,
                                 const std::vector<Rect>& pass, bool dockRevealed) {
    if (inAny(point, tiles)) return passThrough;
    // The strip counts only while the Dock is revealed; otherwise a press there goes on to the
    // chrome tests.
    if (dockRevealed && inAny(point, pass)) return passThrough;
    if (inAny(point, chrome)) return consume;
    // Foreign windows are looked at only here, so interactive chrome has already consumed its
    // press even beneath one.
    if (inAny(point, visible)) return inAny(point, foreign) ? passThrough : consume;
    return passThrough;
}

bool OverlayClick::isBackdrop(std::string_view owner) {
    return backdropOwners().contains(std::string(owner));
}

bool OverlayClick::isBackdropIsland(std::optional<std::string_view> hitRole) {
    return hitRole && !backdropEmptyRoles().contains(std::string(*hitRole));
}

bool OverlayClick::isBackdropIsland(std::optional<std::string_view> hitRole, const Rect& frame, Point point) {
    // The size is checked as well because edges count as inside: a frame of no area would still
    // hold a point on its corner.
    return isBackdropIsland(hitRole) && frame.w > 0 && frame.h > 0 && frame.contains(point);
}

}  // namespace vorn
