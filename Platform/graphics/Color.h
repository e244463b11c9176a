#pragma once
// An sRGB colour with alpha, components 0…1, in the manner of NSColor/CGColor. Construction from
// 0–255 components, hex and HSB; blending; luma. Colours are plain values.
#include <cstdint>
#include <optional>
#include <string>

namespace vorn {

struct Color {
    double red = 0, green = 0, blue = 0, alpha = 1;

    static Color rgb(double r, double g, double b, double a = 1) { return {r, g, b, a}; }
    static Color rgb255(int r, int g, int b, double a = 1) { return {r / 255.0, g / 255.0, b / 255.0, a}; }
    // "#RRGGBB" or "#RRGGBBAA" (the '#' is optional); nothing for any other text.
    static std::optional<Color> fromHex(const std::string& text);
    // Hue, saturation and brightness 0…1, like NSColor(hue:saturation:brightness:alpha:).
    static Color hsb(double hue, double saturation, double brightness, double alpha = 1);
    static Color white(double level = 1, double alpha = 1) { return {level, level, level, alpha}; }
    static Color black() { return {0, 0, 0, 1}; }
    static Color clear() { return {0, 0, 0, 0}; }

    Color withAlpha(double a) const { return {red, green, blue, a}; }
    // Mixes `fraction` (0…1, clamped) of `other` into this colour, alpha included, like
    // NSColor.blended(withFraction:of:). Nothing when a component is not a finite number.
    std::optional<Color> blended(double fraction, const Color& other) const;
    // Blend that falls back to this colour when the blend cannot be made.
    Color blendedOr(double fraction, const Color& other) const { return blended(fraction, other).value_or(*this); }
    // Rec. 709 luma on the sRGB component values (no linearisation).
    double luma() const { return 0.2126 * red + 0.7152 * green + 0.0722 * blue; }
    void getHSB(double& hue, double& saturation, double& brightness) const;
    // "#RRGGBBAA", components rounded to 0–255.
    std::string hex() const;
    // Premultiplied 8-bit ARGB as stored in a Bitmap pixel.
    uint32_t premultipliedARGB() const;

    friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace vorn
