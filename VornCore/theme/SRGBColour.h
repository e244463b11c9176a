#pragma once
// A colour as the theme knows it: sRGB components and alpha, each 0 to 1. The drawing layer converts
// it to its own colour type when it paints.
#include <array>

namespace vorn {

struct SRGBColour {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    // Components 0 to 255, opaque.
    static constexpr SRGBColour bytes(double r, double g, double b) {
        return SRGBColour{r / 255.0, g / 255.0, b / 255.0, 1.0};
    }
    // Hue (0 to 1 of the circle), saturation and brightness, opaque.
    static SRGBColour hsb(double hue, double saturation, double brightness);

    constexpr SRGBColour withAlpha(double alpha) const { return SRGBColour{r, g, b, alpha}; }
    // Mixes `fraction` (0 to 1, clamped) of the way toward `other`, every component and alpha alike.
    SRGBColour blended(double fraction, const SRGBColour& other) const;

    static constexpr SRGBColour white() { return SRGBColour{1, 1, 1, 1}; }
    static constexpr SRGBColour black() { return SRGBColour{0, 0, 0, 1}; }

    friend constexpr bool operator==(const SRGBColour&, const SRGBColour&) = default;
};

}  // namespace vorn
