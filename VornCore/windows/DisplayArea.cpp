/*
 * Works out which part of a display tiles may use and how a new display is laid out. The insets
 * from chromeInsets are meant for tilingArea, whose result initialLayoutKind judges by its
 * proportions. dockPass stands apart: it fills in absent Dock preferences and leaves the strip
 * itself to DeskFit.
 */
#include "VornCore/windows/DisplayArea.h"

#include <algorithm>
#include <cmath>

namespace vorn::DisplayArea {

namespace {
constexpr double kUltraWideRatio = 2.2;
constexpr double kDefaultDockTile = 48;
}  // namespace

ChromeInsets chromeInsets(ThemeLook look, double sideRailWidth, double barHeight) {
    switch (look) {
    case ThemeLook::plain: return {0, 0, 0};
    case ThemeLook::cassette: return {52, 30, 4};
    case ThemeLook::st:
    case ThemeLook::dash: break;
    }
    return {sideRailWidth, barHeight, 12};
}

Rect tilingArea(const Rect& visible, const ChromeInsets& insets) {
    // A 1000 by 800 frame at the origin with insets 52, 30 and 4 gives 948 by 766 at (52, 30).
    return Rect{visible.x + insets.left, visible.y + insets.top, std::max(0.0, visible.w - insets.left),
                std::max(0.0, visible.h - insets.top - insets.bottom)};
}

bool isUltraWide(const Rect& tilingArea) {
    // Written as a negation so that a NaN height is turned away along with zero, before the
    // division.
    if (!(tilingArea.h > 0)) return false;
    return tilingArea.w / tilingArea.h > kUltraWideRatio;
}

LayoutKind initialLayoutKind(const Rect& tilingArea) {
    return isUltraWide(tilingArea) ? LayoutKind::masterCenter : LayoutKind::dwindle;
}

DeskFit::DockSide dockSide(const std::optional<std::string>& orientation) {
    if (!orientation) return DeskFit::DockSide::bottom;
    return fromRaw<DeskFit::DockSide>(*orientation).value_or(DeskFit::DockSide::bottom);
}

std::optional<Rect> dockPass(const Rect& bounds, const Rect& visible, const DockPrefs& prefs) {
    double tile = prefs.tileSize.value_or(kDefaultDockTile);
    // value_or replaces only an absent size; one that is present but infinite or NaN needs this
    // test.
    if (!std::isfinite(tile)) tile = kDefaultDockTile;
    return DeskFit::dockPassStrip(bounds, visible, dockSide(prefs.orientation), prefs.autohide.value_or(false), tile);
}

}  // namespace vorn::DisplayArea
