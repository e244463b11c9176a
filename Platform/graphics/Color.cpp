/*
 * Converts colours between component values, hex text, HSB and packed pixels, and mixes two of
 * them. Components are stored as given and may lie outside 0 to 1; the hex and pixel outputs clamp
 * them, while getHSB uses them unclamped.
 */
#include "Platform/graphics/Color.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace vorn {

namespace {
double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
int byteOf(double v) { return static_cast<int>(std::lround(clamp01(v) * 255.0)); }
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::optional<Color> Color::fromHex(const std::string& text) {
    std::string s = (!text.empty() && text[0] == '#') ? text.substr(1) : text;
    if (s.size() != 6 && s.size() != 8) return std::nullopt;
    // Alpha starts at 255, so six digits give an opaque colour.
    int v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < s.size(); i += 2) {
        int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        v[i / 2] = hi * 16 + lo;
    }
    return rgb255(v[0], v[1], v[2], v[3] / 255.0);
}

Color Color::hsb(double hue, double saturation, double brightness, double alpha) {
    // Hue wraps instead of clamping: 1.25 and -0.75 both become 0.25.
    double h = hue - std::floor(hue), s = clamp01(saturation), v = clamp01(brightness);
    double h6 = h * 6.0;
    // A tiny negative hue can round up to exactly 1 after wrapping, which makes h6 equal 6; the
    // remainder brings it back to sector 0.
    int sector = static_cast<int>(std::floor(h6)) % 6;
    double f = h6 - std::floor(h6);
    // At full saturation and brightness, hue 0.5 gives sector 3 with f = 0, so p = 0, q = 1 and
    // the result is (0, 1, 1).
    double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (sector) {
    case 0: return {v, t, p, alpha};
    case 1: return {q, v, p, alpha};
    case 2: return {p, v, t, alpha};
    case 3: return {p, q, v, alpha};
    case 4: return {t, p, v, alpha};
    default: return {v, p, q, alpha};
    }
}

std::optional<Color> Color::blended(double fraction, const Color& other) const {
    for (double c : {red, green, blue, alpha, other.red, other.green, other.blue, other.alpha, fraction})
        if (!std::isfinite(c)) return std::nullopt;
    double f = clamp01(fraction);
    auto mix = [f](double a, double b) { return a * (1 - f) + b * f; };
    return Color{mix(red, other.red), mix(green, other.green), mix(blue, other.blue), mix(alpha, other.alpha)};
}

void Color::getHSB(double& hue, double& saturation, double& brightness) const {
    double mx = std::max({red, green, blue}), mn = std::min({red, green, blue});
    double delta = mx - mn;
    brightness = mx;
    saturation = mx > 0 ? delta / mx : 0;
    // A grey has no hue; returning 0 also avoids dividing by zero below.
    if (delta <= 0) { hue = 0; return; }
    double h;
    if (mx == red) h = (green - blue) / delta;
    else if (mx == green) h = 2 + (blue - red) / delta;
    else h = 4 + (red - green) / delta;
    h /= 6;
    // Hues between magenta and red come out negative: (1, 0, 0.5) gives -0.5 / 6, about -0.083,
    // which becomes 0.917.
    hue = h < 0 ? h + 1 : h;
}

std::string Color::hex() const {
    return fmt::format("#{:02X}{:02X}{:02X}{:02X}", byteOf(red), byteOf(green), byteOf(blue), byteOf(alpha));
}

uint32_t Color::premultipliedARGB() const {
    double a = clamp01(alpha);
    // Alpha is applied before rounding, so red 1 at alpha 0.5 is 127.5, stored as 128.
    auto ch = [a](double v) { return static_cast<uint32_t>(std::lround(clamp01(v) * a * 255.0)); };
    return (static_cast<uint32_t>(std::lround(a * 255.0)) << 24) | (ch(red) << 16) | (ch(green) << 8) | ch(blue);
}

}  // namespace vorn
