/*
 * Computes the tile's rectangles from the card size and the parts now shown, as plain arithmetic
 * without state. `hail` places the prompt row upward from the bottom edge and `stream` fits the
 * transcript between the top bars and that row, so both need the same `hailH` and drawer
 * allowance.
 */
#include "VornCore/agenttile/TileLayout.h"

#include <algorithm>
#include <cmath>

namespace vorn::TileLayout {

double drawerWidth(double stored) {
    // Tested before the clamp, which would turn 0 into 200 and let NaN through.
    if (stored == 0 || !std::isfinite(stored)) return 260;
    return std::clamp(stored, 200.0, 480.0);
}

Top top(double W, double H, double drawer) {
    const double S = W - 26 - 10 - 10 - 6 - drawer;
    return {{26, 36, S, 26}, {26, 68, S, 20}, {26, 94, S, 24}, {20, 32, W - 24, H - 36}};
}

Hail hail(const HailInputs& in) {
    Hail out;
    const double U = in.W - 26 - 10 - 10 - 6 - in.drawer;
    const double y = in.H - in.hailH - 8;
    out.pill = {26, y, 76, in.hailH};
    out.label = {14, (in.hailH - 20) * 0.5, 56, 20};
    const double h = std::min(std::ceil(in.hostTextWidth) + 6, 150.0);
    // The field width left beside the host text with the narrow mic. For W 600, no drawer and text
    // 60 wide, U is 548, h 66 and f 350, so the host is shown.
    const double f = U - 80 - 44 - h - 8;
    out.hostShown = f >= 260;
    const double m = in.dash ? 72 : 40;
    const double F = std::max(U - 80 - m - 4 - (out.hostShown ? h + 8 : 0), 40.0);
    out.field = {106, y, F, in.hailH};
    out.mic = {106 + F + 4, y, m, in.hailH};
    out.host = {U + 26 - h, y + 8, h, 18};
    out.tray = {106, y - 26, F, 22};
    out.clip = {106, y - 22 - (in.trayShown ? 26 : 0), F, 18};
    // The strips stack upward: tray, clip, then badge, each moving down when one below it is
    // hidden.
    out.badge = {106, y - (in.clipShown ? 22 : 0) - (in.trayShown ? 26 : 0) - 16, F, 14};
    return out;
}

double stripsAllowance(bool clip, bool tray, bool badge) {
    return (clip ? 22 : 0) + (tray ? 26 : 0) + (badge ? 18 : 0);
}

Stream stream(const StreamInputs& in) {
    Stream out;
    const double T = in.filterOpen ? 126 : 96;
    const double B = in.H - in.hailH - 8;
    const double S = stripsAllowance(in.clipShown, in.trayShown, in.badgeShown);
    const double L = in.liveShown ? 34 : 0;
    // The live row and the strips share one band, so the larger is reserved, not the sum: 34 and
    // 26 take 34.
    const double height = std::max(0.0, B - T - 8 - std::max(L, S));
    const double U = in.W - 36 - 16 - in.drawer;
    out.scroll = {26, T, U, height};
    out.rail = {26, 36, in.W - 36 - in.drawer, out.scroll.maxY() - 36};
    out.railStreamTop = T - 36;
    out.drawer = {in.W - 10 - in.drawerWidth, 36, in.drawerWidth, in.H - 44};
    out.live = {26, B - 38, U, 30};
    return out;
}

double fieldHeight(double textHeight, double lineHeight) {
    const double text = std::max(textHeight, lineHeight);
    // With lines of 20, a text 200 high is capped at 160 and gives 176.
    return std::max(std::min(text, 8 * lineHeight) + 16, 34.0);
}

}  // namespace vorn::TileLayout
