/*
 * Paints the card's rounded ground over its whole bounds, or nothing when no fill is set.
 */
#include "Vorn/agenttile/LinkCard.h"

#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Path.h"

namespace vorn {

void LinkCard::draw(GraphicsContext& ctx, const CGRect&) {
    if (!fill) return;
    ctx.setFillColor(*fill);
    ctx.fill(Path::roundedRect(bounds(), radius));
}

}  // namespace vorn
