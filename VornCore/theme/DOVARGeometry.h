#pragma once
// The numbers of the DOVAR skin's shapes: header caps, title and info placement, track and gauge,
// pills, elbows, rail legends. Pure; the skin draws what these give.
#include <optional>
#include <string>

#include "VornCore/layout/TitleFit.h"
#include "VornCore/theme/SkinShapes.h"

namespace vorn::DOVARGeometry {

// Header caps: 16-point bars from x 10 to 36 (left) and W − 36 to W − 10 (right), round outer ends.
SkinPath leftCap();
SkinPath rightCap(double width);

// The title room of a header of width W with an info text I wide.
inline double titleRoom(double width, double infoWidth) { return width - 120 - infoWidth; }

enum class GaugeTone { alert, amber, cap };

struct Header {
    Point titleOrigin;
    Point infoOrigin;
    Rect track;
    std::optional<Rect> gaugeFill;  // present when the gauge is above 0
    GaugeTone gaugeTone = GaugeTone::cap;
    friend bool operator==(const Header&, const Header&) = default;
};

struct HeaderInput {
    double width = 0;
    double titleWidth = 0, titleHeight = 0;
    double infoWidth = 0, infoHeight = 0;
    std::optional<double> gauge;
};

Header header(const HeaderInput& in);
// Above 0.85 alert, above 0.6 amber, else the cap colour.
GaugeTone gaugeTone(double gauge);

// The header title: upper-cased, fitted from `from` down to `floor` in steps of 0.5.
TitleFit::Result fitTitle(const std::string& title, double width, double from, double floor,
                          const TitleFit::Measure& measure);

struct Pill {
    Rect body;
    double bodyRadius = 0;
    Rect ring;  // drawn when lit
    double ringRadius = 0;
    Rect label;
    friend bool operator==(const Pill&, const Pill&) = default;
};
Pill pill(const Rect& rect);

SkinPath elbowPath(double x, double y, double barW, double armW, double armH, double height);
SkinPath elbowBottomPath(double x, double y, double barW, double armW, double armH, double height);

// The legend's text frame inside a rail block; left-aligned when mirrored, right-aligned otherwise.
Rect legendFrame(const Rect& block, bool mirrored);

}  // namespace vorn::DOVARGeometry
