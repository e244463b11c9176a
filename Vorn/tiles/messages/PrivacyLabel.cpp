/*
 * Draws one centred line in the accent colour over the view's whole bounds, ignoring the dirty
 * rectangle; the layout width follows the bounds so the text stays centred.
 */
#include "Vorn/tiles/messages/PrivacyLabel.h"

#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/TextLayout.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"

namespace vorn {

void PrivacyLabel::draw(GraphicsContext& ctx, const CGRect&) {
    TextLayout::Options o;
    o.width = bounds().width();
    o.alignment = TextAlignment::center;
    drawText(ctx, AttributedString("PRIVATE \u00b7 \u2318\u21e7P TO SHOW", TextAttributes(Theme::display(15), toColor(Theme::accent(0)))),
             bounds(), o);
}

}  // namespace vorn
