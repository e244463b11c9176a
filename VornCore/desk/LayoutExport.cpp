/*
 * Flattens the arranged displays into one JSON text. Frames and bars of every display go into two
 * shared lists, each entry carrying its display's key so that a reader can join it back to the
 * "displays" object. Coordinates pass through exportCoordinate on the way.
 */
#include "VornCore/desk/LayoutExport.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "VornCore/text/SlashEscapedJson.h"

namespace vorn {

using json = nlohmann::json;

int64_t exportCoordinate(double v) {
    // Tested first because casting NaN to an integer is undefined, and NaN would slip past both
    // comparisons below.
    if (!std::isfinite(v)) return 0;
    double t = std::trunc(v);
    // 9.2e18 lies just under 2^63, so what passes both tests fits the cast; -3.7 comes out as -3.
    if (t >= 9.2e18) return std::numeric_limits<int64_t>::max();
    if (t <= -9.2e18) return std::numeric_limits<int64_t>::min();
    return int64_t(t);
}

std::string LayoutExport::text() const {
    // Created as empty arrays and an empty object so that a layout without displays writes [] and
    // {} rather than null.
    json bars = json::array();
    json frames = json::array();
    json displaysJson = json::object();
    for (const auto& d : displays) {
        for (const auto& f : d.frames) {
            frames.push_back({{"id", f.id},
                              {"app", f.app},
                              {"x", exportCoordinate(f.x)},
                              {"y", exportCoordinate(f.y)},
                              {"w", exportCoordinate(f.w)},
                              {"h", exportCoordinate(f.h)},
                              {"centre", f.centre},
                              {"display", d.key}});
        }
        for (const auto& b : d.bars) {
            bars.push_back({{"tag", b.tag},
                            {"horizontal", b.horizontal},
                            {"x", exportCoordinate(b.x)},
                            {"y", exportCoordinate(b.y)},
                            {"w", exportCoordinate(b.w)},
                            {"h", exportCoordinate(b.h)},
                            {"display", d.key}});
        }
        displaysJson[d.key] = {{"area",
                                {{"x", exportCoordinate(d.x)},
                                 {"y", exportCoordinate(d.y)},
                                 {"w", exportCoordinate(d.w)},
                                 {"h", exportCoordinate(d.h)}}},
                               {"layout", d.layout},
                               {"name", d.name}};
    }
    json top = {{"bars", bars}, {"displays", displaysJson}, {"frames", frames}, {"layout", layout}};
    return slashEscapedJson(top);
}

}  // namespace vorn
