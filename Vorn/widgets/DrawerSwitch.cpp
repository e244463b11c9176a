/*
 * A borderless, read-only text label that acts as a button: a click runs `onClick`, and the
 * pointing hand and the tool tip cover its whole bounds.
 */
#include "Vorn/widgets/DrawerSwitch.h"

#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"

namespace vorn {

// The tool tip is built from the member `to`, which is declared first and so already set; the
// parameter has been moved from by then.
DrawerSwitch::DrawerSwitch(std::string to_, const std::string& key)
    : to(std::move(to_)), toolTip("Switch the drawer to " + to + " (" + key + ")") {
    isEditable = false;
    isSelectable = false;
    isBordered = false;
    drawsBackground = false;
    alignment = TextAlignment::right;
    identifier = "drawer-switch";
    addToolTip(bounds());
    paint();
}

void DrawerSwitch::paint() {
    setAttributedStringValue(
        AttributedString(to + " \u21C4", TextAttributes{Theme::display(11), toColor(Theme::accent(3)), 1}));
}

void DrawerSwitch::mouseDown(const Event&) {
    if (onClick) onClick();
}

void DrawerSwitch::resetCursorRects() { addCursorRect(bounds(), "pointingHand"); }

std::string DrawerSwitch::stringForToolTip(CGPoint) { return toolTip; }

void DrawerSwitch::resizeSubviews(CGSize) {
    // The tool tip's area is registered with fixed bounds, so the old one is removed before the
    // resized one is added.
    removeAllToolTips();
    addToolTip(bounds());
}

}  // namespace vorn
