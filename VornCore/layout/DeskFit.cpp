/*
 * Works out how thick the Dock's strip is and uses that one figure both for the strip that lets
 * presses through and for trimming the visible area, so the two meet at the same line. The
 * remaining functions judge window sizes and positions against fixed limits and keep no state.
 */
#include "VornCore/layout/DeskFit.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vorn::DeskFit {

namespace {

// The strip's thickness; none for no Dock.
std::optional<double> stripThickness(const Rect& screen, const Rect& visible, DockSide dock, bool autohide,
                                     double tile) {
    // A tile of 48 gives 68; a tile of 80 would give 100 and is held at 80.
    const double natural = std::clamp(tile + 20, 12.0, 80.0);
    double margin = 0;
    switch (dock) {
    case DockSide::left: margin = visible.x - screen.x; break;
    case DockSide::right: margin = screen.maxX() - visible.maxX(); break;
    case DockSide::bottom: margin = screen.maxY() - visible.maxY(); break;
    case DockSide::none: return std::nullopt;
    }
    // A hidden Dock leaves little or no margin, so the natural thickness stands in unless the
    // margin is already larger. Without hiding, the margin is used as it is.
    return autohide && margin <= natural ? natural : margin;
}

}  // namespace

std::optional<Rect> dockPassStrip(const Rect& screen, const Rect& visible, DockSide dock, bool autohide, double tile) {
    const auto s = stripThickness(screen, visible, dock, autohide, tile);
    if (!s || !(*s >= 4)) return std::nullopt;
    switch (dock) {
    case DockSide::left: return Rect{screen.x, screen.y, *s, screen.h};
    case DockSide::right: return Rect{screen.maxX() - *s, screen.y, *s, screen.h};
    case DockSide::bottom: return Rect{screen.x, screen.maxY() - *s, screen.w, *s};
    case DockSide::none: break;
    }
    return std::nullopt;
}

Rect reservedVisible(const Rect& screen, const Rect& visible, DockSide dock, bool autohide, double tile) {
    const auto s = stripThickness(screen, visible, dock, autohide, tile);
    // For a Dock that stays visible the strip equals the margin, so the edges computed below land
    // where they already were.
    if (!s || !(*s > 0)) return visible;
    Rect out = visible;
    switch (dock) {
    case DockSide::left:
        out.x = screen.x + *s;
        out.w = visible.maxX() - (screen.x + *s);
        break;
    case DockSide::right: out.w = (screen.maxX() - *s) - visible.x; break;
    case DockSide::bottom: out.h = (screen.maxY() - *s) - visible.y; break;
    case DockSide::none: break;
    }
    out.w = std::max(0.0, out.w);
    out.h = std::max(0.0, out.h);
    return out;
}

SlotFit slotFit(double gotX, double gotY, double gotW, double gotH, const Rect& want) {
    // Size is judged first: a window 50 too wide and 10 out of place is refused, not drifted.
    // Differences of exactly 40 or 3 still pass.
    if (std::abs(gotW - want.w) > 40 || std::abs(gotH - want.h) > 40) return SlotFit::refused;
    if (std::abs(gotX - want.x) > 3 || std::abs(gotY - want.y) > 3) return SlotFit::drifted;
    return SlotFit::ok;
}

bool isOverlayPanel(double width, double height) {
    return height < 200 || (height < 400 && width < 500);
}

}  // namespace vorn::DeskFit
