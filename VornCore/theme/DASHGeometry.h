#pragma once
// The numbers of the DASH skin's shapes: header slab, info box, track and gauge, cap well, pills,
// square elbows, legends and their lamps. Pure; the skin draws what these give.
#include <array>
#include <optional>

#include "VornCore/theme/SkinShapes.h"

namespace vorn::DASHGeometry {

inline constexpr Rect slab(double width) { return {0, 0, width, 28}; }
// The right end of the header's content: the trailing cap's left edge, or W − 10.
double rightEdge(double width, const std::optional<Rect>& trailingCap);
// The room left for the title: R − 46 − M, M being the info read-out's width plus 20 (0 without info).
double titleRoom(double rightEdge, std::optional<double> infoWidth);

enum class GaugeTone { hot, amber, red };

struct Header {
    Point titleOrigin;
    std::optional<Rect> infoBox;
    std::optional<Point> infoOrigin;
    Rect track;
    std::optional<Rect> gaugeFill;
    GaugeTone gaugeTone = GaugeTone::red;
    std::optional<Rect> capWellFill;
    std::optional<Rect> capWellStroke;
    friend bool operator==(const Header&, const Header&) = default;
};

struct HeaderInput {
    double width = 0;
    double titleWidth = 0, titleHeight = 0;
    std::optional<double> litWidth;  // width of the lit info read-out; nothing without info
    double litHeight = 0;
    std::optional<double> gauge;
    std::optional<Rect> trailingCap;
};

Header header(const HeaderInput& in);
GaugeTone gaugeTone(double gauge);

struct Pill {
    Rect body;
    double bodyRadius = 0;
    Rect label;
    friend bool operator==(const Pill&, const Pill&) = default;
};
Pill pill(const Rect& rect);

// Two rectangles, the bar and the arm (along the top, or along the bottom for the foot).
SkinPath elbowPath(double x, double y, double barW, double armW, double armH, double height);
SkinPath elbowBottomPath(double x, double y, double barW, double armW, double armH, double height);

Rect legendFrame(const Rect& block);
// Green, yellow and red lamps, left to right.
std::array<Rect, 3> lamps(const Rect& block);

}  // namespace vorn::DASHGeometry
