/*
 * Turns palette colours into the shapes and text that the tile's widgets paint. The colour
 * functions read the theme's palette on each call, so a changed palette shows at the next paint
 * without any state kept here. The shape helpers change the context's colour and line width
 * between a save and a restore, so the caller's settings survive.
 */
#include "Vorn/agenttile/TileDrawing.h"

#include "Platform/graphics/Path.h"
#include "Platform/ui/View.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"

namespace vorn::TileDrawing {

SRGBColour band() { return Theme::alertActive ? Theme::palette().alert : Theme::palette().band; }

// The match is exact and case-sensitive. Any other word, "idle" among them, falls through to the
// faint text colour at 0.22 opacity.
SRGBColour stateColour(std::string_view state) {
    const Palette& p = Theme::palette();
    if (state == "working") return p.primary;
    if (state == "waiting") return amber;
    if (state == "shell") return SRGBColour::bytes(139, 147, 168).blended(0.3, p.primary);
    if (state == "exited") return p.alert;
    return p.text.withAlpha(0.22);
}

// A rectangle 20 high gets a radius of 10, which makes its ends half circles.
void fillCapsule(GraphicsContext& ctx, const CGRect& rect, const SRGBColour& colour) {
    fillRounded(ctx, rect, rect.height() / 2, colour);
}

void strokeCapsule(GraphicsContext& ctx, const CGRect& rect, const SRGBColour& colour, double lineWidth) {
    ctx.saveGState();
    ctx.setStrokeColor(toColor(colour));
    ctx.setLineWidth(lineWidth);
    ctx.stroke(Path::roundedRect(rect, rect.height() / 2));
    ctx.restoreGState();
}

void fillRounded(GraphicsContext& ctx, const CGRect& rect, double radius, const SRGBColour& colour) {
    ctx.saveGState();
    ctx.setFillColor(toColor(colour));
    ctx.fill(Path::roundedRect(rect, radius));
    ctx.restoreGState();
}

AttributedString label(std::string text, const Font& font, const SRGBColour& colour, double kern) {
    return AttributedString(std::move(text), TextAttributes(font, toColor(colour), kern));
}

void drawLine(const View& view, GraphicsContext& ctx, const AttributedString& text, const CGRect& rect,
              TextAlignment alignment) {
    TextLayout::Options options;
    options.width = rect.width();
    options.alignment = alignment;
    options.truncation = TextTruncation::end;
    view.drawText(ctx, text, rect, options);
}

}  // namespace vorn::TileDrawing
