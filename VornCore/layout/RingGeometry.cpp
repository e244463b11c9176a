/*
 * Turns slot numbers into angles and positions by plain arithmetic, raising a count below 1 to 1
 * wherever it divides.
 */
#include "VornCore/layout/RingGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vorn::RingGeometry {

Point pointAt(double degrees, double r) {
    double a = degrees * std::numbers::pi / 180;
    // Sine gives x and cosine y because angles run clockwise from 12 o'clock: 90° lies to the
    // right of the centre.
    return {centre + r * std::sin(a), centre + r * std::cos(a)};
}

Span wedge(int i, int n) {
    double step = 360.0 / std::max(n, 1);
    // Slot 0 is centred on 0°, so its start is negative: of 8 slots it spans -21° to 21°.
    return {i * step - step / 2 + 1.5, i * step + step / 2 - 1.5};
}

double bandMargin(int n) { return std::min(360.0 / std::max(n, 1) / 6, 2.0) / 2; }

double bandCentre(int parent, int k, int n) { return std::fmod(parent * 45.0 + k * 360.0 / std::max(n, 1), 360.0); }

Span bandWedge(int parent, int k, int n) {
    double a = bandCentre(parent, k, n), h = 180.0 / std::max(n, 1), m = bandMargin(n);
    return {a - h + m, a + h - m};
}

// Dots 5 wide with gaps of 4 repeat every 9 points; three take 23, so the first starts at 208.5.
double dotX(int i, int n) { return centre - (dotSize * n + 4.0 * (n - 1)) / 2 + 9.0 * i; }

std::string glyphText(std::string_view label) {
    std::string_view word = label.substr(0, label.find(' '));
    // Eight characters, not bytes: a cut never splits a UTF-8 sequence.
    size_t end = 0;
    for (int taken = 0; end < word.size() && taken < 8; ++taken) {
        ++end;
        while (end < word.size() && (static_cast<unsigned char>(word[end]) & 0xC0) == 0x80) ++end;
    }
    return std::string(word.substr(0, end));
}

}  // namespace vorn::RingGeometry
