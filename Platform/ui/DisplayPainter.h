#pragma once
// Paints a display as a screenshot would show it, and the parts of a display picture that belong to
// this application wherever the window server composes them: its windows (their layer trees), its
// status items in the menu bar, and its open menus (a status item's below the item, a pop-up where
// it popped up, submenus beside their item).
#include <vector>

#include "Platform/ui/WindowServerLink.h"

namespace vorn {

class GraphicsContext;
class Menu;
class StatusItem;

namespace DisplayPainter {

// `deskFrame` is the display in desk coordinates; the context's origin is its top-left corner. The
// own windows are drawn by paintOwnWindow.
void paint(GraphicsContext& ctx, const CGRect& deskFrame, const std::vector<ServerWindow>& frontToBack);

// One foreign window, in a context whose origin is the window's top-left corner.
void paintForeignWindow(GraphicsContext& ctx, const ServerWindow& window);

// One window of this application, in a context whose origin is the window's top-left corner; false
// when the application has no such window on screen. `ontoClear`: the target holds nothing yet (a
// fresh picture of the window alone), so an opaque window is drawn straight into it rather than
// through a group of its whole size.
bool paintOwnWindow(uint32_t number, GraphicsContext& ctx, bool ontoClear = false);

// Where each visible status item sits in the menu bar `bar` (desk coordinates): the first item made
// at the right end, each later one to the left of the one before.
std::vector<std::pair<const StatusItem*, CGRect>> statusItemSlots(const CGRect& bar);
// The status items (image, then title), in a context in desk coordinates.
void paintStatusItems(GraphicsContext& ctx, const CGRect& bar);
// The open menus of the tracked chain, in a context in desk coordinates, on the display `display`
// whose menu bar is `bar`.
void paintMenus(GraphicsContext& ctx, const CGRect& display, const CGRect& bar);
// Where those menus stand (desk coordinates), the tracked one first and each open submenu after
// its parent: the menu's frame (its shadow falls 3 points below) and each item's row (empty for a
// hidden item or one scrolled out of sight). A menu taller than the display below its menu bar
// shows what fits, with a scroll arrow's strip at each end that hides items (empty where none is).
struct OpenMenu {
    const Menu* menu;
    CGRect frame;
    std::vector<CGRect> rows;
    CGRect scrollUp, scrollDown;
};
std::vector<OpenMenu> openMenus(const CGRect& display, const CGRect& bar);

}  // namespace DisplayPainter
}  // namespace vorn
