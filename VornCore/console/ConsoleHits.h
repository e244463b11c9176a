#pragma once
// Where a pointer lands on a console: the clickable regions in the order a click tries them, the
// region a hover highlights with its key, and the strip cell under a point. Rectangles are in the
// console's global top-down space and contain their left and top edges, not their right and bottom
// ones; an empty rectangle contains nothing.
#include <optional>
#include <string>
#include <vector>

#include "VornCore/geometry/Rect.h"

namespace vorn {

struct ConsoleHits {
    struct Nav {
        Rect rect;
        Rect glow;
        int dir = 0;
    };

    std::vector<Rect> rows;  // drawing order
    std::vector<Rect> pins;  // pin diamonds, with the index of their row
    std::vector<size_t> pinRows;
    Rect strip;
    std::vector<Nav> nav;
    std::vector<Rect> dash;
    Rect app, lay, cog, stardate, weather, temp, ai, comms, mic, wf, ssd, cpu, mem;

    enum class Kind {
        none, trade, pin, nav, app, layout, cog, ai, mic, dash, comms, temp, stardate, weather, wifi, ssd, cpu, mem,
        workspace, toggle, focus, rowMenu
    };
    struct Click {
        Kind kind = Kind::none;
        size_t index = 0;  // the row, pin's row, nav entry, ambient key or strip cell
        bool pulse = false;
        friend bool operator==(const Click&, const Click&) = default;
    };
    struct Hover {
        std::string key;  // "" when nothing is under the pointer
        Rect highlight;
        double radius = 0;
        std::optional<size_t> row;
        bool comms = false;
    };

    static bool contains(const Rect& r, Point p);
    // The cell (0 … 8) of the strip under a point; none outside it.
    static std::optional<int> stripCell(const Rect& strip, Point p);

    // Rows, then the strip, the bar pills, comms and mic, then the nav pads.
    std::vector<Rect> clickRects() const;
    Click click(Point p, bool shift, bool cassette) const;
    Click rightClick(Point p) const;
    // `commsDot` is the comms lamp's frame in the cassette look (its highlight is grown from it).
    Hover hover(Point p, std::optional<Rect> commsDot) const;
};

}  // namespace vorn
