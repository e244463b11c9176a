#pragma once
// What the agent tile's layer-drawn widgets share when they paint: the fixed amber, the band colour
// (alert in red-alert mode), the session state colours, capsules and one-line labels.
#include <string>
#include <string_view>

#include "Platform/graphics/Font.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/TextLayout.h"
#include "VornCore/theme/SRGBColour.h"

namespace vorn {
class View;
}

namespace vorn::TileDrawing {

// The one warning colour outside the palette.
inline constexpr SRGBColour amber = SRGBColour::bytes(255, 176, 0);

// The palette's band, or its alert colour while red alert is on.
SRGBColour band();
// The colour of a session state word ("working", "waiting", "shell", "exited", anything else). The
// terminal tile's frame colours sessions the same way; it takes this over when it lands.
SRGBColour stateColour(std::string_view state);

// A rounded rectangle whose corner radius is half its height.
void fillCapsule(GraphicsContext& ctx, const CGRect& rect, const SRGBColour& colour);
void strokeCapsule(GraphicsContext& ctx, const CGRect& rect, const SRGBColour& colour, double lineWidth);
void fillRounded(GraphicsContext& ctx, const CGRect& rect, double radius, const SRGBColour& colour);

AttributedString label(std::string text, const Font& font, const SRGBColour& colour, double kern);
// Draws a one-line text vertically centred in `rect` (cut at the end when it does not fit).
void drawLine(const View& view, GraphicsContext& ctx, const AttributedString& text, const CGRect& rect,
              TextAlignment alignment = TextAlignment::left);

}  // namespace vorn::TileDrawing
