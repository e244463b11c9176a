#pragma once
// Draws one display of the desk into a PNG file, as the window server composes it, at the display's
// backing scale: the wallpaper, every on-screen window back to front (other applications' windows as
// framed rectangles with their title and application name), the menu bar with the frontmost
// application's name and this application's status items, the Dock strip on the primary display,
// and this application's open menus above everything. What belongs to this application is drawn by
// the painters installed on the desk (Desk::setPainters); without them its windows show as outlined
// boxes.
#include <cstdint>
#include <functional>
#include <string>

#include "Platform/desk/DeskModel.h"
#include "VornCore/Result.h"

typedef struct _cairo cairo_t;

namespace vorn {

class Desk;

namespace DeskRenderer {

struct Painters {
    // An own window, into `cr` whose origin is the window's top-left corner and whose clip is the
    // window's bounds. Answers false to leave the window to the default drawing.
    std::function<bool(cairo_t* cr, const DeskWindow& window)> ownWindow;
    // The status items, into the menu bar `bar` (desk coordinates), right to left from its right end.
    std::function<void(cairo_t* cr, const CGRect& bar)> statusItems;
    // What the application shows above every window (its open menus), in desk coordinates; `bar` is
    // the menu bar of the display drawn.
    std::function<void(cairo_t* cr, const CGRect& display, const CGRect& bar)> overlay;
};

// Renders the display with the given number; `scale` pixels per point, or the display's backing
// scale when it is 0.
Result<void, std::string> renderDisplay(const Desk& desk, uint32_t displayID, const std::string& pngPath, double scale = 0);

}  // namespace DeskRenderer
}  // namespace vorn
