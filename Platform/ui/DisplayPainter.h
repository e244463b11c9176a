#pragma once
// Paints a display as a screenshot would show it: the wallpaper, then every on-screen window of the
// server's list from back to front: other applications' windows as framed rectangles with their
// title and application name, this process's own windows through the painter given.
#include <vector>

#include "Platform/ui/WindowServerLink.h"

namespace vorn {

class GraphicsContext;

namespace DisplayPainter {

// `deskFrame` is the display in desk coordinates; the context's origin is its top-left corner.
void paint(GraphicsContext& ctx, const CGRect& deskFrame, const std::vector<ServerWindow>& frontToBack,
           const WindowServerLink::OwnPainter& paintOwn);

// One foreign window, in a context whose origin is the window's top-left corner.
void paintForeignWindow(GraphicsContext& ctx, const ServerWindow& window);

}  // namespace DisplayPainter
}  // namespace vorn
