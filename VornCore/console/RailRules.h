#pragma once
// The rules of the console's rail column: a row's tag and name size, whether the elbow pair or the
// compact count block fits under the rows, how the remaining height is shared between the nav pads,
// the data panel and the ambient panel, the nav pads' geometry and the viewscreen slot.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "VornCore/geometry/Rect.h"

namespace vorn::RailRules {

inline constexpr double rowHeight = 46;
inline constexpr double rowStep = 52;  // row height and the 6-point gap
inline constexpr double navHeight = 152;
inline constexpr double navRoom = 330;  // free rail the nav pads need

struct RowFlags {
    bool floating = false;
    bool exempt = false;
    bool away = false;
    bool armed = false;
};
// "TRADE ·  ⇧-CLICK B", "FULLSCREEN", "EXEMPT", "FLOAT", or the index as two digits.
std::string rowTag(const RowFlags& flags, int index);
// 15 for names of up to 8 characters, 12.5 up to 12, else 10.5 (characters: grapheme clusters).
double nameSize(const std::string& name);
// "03 ACTIVE".
std::string activeCount(size_t tiled);

enum class SeamBlock { elbowPair, compact, none };
// Which block follows the rows ending at `y`, above `limit`; the gap is 26 with the spectrum on, else 7.
SeamBlock seamBlock(double y, double limit, bool spectrumOn);
// "NAV" when at least 330 points remain under the pair's lower block (at `lowerTop`), else "SENSORS".
std::string sectionLabel(double limit, double lowerTop);

struct Column {
    std::optional<Rect> nav;  // none: the pads are removed
    Rect ambient;
    Rect data;
};
// The rest of the column from `y` down to `limit`, `left` and `width` being the rail's.
Column shareColumn(double y, double limit, double left, double width, bool elbowPair);

struct Pad {
    Rect rect;  // click area
    Rect glow;  // hover outline
    int dir = 0;
    std::array<Point, 3> triangle{};  // arrows only: tip, base ends
};
// Four arrows (up, down, left, right) then the centre, for the pads' rectangle.
std::vector<Pad> navPads(const Rect& area);
Point navCentre(const Rect& area);

// The viewscreen slot in the footer between the rail's inner edge and the footer's end; none when
// narrower than 160 points, never wider than 420.
std::optional<Rect> viewscreenSlot(double railInner, double right, double bottom);

}  // namespace vorn::RailRules
