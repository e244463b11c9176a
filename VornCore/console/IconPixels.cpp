/*
 * Recolours icon pixels held as four bytes each with alpha last, and builds a text key from a
 * bundle and a colour. glyphMask first samples for a backing plate and takes its median colour,
 * then keeps what differs from that colour, or uses the icon's own alpha when no plate is found.
 * phosphor works in place and independently of the mask, scaling one lit colour by each pixel's
 * brightness.
 */
#include "VornCore/console/IconPixels.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

namespace vorn::IconPixels {

namespace {
constexpr int N = maskSide;

struct RGB {
    double r, g, b;
};

// Un-premultiplied channels, 0 … 255; black for a clear pixel.
RGB colourAt(const std::vector<uint8_t>& px, size_t i) {
    double a = px[i * 4 + 3];
    if (a == 0) return {0, 0, 0};
    return {px[i * 4] * 255.0 / a, px[i * 4 + 1] * 255.0 / a, px[i * 4 + 2] * 255.0 / a};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string shortest(double v) {
    std::string s = fmt::format("{}", v);
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";  // 1 reads back as the double 1.0
    return s;
}
}  // namespace

std::vector<uint8_t> glyphMask(const std::vector<uint8_t>& px) {
    std::vector<uint8_t> out(static_cast<size_t>(N) * N * 4, 0);
    // A buffer too short for the full square gives an all-zero mask, since the indexing below is
    // unchecked.
    if (px.size() < out.size()) return out;
    auto at = [](int x, int y) { return static_cast<size_t>(x) + static_cast<size_t>(N) * y; };

    // The plate: samples along four lines 33 pixels in from each edge.
    std::vector<double> rs, gs, bs;
    int samples = 0;
    for (int a = 85; a <= 170; a += 4) {
        for (auto [x, y] : std::array<std::pair<int, int>, 4>{{{a, 33}, {a, 222}, {33, a}, {222, a}}}) {
            ++samples;
            size_t i = at(x, y);
            if (px[i * 4 + 3] / 255.0 > 0.9) {
                RGB c = colourAt(px, i);
                rs.push_back(c.r);
                gs.push_back(c.g);
                bs.push_back(c.b);
            }
        }
    }
    int opaque = static_cast<int>(rs.size());
    // The loop takes 22 positions on 4 lines, 88 samples, so a plate needs at least 45 opaque
    // ones. This also means median, which needs a non-empty vector, is not called without samples.
    bool plate = samples < 2 * opaque;
    RGB plateColour{0, 0, 0};
    if (plate) plateColour = {median(rs), median(gs), median(bs)};

    std::vector<uint8_t> alpha(static_cast<size_t>(N) * N);
    for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = px[i * 4 + 3];

    for (int y = 0; y < N; ++y) {
        for (int x = 0; x < N; ++x) {
            size_t i = at(x, y);
            double m = 0;
            if (!plate) {
                m = alpha[i] / 255.0;
            } else if (x >= 5 && x <= 250 && y >= 5 && y <= 250 && alpha[at(x - 5, y)] >= 231 &&
                       alpha[at(x + 5, y)] >= 231 && alpha[at(x, y - 5)] >= 231 && alpha[at(x, y + 5)] >= 231) {
                // Reached only where the neighbours 5 pixels away in all four directions are
                // nearly opaque, which keeps the plate's outer rim out of the mask.
                RGB c = colourAt(px, i);
                double d = std::max({std::abs(c.r - plateColour.r), std::abs(c.g - plateColour.g),
                                     std::abs(c.b - plateColour.b)});
                // Differences up to 0.1 of full scale count as plate and from 0.3 on as glyph,
                // with a smooth curve between: d = 51 gives u = 0.5 and m = 0.5.
                double u = std::clamp((d / 255 - 0.1) / (0.3 - 0.1), 0.0, 1.0);
                m = u * u * (3 - 2 * u);
            }
            auto v = static_cast<uint8_t>(std::clamp(std::round(m * 255), 0.0, 255.0));
            // Equal values in all four channels make premultiplied white with v as its coverage.
            for (int k = 0; k < 4; ++k) out[i * 4 + k] = v;
        }
    }
    return out;
}

void phosphor(std::vector<uint8_t>& px, double lr, double lg, double lb) {
    for (size_t i = 0; i + 3 < px.size(); i += 4) {
        double A = px[i + 3];
        if (A == 0) continue;
        // The weights sum to 1, so for premultiplied input J is at most A / 255, and a lit colour
        // within 0 … 1 keeps the channels no greater than the untouched alpha. The quarter taken
        // from alpha keeps black parts visible.
        double J = 0.25 * A / 255 + 0.75 * (0.3 * px[i] + 0.59 * px[i + 1] + 0.11 * px[i + 2]) / 255;
        auto channel = [J](double lit) {
            double v = std::min(255.0, lit * J * 255);
            return static_cast<uint8_t>(std::clamp(std::trunc(v), 0.0, 255.0));
        };
        px[i] = channel(lr);
        px[i + 1] = channel(lg);
        px[i + 2] = channel(lb);
    }
}

std::string phosphorKey(const std::string& bundle, double r, double g, double b) {
    // Shortest round-trip text gives different doubles different keys: bundle app with 1, 0.5 and
    // 0 becomes app|1.0,0.5,0.0.
    return bundle + "|" + shortest(r) + "," + shortest(g) + "," + shortest(b);
}

}  // namespace vorn::IconPixels
