#pragma once
// The text styles of panel headers: the info text, the title, the track colour, and the title
// fitted to the room a header leaves it.
#include <functional>
#include <string>

#include "Platform/graphics/AttributedString.h"
#include "VornCore/theme/SRGBColour.h"

namespace vorn::DOVARHeader {

// Text and font size to attributed text.
using Maker = std::function<AttributedString(const std::string& text, double size)>;

// Upper-cased, Theme::display(13), the palette's text at alpha 0.75, kerning 1.1.
AttributedString info(const std::string& text);
// Upper-cased, Theme::display(17), Theme::accent(3), kerning 1.3.
AttributedString title(const std::string& text);
// The alert colour during red alert, else the band, blended 0.45 toward the ground.
SRGBColour track();
// The title upper-cased and fitted from size `from` down to `floor` (steps of 0.5), then made with
// `make`; by default Theme::display(size) in Theme::accent(3) with kerning size × 1.3 / from.
AttributedString fittedTitle(const std::string& title, double width, double from, double floor,
                             const Maker& make = nullptr);

}  // namespace vorn::DOVARHeader
