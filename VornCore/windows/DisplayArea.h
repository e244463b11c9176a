#pragma once
// The parts of a display the window manager reckons with: the tiling area left over by the chrome of
// each look, the strip kept free for the Dock, and the layout an ultra-wide display starts with.
// Frames are in desk coordinates (top left origin, y downwards).
#include <optional>
#include <string>

#include "VornCore/layout/DeskFit.h"
#include "VornCore/layout/Geometry.h"
#include "VornCore/layout/LayoutKind.h"
#include "VornCore/theme/ThemeLook.h"

namespace vorn::DisplayArea {

// What the chrome takes from the visible frame. There is no right inset: the side rail sits on the
// left and the bar at the top.
struct ChromeInsets {
    double left = 0;
    double top = 0;
    double bottom = 0;

    bool operator==(const ChromeInsets&) const = default;
};

// Plain chrome takes nothing; the cassette finish 52 left, 30 top, 4 bottom; the other looks the
// configured side rail width and bar height, and 12 at the bottom.
ChromeInsets chromeInsets(ThemeLook look, double sideRailWidth, double barHeight);

// The visible frame less the chrome. Insets larger than the frame leave an empty area, never a
// negative size.
Rect tilingArea(const Rect& visible, const ChromeInsets& insets);

// Wider than 2.2 times its height (exactly 2.2 is not). An area without height is not ultra-wide.
bool isUltraWide(const Rect& tilingArea);

// `masterCenter` for an ultra-wide tiling area, else `dwindle`: the kind all nine workspaces of a new
// display start with.
LayoutKind initialLayoutKind(const Rect& tilingArea);

// The Dock's preferences as read, each absent when missing or of the wrong type.
struct DockPrefs {
    std::optional<std::string> orientation;
    std::optional<bool> autohide;
    std::optional<double> tileSize;
};

// "left", "right", "bottom" or "none"; a missing or any other text counts as bottom.
DeskFit::DockSide dockSide(const std::optional<std::string>& orientation);

// The strip of the display kept for the Dock, from the display's full and visible frames; defaults
// for what is missing: bottom, not hiding, tile size 48 (also for a tile size that is not finite).
// None for "none" or a strip too thin to matter.
std::optional<Rect> dockPass(const Rect& bounds, const Rect& visible, const DockPrefs& prefs);

}  // namespace vorn::DisplayArea
