/*
 * Connects palettes to the number-only rules of Contrast: colours become luminances here, and both
 * choices use the AA minimum as their floor.
 */
#include "VornCore/theme/Ink.h"

#include "VornCore/theme/Contrast.h"

namespace vorn::Ink {

double luminance(const SRGBColour& colour) { return Contrast::luminance(colour.r, colour.g, colour.b); }

bool prefersDark(const Palette& palette, const SRGBColour& fill) {
    return Contrast::prefersDark(luminance(fill), luminance(palette.ground), luminance(palette.text), Contrast::aa);
}

SRGBColour on(const Palette& palette, const SRGBColour& fill) {
    return prefersDark(palette, fill) ? palette.ground : palette.text;
}

std::optional<size_t> linkAccent(const Palette& palette, const SRGBColour& fill) {
    std::vector<double> lums;
    lums.reserve(palette.accents.size());
    // The luminances keep the order of the accents, so the index picked is valid for
    // palette.accents too.
    for (const auto& a : palette.accents) lums.push_back(luminance(a));
    return Contrast::pick(luminance(fill), lums, Contrast::aa);
}

}  // namespace vorn::Ink
