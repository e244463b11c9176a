/*
 * Computes positions and marks for the cassette look from its arguments alone, keeping no state
 * between calls. Readouts and rows each walk a running position, leftwards by cursor and downwards
 * by y, that moves on only when an item is placed. Cell marks come from comparing one index with
 * the current cell, the occupied set and the drag target.
 */
#include "VornCore/console/CassetteLayout.h"

#include <algorithm>

namespace vorn::CassetteLayout {

double appWidth(double x, double right) { return std::clamp((right - x) * 0.3, 120.0, 360.0); }

std::vector<Readout> readouts(double cursor, double top, const std::set<std::string>& off) {
    struct Spec {
        const char* key;
        double width;
        double dy;
        bool hasHit;
    };
    static const Spec specs[] = {{"time", 50, -2, false}, {"mem", 96, 0, true},     {"cpu", 72, 0, true},
                                 {"temp", 44, 0, true},   {"ssd", 84, 0, true},     {"wf", 64, 0, true},
                                 {"weather", 64, 0, true}, {"ai", 120, 0, true}};
    double textY = top + 7;
    std::vector<Readout> out;
    // A switched-off readout is still pushed, with shown false, so the result has the same eight
    // keys in the same order. With cursor 1000 and all on, time starts at 950, the cursor moves to
    // 936 and mem starts at 840.
    for (const auto& s : specs) {
        Readout r;
        r.key = s.key;
        if (s.hasHit) r.hit = Rect{};
        if (!off.contains(s.key)) {
            double x = cursor - s.width;
            r.shown = true;
            r.frame = Rect{x, textY + s.dy, s.width, 16};
            // Reaching 6 past the text on both sides leaves 2 of the 14 between neighbours, so
            // click areas do not overlap.
            if (s.hasHit) r.hit = Rect{x - 6, top, s.width + 12, 30};
            cursor = x - 14;
        }
        out.push_back(r);
    }
    return out;
}

Cell cell(int index, int current, const std::set<int>& occupied, std::optional<int> dragTarget) {
    Cell c;
    c.occupied = occupied.contains(index);
    bool isCurrent = index == current;
    c.lit = isCurrent || dragTarget == index;
    c.underline = isCurrent;
    c.dot = !isCurrent && c.occupied;
    c.border = dragTarget == index;
    c.bold = isCurrent;
    return c;
}

Rows rows(const std::vector<bool>& floating, double top, double limit) {
    Rows out;
    double y = top + 40;
    auto group = [&](bool wantFloating) {
        for (size_t i = 0; i < floating.size(); ++i) {
            if (floating[i] != wantFloating) continue;
            if (y + rowHeight > limit) continue;  // nothing drawn; later rows do not fit either
            out.rows.emplace_back(i, y);
            y += rowHeight + rowGap;
        }
    };
    group(false);
    bool anyFloating = std::find(floating.begin(), floating.end(), true) != floating.end();
    // The separator takes 10, so it is placed only if a whole floating row fits below it.
    if (anyFloating && limit >= y + 10 + rowHeight) {
        out.separator = y + 3;
        y += 10;
        group(true);
    }
    out.end = y;
    return out;
}

}  // namespace vorn::CassetteLayout
