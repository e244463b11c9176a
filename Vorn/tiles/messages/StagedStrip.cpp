/*
 * Paints the staged attachments as rounded chips and turns a click on one into its removal.
 * Drawing and clicking both take their rectangles from the tile, so an index means the same
 * attachment in each. The tile must call detach before it goes, after which both methods do
 * nothing.
 */
#include "Vorn/tiles/messages/StagedStrip.h"

#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Path.h"
#include "Platform/graphics/TextLayout.h"
#include "Platform/ui/Event.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/tiles/messages/MessagesTile.h"
#include "VornCore/messages/Attachments.h"

namespace vorn {

void StagedStrip::draw(GraphicsContext& ctx, const CGRect&) {
    if (!tile_) return;
    const auto& palette = Theme::palette();
    const CGPoint origin = frame().origin;
    const auto chips = tile_->stagedChips();
    for (size_t i = 0; i < chips.size() && i < tile_->outbox.staged().size(); ++i) {
        // The tile gives chips in the superview's coordinates: one at x 20 in a strip at x 12 is
        // drawn at 8.
        const CGRect chip = chips[i].offsetBy(-origin.x, -origin.y);
        ctx.setFillColor(Color::rgb(palette.band.r, palette.band.g, palette.band.b, 0.6));
        ctx.fill(Path::roundedRect(chip, 6));
        TextLayout::Options o;
        o.alignment = TextAlignment::center;
        o.width = chip.width();
        drawText(ctx, AttributedString(Attachments::chipTitle(tile_->outbox.staged()[i], i), TextAttributes(Font::system(12), toColor(palette.text))),
                 chip, o);
    }
}

void StagedStrip::mouseDown(const Event& e) {
    if (!tile_) return;
    const CGPoint p = superview() ? superview()->convertFromWindow(e.locationInWindow) : CGPoint{};
    const auto chips = tile_->stagedChips();
    for (size_t i = 0; i < chips.size(); ++i)
        if (chips[i].contains(p)) return tile_->unstage(i);
}

}  // namespace vorn
