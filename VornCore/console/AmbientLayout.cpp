/*
 * Computes positions and sizes for the ambient faces from a width and a height, without drawing
 * anything or keeping state. voiceFace places a centred box between two columns of four pads, with
 * three wide pads stacked below the box. coreBars separately sizes a row of bars.
 */
#include "VornCore/console/AmbientLayout.h"

#include <algorithm>
#include <cmath>

namespace vorn::AmbientLayout {

namespace {
double rounded(double v) { return std::round(v); }  // halves away from zero
}  // namespace

VoiceFace voiceFace(double W, double H, bool alert) {
    VoiceFace f;
    // The top 34 units are set aside, so vertical shares are taken of h and then moved down by 34.
    double h = H - 34;
    double B = rounded(0.31 * W);
    double X = rounded((W - B) / 2);
    f.caption = Rect{0, 14, X + B, 14};
    f.out = Rect{X, 16, 30, 12};
    f.voiceBox = Rect{X, 34, B, rounded(0.47 * h)};

    double P = rounded(0.19 * W), Q = rounded(P / 1.5);
    // Each column is centred in its side margin. With W = 400, B is 124, X 138 and P 76, so left
    // is 31 and right is 293.
    double left = rounded((X - P) / 2), right = W - left - P;
    struct Side {
        const char* legend;
        PadColour colour;
        std::optional<std::string> action;
    };
    const Side leftPads[] = {{"HAIL", PadColour::yellow, std::nullopt},
                             {"TV", PadColour::yellow, "videoToggle"},
                             {"FIND", PadColour::red, "find"},
                             {"BRDG", PadColour::red, "bridge"}};
    const Side rightPads[] = {{"W+", PadColour::yellow, "wsNext"},
                              {"W\u2212", PadColour::yellow, "wsPrev"},
                              {"FLT", PadColour::red, "toggleExempt"},
                              {"CTR", PadColour::red, "toggleCentre"}};
    for (int column = 0; column < 2; ++column)
        for (int k = 0; k < 4; ++k) {
            const Side& s = column == 0 ? leftPads[k] : rightPads[k];
            // Pad centres lie at 13, 32, 51 and 70 percent of h.
            double y = rounded(h * (0.13 + 0.19 * k) + 34 - Q / 2);
            f.pads.push_back(Pad{s.legend, s.colour, true, true, s.action, Rect{column == 0 ? left : right, y, P, Q}});
        }

    double M = std::min(rounded(0.1 * h), 30.0);
    double y0 = rounded(0.52 * h) + 34;
    f.pads.push_back(Pad{"AUTO\nCRUISE", PadColour::orange, true, false, "toggleLayout", Rect{X, y0, B, M}});
    f.pads.push_back(Pad{"NORMAL\nCRUISE", PadColour::yellow, true, false, "retile", Rect{X, y0 + M + 6, B, M}});
    f.pads.push_back(Pad{"PURSUIT", PadColour::blue, alert, false, "toggleAlert", Rect{X, y0 + 2 * (M + 6), B, M}});
    // With h = 400, M is capped at 30 and y0 is 242, which gives 356.
    f.wifiY = y0 + 3 * (M + 6) + 6;
    return f;
}

CoreBars coreBars(int cores, double W, double H) {
    CoreBars b;
    b.count = std::max(cores, 1);
    b.gap = cores <= 12 ? 4 : 2;
    // Eight cores in a width of 200 give (200 - 6 - 28) / 8 = 20.75. The count is at least 1, so
    // this never divides by zero.
    b.width = (W - 6 - b.gap * (b.count - 1)) / b.count;
    b.height = std::max(H - 156, 20.0);
    return b;
}

}  // namespace vorn::AmbientLayout
