#pragma once
// Draws one display of the desk into a PNG file, as the window server composes it: the wallpaper,
// the menu bar with the frontmost application's name, the Dock strip on the primary display, and
// every on-screen window back to front (other applications' windows as framed rectangles with their
// title and application name). This application's own windows are drawn by the painter installed
// for them; without one they show as outlined boxes.
#include <cstdint>
#include <functional>
#include <string>

#include "Platform/desk/DeskModel.h"
#include "VornCore/Result.h"

typedef struct _cairo cairo_t;

namespace vorn {

class Desk;

namespace DeskRenderer {

// Paints an own window into `cr`, whose origin is the window's top-left corner and whose clip is the
// window's bounds. Answers false to leave the window to the default drawing.
using OwnWindowPainter = std::function<bool(cairo_t* cr, const DeskWindow& window)>;
void setOwnWindowPainter(OwnWindowPainter painter);

// Renders the display with the given number at one pixel per point.
Result<void, std::string> renderDisplay(const Desk& desk, uint32_t displayID, const std::string& pngPath);

}  // namespace DeskRenderer
}  // namespace vorn
