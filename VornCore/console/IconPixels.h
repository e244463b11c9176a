#pragma once
// The pixel rules of the console's two icon renderings, on RGBA bytes (red, green, blue, alpha,
// premultiplied): the white glyph mask of an application icon (its plate, when it has one, taken
// away) and the phosphor recolouring of the cassette look; and the phosphor cache key.
#include <cstdint>
#include <string>
#include <vector>

namespace vorn::IconPixels {

inline constexpr int maskSide = 256;
inline constexpr int phosphorSide = 128;

// `rgba` holds 256 × 256 pixels; the result too, each pixel v, v, v, v.
std::vector<uint8_t> glyphMask(const std::vector<uint8_t>& rgba);
// Recolours `rgba` in place in shades of the lit colour (components 0 … 1); clear pixels stay.
void phosphor(std::vector<uint8_t>& rgba, double litRed, double litGreen, double litBlue);
// "<bundle>|<r>,<g>,<b>" with each component in shortest round-trip form (1 as "1.0").
std::string phosphorKey(const std::string& bundle, double r, double g, double b);

}  // namespace vorn::IconPixels
