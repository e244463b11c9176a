/*
 * Draws an elbow-shaped rail with a scroll thumb on its vertical arm, and turns clicks and drags
 * there into scroll positions. The outline and the thumb are worked out anew from the bounds, the
 * strip height and the weakly held scroll view. The thumb reads that view's position and scrollTo
 * writes it, so no position is stored here.
 */
#include "Vorn/agenttile/RightRail.h"

#include "VornCore/agenttile/RailScroll.h"

#include "Vorn/agenttile/TileDrawing.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"

#include <algorithm>
#include <cmath>

namespace vorn {

Path RightRail::railPath() const {
    const double W = bounds().width(), H = bounds().height();
    const double y0 = (stripHeight - barH) / 2;
    // The bar starts no further right than W - 16, where the corner curve begins: at width 200 a
    // barStartX of 300 gives 184.
    const double x0 = std::min(W - 21, std::max(barStartX, 0.0)) + 5;
    Path p;
    p.moveTo({x0, y0});
    p.lineTo({W - 16, y0});
    p.curveTo({W, y0}, {W, y0}, {W, y0 + 16});
    p.lineTo({W, H - 5});
    p.addArc({W - 5, H - 5}, 5, 0, M_PI, false);
    p.lineTo({W - 10, y0 + 20});
    p.curveTo({W - 10, y0 + 10}, {W - 10, y0 + 10}, {W - 20, y0 + 10});
    p.lineTo({x0, y0 + 10});
    p.addArc({x0, y0 + 5}, 5, M_PI / 2, 3 * M_PI / 2, false);
    p.closeSubpath();
    return p;
}

std::optional<CGRect> RightRail::thumbRect() const {
    const auto view = scroll.lock();
    if (!view || !view->documentView()) return std::nullopt;
    const double docH = view->documentView()->frame().height();
    if (!(docH > 0)) return std::nullopt;
    const CGRect visible = view->documentVisibleRect();
    const double W = bounds().width(), H = bounds().height();
    const double y0 = (stripHeight - barH) / 2;
    const double ratio = std::min(visible.height() / docH, 1.0);
    const CGRect track(W - 10, y0 + 20, 10, std::max(H - y0 - 20, 0.0));
    // The scrolled share, 0 to 1. A document that fits takes 0, which also avoids dividing by
    // zero, and the clamp holds the thumb still when the view is scrolled past an end.
    const double p = docH > visible.height() ? std::clamp(visible.minY() / (docH - visible.height()), 0.0, 1.0) : 0.0;
    // With a track of 400 and a visible 400 of 8000, the ratio gives 20, raised to 24; the thumb
    // then travels over the remaining 376.
    const double thumbH = std::max(ratio * track.height(), 24.0);
    return CGRect(W - 10, track.minY() + p * (track.height() - thumbH), 10, thumbH);
}

void RightRail::draw(GraphicsContext& ctx, const CGRect&) {
    const SRGBColour band = TileDrawing::band();
    ctx.saveGState();
    ctx.setFillColor(toColor(band.blended(0.35, Theme::palette().ground)));
    ctx.fill(railPath());
    ctx.restoreGState();
    if (const auto thumb = thumbRect()) TileDrawing::fillRounded(ctx, *thumb, 5, band);
}

View* RightRail::hitTest(CGPoint pointInSuperview) {
    if (isHidden()) return nullptr;
    const CGPoint p = convertPointFrom(pointInSuperview, superview());
    const CGRect b = bounds();
    return RailScroll::hits(p.x, p.y, b.size.width, b.size.height, stripHeight) ? this : nullptr;
}

void RightRail::scrollTo(const Event& e) {
    const auto view = scroll.lock();
    if (!view || !view->documentView()) return;
    const CGPoint p = convertFromWindow(e.locationInWindow);
    const double target = RailScroll::target(p.y, bounds().size.height, stripHeight, view->documentView()->frame().size.height,
                                             view->bounds().size.height);
    view->scrollTo({0, target});
    // The thumb is derived from the scroll position, so it has to be repainted after each move.
    setNeedsDisplay();
}

}  // namespace vorn
