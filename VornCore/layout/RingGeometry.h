#pragma once
// Where the action ring's parts sit in its 440 × 440 pt square (origin lower left, y up, centre
// (220, 220); angles in degrees clockwise from 12 o'clock): the inner wedges, the children's band,
// the ring dots and the text a glyph falls back to.
#include <string>
#include <string_view>

namespace vorn::RingGeometry {

inline constexpr double side = 440;
inline constexpr double centre = 220;
inline constexpr double hubRadius = 46;        // clicks strictly inside hit the hub
inline constexpr double innerRadius = 128;     // outer edge of the inner wedges
inline constexpr double discRadius = 136;
inline constexpr double bandInner = 140;
inline constexpr double bandOuter = 196;
inline constexpr double bandTextRadius = 168;
inline constexpr double glyphRadius = 87;
inline constexpr double dotY = 185;
inline constexpr double dotSize = 5;

struct Point {
    double x = 0, y = 0;
};
// The point at angle `degrees` and radius `r` from the centre.
Point pointAt(double degrees, double r);

struct Span {
    double start = 0, end = 0;  // degrees, clockwise from start to end
};
// Slot `i` of `n`: 1.5° kept free each side.
Span wedge(int i, int n);
// Child `k` of `n` on the band of inner slot `parent`: child 0 in the parent's direction, the
// others clockwise around the whole circle, each with `bandMargin(n)` free each side.
Span bandWedge(int parent, int k, int n);
double bandCentre(int parent, int k, int n);
// min(360/n/6, 2)/2: the free angle each side of a child's wedge.
double bandMargin(int n);

// The x of dot `i`'s frame origin when there are `n` rings (the frame origin's y is `dotY`).
double dotX(int i, int n);

// A glyph's text when the slice's symbol has no image: the label's first word, at most 8 characters.
std::string glyphText(std::string_view label);

}  // namespace vorn::RingGeometry
