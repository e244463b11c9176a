/*
 * Resolves a point on the console to one action or one highlight by testing rectangles in a fixed
 * order and taking the first hit, so where regions overlap the order of the tests decides. click,
 * rightClick and hover each have their own order over the same stored rectangles, and share
 * contains and stripCell for the edge rules. The rectangles must be filled in beforehand; the
 * queries only read them.
 */
#include "VornCore/console/ConsoleHits.h"

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {
constexpr double kToggleZone = 30;  // the lamp-and-icon end of a row

std::optional<size_t> firstContaining(const std::vector<Rect>& rects, Point p) {
    for (size_t i = 0; i < rects.size(); ++i)
        if (ConsoleHits::contains(rects[i], p)) return i;
    return std::nullopt;
}
}  // namespace

bool ConsoleHits::contains(const Rect& r, Point p) {
    // The negated comparisons also reject NaN sizes, which a test for w <= 0 would let through.
    if (!(r.w > 0) || !(r.h > 0)) return false;
    return r.x <= p.x && p.x < r.x + r.w && r.y <= p.y && p.y < r.y + r.h;
}

std::optional<int> ConsoleHits::stripCell(const Rect& strip, Point p) {
    if (!contains(strip, p)) return std::nullopt;
    double cell = std::trunc((p.x - strip.x) / (strip.w / 9));
    // In a strip 180 wide each cell is 20, so a point 45 from the left lands in cell 2. The clamp
    // keeps a quotient that rounds up to 9 at the right edge inside the last cell.
    return static_cast<int>(std::clamp(cell, 0.0, 8.0));
}

std::vector<Rect> ConsoleHits::clickRects() const {
    std::vector<Rect> out = rows;
    for (const Rect& r : {strip, app, lay, cog, stardate, weather, temp, ai, comms, mic, wf, ssd, cpu, mem}) out.push_back(r);
    for (const Nav& n : nav) out.push_back(n.rect);
    return out;
}

ConsoleHits::Click ConsoleHits::click(Point p, bool shift, bool cassette) const {
    Click c;
    // The pulse is decided apart from the action, over clickRects, which leaves out pins and dash
    // pads; a dash hit outside those rectangles gets its kind with pulse false.
    for (const Rect& r : clickRects())
        if (contains(r, p)) c.pulse = true;
    auto fire = [&c](Kind kind, size_t index = 0) {
        c.kind = kind;
        c.index = index;
        return c;
    };
    auto row = firstContaining(rows, p);
    // This must come before the pins and nav pads: a shift-click anywhere on a row trades it, even
    // on its pin.
    if (shift && row) return fire(Kind::trade, *row);
    // The negative insets enlarge the diamond's target. The result carries the row's index from
    // pinRows, or the pin's own index when pinRows is shorter.
    for (size_t i = 0; i < pins.size(); ++i)
        if (contains(pins[i].insetBy(-4, -6), p)) return fire(Kind::pin, i < pinRows.size() ? pinRows[i] : i);
    for (size_t i = 0; i < nav.size(); ++i)
        if (contains(nav[i].rect, p)) return fire(Kind::nav, i);
    const std::pair<const Rect*, Kind> first[] = {
        {&app, Kind::app}, {&lay, Kind::layout}, {&cog, Kind::cog}, {&ai, Kind::ai}, {&mic, Kind::mic}};
    for (const auto& [rect, kind] : first)
        if (contains(*rect, p)) return fire(kind);
    if (auto d = firstContaining(dash, p)) return fire(Kind::dash, *d);
    const std::pair<const Rect*, Kind> second[] = {{&comms, Kind::comms},     {&temp, Kind::temp}, {&stardate, Kind::stardate},
                                                   {&weather, Kind::weather}, {&wf, Kind::wifi},   {&ssd, Kind::ssd},
                                                   {&cpu, Kind::cpu},         {&mem, Kind::mem}};
    for (const auto& [rect, kind] : second)
        if (contains(*rect, p)) return fire(kind);
    if (auto cell = stripCell(strip, p)) return fire(Kind::workspace, static_cast<size_t>(*cell));
    if (row) {
        // A point 29 from the row's left edge toggles and one at 30 focuses; in the cassette look
        // the whole row focuses.
        if (!cassette && p.x - rows[*row].x < kToggleZone) return fire(Kind::toggle, *row);
        return fire(Kind::focus, *row);
    }
    return c;
}

ConsoleHits::Click ConsoleHits::rightClick(Point p) const {
    // Rows win over the strip, and both hits set pulse directly without consulting clickRects.
    if (auto row = firstContaining(rows, p)) return Click{Kind::rowMenu, *row, true};
    if (auto cell = stripCell(strip, p)) return Click{Kind::workspace, static_cast<size_t>(*cell), true};
    return Click{};
}

ConsoleHits::Hover ConsoleHits::hover(Point p, std::optional<Rect> commsDot) const {
    Hover h;
    for (const Nav& n : nav)
        if (contains(n.rect, p)) {
            h.key = "nav" + std::to_string(n.dir);
            h.highlight = n.glow;
            h.radius = n.dir == 4 ? 8 : 6;
            return h;
        }
    if (auto cell = stripCell(strip, p)) {
        double w = strip.w / 9;
        h.key = "ws" + std::to_string(*cell);
        h.highlight = Rect{strip.x + w * *cell + 1, strip.y, w - 2, strip.h - 6};
        h.radius = 2;
        return h;
    }
    if (auto row = firstContaining(rows, p)) {
        h.key = "row";  // the caller appends the window identifier
        h.highlight = rows[*row];
        h.radius = 3;
        h.row = row;
        return h;
    }
    if (contains(lay, p)) return Hover{"lay", lay, 3, std::nullopt, false};
    const std::pair<const Rect*, const char*> pills[] = {{&cog, "cog"},   {&ai, "ai"},   {&comms, "comms"},
                                                         {&temp, "temp"}, {&weather, "wx"}, {&wf, "wf"},
                                                         {&ssd, "ssd"},   {&cpu, "cpu"}, {&mem, "mem"},
                                                         {&stardate, "sd"}};
    for (const auto& [rect, key] : pills) {
        if (!contains(*rect, p)) continue;
        h.key = key;
        h.highlight = *rect;
        h.radius = rect->h / 2;
        // The table holds pointers to the members, so comparing addresses identifies the comms
        // entry even if two rectangles have equal values.
        if (rect == &comms) {
            h.comms = true;
            if (commsDot) h.highlight = commsDot->insetBy(-8, -5);
        }
        return h;
    }
    return h;
}

}  // namespace vorn
