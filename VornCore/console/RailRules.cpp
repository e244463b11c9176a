/*
 * Stateless arithmetic that turns row flags, heights and edges into the rail's texts and
 * rectangles. y grows downwards, so the room left is the limit minus y. shareColumn hands out that
 * room from the bottom up, and navPads builds its shapes around the point navCentre gives for the
 * nav rectangle.
 */
#include "VornCore/console/RailRules.h"

#include <algorithm>
#include <cstdio>

#include "VornCore/text/UnicodeText.h"

namespace vorn::RailRules {

// The first matching flag wins: armed hides fullscreen, and exempt shows only on a row that also
// floats.
std::string rowTag(const RowFlags& f, int index) {
    if (f.armed) return "TRADE \u00B7  \u21E7-CLICK B";
    if (f.away) return "FULLSCREEN";
    if (f.floating) return f.exempt ? "EXEMPT" : "FLOAT";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", index);
    return buf;
}

double nameSize(const std::string& name) {
    size_t n = UnicodeText::graphemeClusters(name).size();
    if (n <= 8) return 15;
    if (n <= 12) return 12.5;
    return 10.5;
}

std::string activeCount(size_t tiled) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02zu ACTIVE", tiled);
    return buf;
}

// The pair needs 88 points below y with the spectrum on and 69 without. At y = 500 and limit 580
// it fits only without, and the spectrum case falls back to compact.
SeamBlock seamBlock(double y, double limit, bool spectrumOn) {
    double s = spectrumOn ? 26 : 7;
    if (y + s + 30 + 26 + 6 <= limit) return SeamBlock::elbowPair;
    if (y + 34 <= limit) return SeamBlock::compact;
    return SeamBlock::none;
}

std::string sectionLabel(double limit, double lowerTop) { return limit - (lowerTop + 26) >= navRoom ? "NAV" : "SENSORS"; }

Column shareColumn(double y, double limit, double left, double width, bool elbowPair) {
    Column c;
    double F = std::max(limit - y, 0.0);
    double n = 0;
    double h;
    // With y = 100 and limit = 800, F is 700: ambient takes 400 at the bottom, nav 152, and data
    // keeps 132 after its 8-point margins. Below navRoom, ambient takes all of F.
    if (F >= navRoom) {
        h = std::min(F - navHeight, 400.0);
        limit -= h;
        c.nav = elbowPair ? Rect{left, y, width, navHeight} : Rect{left, limit - navHeight, width, navHeight};
        n = navHeight;
    } else {
        h = std::min(F, 400.0);
        limit -= h;
    }
    c.ambient = Rect{left, limit, width, h};
    double top = elbowPair ? y + n : y;
    double bottom = elbowPair ? limit : limit - n;
    c.data = Rect{left, top + 8, width, bottom - top - 16};
    return c;
}

Point navCentre(const Rect& a) { return Point{a.midX(), a.midY() + 2}; }

std::vector<Pad> navPads(const Rect& area) {
    Point c = navCentre(area);
    struct Dir {
        int dir;
        double dx, dy;
    };
    // Up gives a tip 38 above the centre and base ends 11 to either side, 16 above it.
    constexpr Dir dirs[] = {{0, 0, -1}, {1, 0, 1}, {2, -1, 0}, {3, 1, 0}};
    std::vector<Pad> out;
    for (const Dir& d : dirs) {
        Point tip{c.x + 38 * d.dx, c.y + 38 * d.dy};
        Point base{c.x + 16 * d.dx, c.y + 16 * d.dy};
        // Perpendicular to the direction, 11 points each side.
        Point a{base.x - 11 * d.dy, base.y + 11 * d.dx};
        Point b{base.x + 11 * d.dy, base.y - 11 * d.dx};
        double minX = std::min({tip.x, a.x, b.x}), maxX = std::max({tip.x, a.x, b.x});
        double minY = std::min({tip.y, a.y, b.y}), maxY = std::max({tip.y, a.y, b.y});
        Rect box{minX, minY, maxX - minX, maxY - minY};
        out.push_back(Pad{box.insetBy(-6, -6), box.insetBy(-2, -2), d.dir, {tip, a, b}});
    }
    out.push_back(Pad{Rect{c.x - 14, c.y - 14, 28, 28}, Rect{c.x - 13, c.y - 13, 26, 26}, 4, {}});
    return out;
}

std::optional<Rect> viewscreenSlot(double L, double R, double bottom) {
    double w = std::min(R - 60 - L - 240, 420.0);
    // The negated test also turns away a NaN width.
    if (!(w >= 160)) return std::nullopt;
    return Rect{(L + R - 60) / 2 - w / 2, bottom - 12, w, 12};
}

}  // namespace vorn::RailRules
