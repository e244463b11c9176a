/*
 * Computes a tile frame's geometry and colours as pure functions of their arguments; only push
 * changes anything, namely the history it is given. bar lays the blocks out from left to right,
 * each position built on the one before, and gaugeFill then cuts the track that bar produced.
 */
#include "VornCore/agents/TermFrameLayout.h"

#include <algorithm>

namespace vorn::TermFrameLayout {

Bar bar(double width) {
    Bar b;
    const double w = std::max(width, 0.0);
    b.crewWidth = std::min(0.22 * w, 170.0);
    b.stateX = b.crewWidth + kGap;
    b.commandX = b.stateX + kStateWidth + kGap;
    const double gauges = std::min(0.2 * w, 170.0);
    // The 6 covers the two gaps on either side of the memory block. At width 1000 the crew block
    // is 170 wide, the command block starts at 280 and gets 1000 - 280 - 104 - 170 - 6 = 440,
    // memory starts at 723 and context at 830, which leaves it the 170 set aside here.
    b.commandWidth = std::max(w - b.commandX - kMemoryWidth - gauges - 6, 0.0);
    b.memoryX = b.commandX + b.commandWidth + kGap;
    b.contextX = b.memoryX + kMemoryWidth + kGap;
    b.contextWidth = std::max(w - b.contextX, 0.0);
    b.track = Rect{b.contextX + 0.55 * b.contextWidth, 11, std::max(0.45 * b.contextWidth - 12, 0.0), 6};
    return b;
}

Rect gaugeFill(const Bar& bar, double fraction) {
    const double f = std::clamp(fraction, 0.0, 1.0);
    return Rect{bar.track.x, bar.track.y, f * bar.track.w, bar.track.h};
}

GaugeTint gaugeTint(double fraction) {
    // The bounds are exclusive: exactly 0.85 is still amber, and exactly 0.6 still ink.
    if (fraction > 0.85) return GaugeTint::alert;
    if (fraction > 0.6) return GaugeTint::amber;
    return GaugeTint::ink;
}

SRGBColour stateColour(const Palette& palette, std::string_view word) {
    if (word == "working") return palette.primary;
    if (word == "waiting") return kWaiting;
    if (word == "shell") return SRGBColour::bytes(139, 147, 168).blended(0.3, palette.primary);
    if (word == "exited") return palette.alert;
    return palette.text.withAlpha(0.22);
}

SRGBColour tone(const SRGBColour& colour, double x) {
    return x >= 0 ? colour.blended(x, SRGBColour::white()) : colour.blended(-x, SRGBColour::black());
}

SRGBColour blinkDimmed(const SRGBColour& colour, const Palette& palette) { return colour.blended(0.6, palette.ground); }

std::vector<double> columnCells(double top, double height) {
    std::vector<double> cells;
    const double end = height - 6;
    // With top 48 and height 100 the limit is 94: cells start at 53 and 68, and one at 83 would
    // end at 95, so it is left out.
    for (double y = top + 5; y + kCellHeight <= end; y += 15) cells.push_back(y);
    return cells;
}

void push(std::vector<std::string>& history, std::string word) {
    history.insert(history.begin(), std::move(word));
    // The newest word is at the front, so shrinking from the back drops the oldest.
    if (history.size() > kHistoryLimit) history.resize(kHistoryLimit);
}

Rect capRect(double width) { return Rect{width - 36, 7, 26, 16}; }

bool capHit(const Rect& cap, Point p) { return cap.insetBy(-4, -4).contains(p); }

std::string lightInfo(std::string_view ram, std::string_view ctx) {
    std::string context(ctx);
    // Searches again after each removal, so no occurrence of the label is left.
    for (size_t at; (at = context.find("CTX ")) != std::string::npos;) context.erase(at, 4);
    return std::string(ram) + "  \u00B7  " + context;
}

}  // namespace vorn::TermFrameLayout
