/*
 * Turns the split lines, window frames and gaps of one arrangement into shapes to paint, without
 * drawing anything. plan first gathers every junction and corner, then lays a capsule and a bar on
 * each rail and bars on three outer edges, and last builds the mask and its holes. Each bar passes
 * through addBar, which has it cut by segments and sorts the pieces by colour index. Colours
 * follow from seeds, so the same arrangement gives the same painting.
 */
#include "VornCore/theme/RailPlan.h"

#include <algorithm>
#include <cmath>

namespace vorn::RailPlan {

namespace {

constexpr double kSegmentGap = 4;
constexpr double kGroupLength = 1300;
constexpr double kMinBar = 160;

// The remainder in C++ takes the sign of v, which could not index a table: for v = -7 and m = 5 it
// is -2, and adding m gives 3.
int positiveMod(std::int64_t v, int m) {
    int r = static_cast<int>(v % m);
    return r < 0 ? r + m : r;
}

Rect grown(const Rect& r, double d) { return Rect{r.x - d, r.y - d, r.w + 2 * d, r.h + 2 * d}; }

// A bar of a rail or an edge: painted when long enough, its segments sorted by colour, and those
// near a junction in the tone so that no accent sits where rails meet or windows have corners.
void addBar(Painting& out, const Rect& bar, std::int64_t seed, bool vertical, const std::vector<Point>& junctions,
            double pad) {
    double length = vertical ? bar.h : bar.w;
    // Written as a negation so that a NaN length is rejected too. At 160 a single group still has
    // 144 points left after its four gaps.
    if (!(length >= kMinBar)) return;
    out.barRects.push_back(bar);
    for (const auto& s : segments(bar, seed, vertical)) {
        int c = s.colour;
        if (c != 0) {
            Rect zone = grown(s.rect, pad);
            for (const auto& p : junctions)
                if (zone.contains(p)) {
                    c = 0;
                    break;
                }
        }
        // The colour index picks the list, so it must stay below kColours; a segment reset to 0
        // keeps its place and size.
        out.segments[c].push_back(s.rect);
    }
}

}  // namespace

double fittedCorner(const Rect& r, double corner) {
    // The floor of 0 keeps the upper bound from falling below the lower one for a negative size,
    // which std::clamp does not allow.
    double limit = std::max(0.0, std::min(r.w, r.h) / 2);
    if (!std::isfinite(corner)) return 0;
    return std::clamp(corner, 0.0, limit);
}

std::vector<Segment> segments(const Rect& bar, std::int64_t seed, bool vertical) {
    double length = vertical ? bar.h : bar.w;
    if (!(length > 0) || !std::isfinite(length)) return {};
    // A bar shorter than two full group lengths stays one group: 2599 gives 1, 2600 gives 2.
    int groups = std::max(1, static_cast<int>(length / kGroupLength));
    int count = groups * 5;
    // The gaps come off first and the five weights add up to 1, so the segments and gaps fill the
    // bar exactly. A length of 1000 leaves 984, and the weight 0.3 takes 295.2 of it.
    double available = length - (count - 1) * kSegmentGap;
    int weightBase = positiveMod(seed, 5);
    // Steps of 3 keep the table's rhythm of two tones and an accent aligned with the start of the
    // bar. Seed 1 starts at entry 3 and colours its first five segments 0, 0, 2, 0, 0.
    int colourBase = positiveMod(seed, 12) * 3;
    std::vector<Segment> out;
    out.reserve(count);
    double at = vertical ? bar.y : bar.x;
    for (int i = 0; i < count; ++i) {
        double len = available * kWeights[(weightBase + i) % 5] / groups;
        Rect r = vertical ? Rect{bar.x, at, bar.w, len} : Rect{at, bar.y, len, bar.h};
        out.push_back({r, kColourIndex[(colourBase + i) % 12]});
        at += len + kSegmentGap;
    }
    return out;
}

Painting plan(const Arrangement& arrangement, Gaps gaps, const std::map<WindowID, double>& radii) {
    Painting out;
    const Rect& A = arrangement.area;
    const double g = gaps.inner;
    const double o = gaps.outer;

    // All points have to be known before the first addBar, because a bar is checked against the
    // ends of every rail and the corners of every window, not just its own.
    std::vector<Point> junctions;
    for (const auto& rail : arrangement.rails) {
        junctions.push_back(rail.from);
        junctions.push_back(rail.to);
    }
    auto corners = [&junctions](const Rect& r) {
        junctions.push_back({r.x, r.y});
        junctions.push_back({r.x + r.w, r.y});
        junctions.push_back({r.x, r.y + r.h});
        junctions.push_back({r.x + r.w, r.y + r.h});
    };
    for (const auto& [id, frame] : arrangement.frames) corners(frame);
    corners(A);
    const double pad = g + 20 + 6;

    for (const auto& rail : arrangement.rails) {
        bool horizontal = std::abs(rail.from.y - rail.to.y) < 0.001;
        Rect R = horizontal ? Rect{rail.from.x, rail.from.y - g, rail.to.x - rail.from.x, 2 * g}
                            : Rect{rail.from.x - g, rail.from.y, 2 * g, rail.to.y - rail.from.y};
        // Skips rails with no inner gap and rails whose end does not lie beyond their start.
        if (!(R.w > 0) || !(R.h > 0)) continue;
        out.capsules.push_back({R, fittedCorner(R, g)});
        // The bar stops g short of both ends, which keeps it out of the capsule's rounded caps.
        Rect B = horizontal ? Rect{R.x + g, R.y, R.w - 2 * g, R.h} : Rect{R.x, R.y + g, R.w, R.h - 2 * g};
        addBar(out, B, rail.tag, !horizontal, junctions, pad);
    }
    // These bars lie inside the outer gap at the maxX, minY and maxY edges. Their seeds are
    // constants, so their pattern does not shift when the rails change.
    if (o > 0) {
        addBar(out, Rect{A.maxX() - o, A.minY() + 20, o, A.h - 40}, 7, true, junctions, pad);
        addBar(out, Rect{A.minX() + 48, A.minY(), A.w - 70, o}, 3, false, junctions, pad);
        addBar(out, Rect{A.minX() + 48, A.maxY() - o, A.w - 70, o}, 5, false, junctions, pad);
    }

    out.maskOuter = grown(A, 6);
    for (const auto& [id, frame] : arrangement.frames) {
        auto r = radii.find(id);
        out.holes.push_back({frame, fittedCorner(frame, r == radii.end() ? kDefaultRadius : r->second)});
    }
    // With no windows the mask gets one hole, the area inside the outer gap.
    if (o > 0 && arrangement.frames.empty()) {
        Rect open = A.inset(o);
        out.holes.push_back({open, fittedCorner(open, kDefaultRadius)});
    }
    return out;
}

std::array<int, 4> accentOrder(int offset) {
    std::array<int, 4> out{};
    // An offset of 5 gives base 1 and the order 1, 2, 3, 0; -1 gives 3, 0, 1, 2.
    int base = positiveMod(offset, 4);
    for (int k = 0; k < 4; ++k) out[k] = (base + k) % 4;
    return out;
}

}  // namespace vorn::RailPlan
