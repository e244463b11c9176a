#pragma once
// The action ring's reveal and hide motions as values: for a motion, its style and a progress t in
// 0…1, the transform, opacity and glow of every animated layer. The view sets its layers from these
// frame by frame.
#include <array>
#include <optional>

namespace vorn::RingMotion {

enum class Kind { reveal, hide };
// iris: the ordinary chrome; crt: the cassette chrome; fade: reduce motion asked for.
enum class Style { iris, crt, fade };

struct Cell {
    double opacity = 1;
    double scale = 1;
    double rotation = 0;      // radians about the z axis
    double glow = 0;          // shadow opacity (primary, radius 14)
};

struct Frame {
    double stageOpacity = 1;
    double stageScaleX = 1, stageScaleY = 1;
    double discOpacity = 1, discScale = 1;
    double hubOpacity = 1, hubScale = 1;
    double hubTextOpacity = 1;
    double outerOpacity = 1;
    std::array<Cell, 8> cells{};
    double scanOpacity = 0;
    std::optional<double> scanRadius;  // the scan circle's radius when it is drawn
    double flashOpacity = 0;
};

// Seconds the motion takes.
double duration(Kind kind, Style style, bool fired);

// The frame at progress `t` (clamped to 0…1); `fired` is the slot that fired a hide.
Frame frame(Kind kind, Style style, double t, std::optional<int> fired = std::nullopt);

}  // namespace vorn::RingMotion
