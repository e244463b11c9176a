#pragma once
// The contrast rule by which the chrome picks a readable text colour or link colour for a fill,
// outside the DASH family: the palette's ground (dark ink) or text (light ink), or one of its accents.
#include <optional>

#include "VornCore/theme/Palette.h"

namespace vorn::Ink {

double luminance(const SRGBColour& colour);
// True when the palette's ground reads better on `fill` than its text, by Contrast::prefersDark at AA.
bool prefersDark(const Palette& palette, const SRGBColour& fill);
// The palette's dark or light ink for `fill`.
SRGBColour on(const Palette& palette, const SRGBColour& fill);
// The index of the palette's own accent that reads best on `fill` at AA, or nothing.
std::optional<size_t> linkAccent(const Palette& palette, const SRGBColour& fill);

}  // namespace vorn::Ink
