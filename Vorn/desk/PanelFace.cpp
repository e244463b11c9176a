/*
 * Paints the ground first, then the title and the lines over it, reading the struct's fields and
 * the theme afresh at each call.
 */
#include "Vorn/desk/PanelFace.h"

#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Path.h"
#include "Platform/graphics/TextLayout.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"

namespace vorn {

namespace {
constexpr double kCornerRadius = 12;
constexpr double kMargin = 24;
}  // namespace

void PanelFace::draw(const View& view, GraphicsContext& ctx) const {
    const CGRect bounds = view.bounds();
    // The saved state keeps the ground's fill colour from outlasting the fill.
    ctx.saveGState();
    ctx.setFillColor(toColor(ground));
    ctx.fill(Path::roundedRect(bounds, kCornerRadius));
    ctx.restoreGState();
    const double width = bounds.width() - 2 * kMargin;
    TextLayout::Options options;
    options.width = width;
    options.truncation = TextTruncation::end;
    view.drawText(ctx, AttributedString(title, TextAttributes(Theme::display(18), toColor(accent))),
                  CGRect(kMargin, 16, width, 26), options);
    double y = 56;
    for (const auto& line : lines) {
        view.drawText(ctx, AttributedString(line, TextAttributes(Theme::display(13), toColor(Theme::palette().text))),
                      CGRect(kMargin, y, width, 20), options);
        y += 22;
        // Tested after the draw, so the first line appears however short the view is: at height
        // 120, lines start at 56, 78 and 100, then 122 passes the limit of 100.
        if (y > bounds.height() - 20) break;
    }
}

}  // namespace vorn
