/*
 * Paints the review count with its two capsule buttons and turns a click into one of three
 * callbacks. Drawing stores the button rectangles that the click handler tests, so clicks follow
 * the width last painted.
 */
#include "Vorn/agenttile/ReviewTray.h"

#include "Vorn/agenttile/TileDrawing.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"

namespace vorn {

using TileDrawing::amber;

std::string ReviewTray::caption() const {
    return "REVIEW · " + std::to_string(count) + " NOTE" + (count == 1 ? "" : "S");
}

void ReviewTray::draw(GraphicsContext& ctx, const CGRect&) {
    const double W = bounds().width(), h = bounds().height();
    TileDrawing::fillCapsule(ctx, bounds(), amber.withAlpha(0.16));
    TileDrawing::drawLine(*this, ctx, TileDrawing::label(caption(), Theme::display(12), amber, 1), CGRect(12, 0, W - 12, h));
    // At a width of 400, SEND spans x 240 to 316 and CLEAR 322 to 398, which leaves a gap of 6.
    sendRect = CGRect(W - 160, 1, 76, h - 2);
    clearRect = CGRect(W - 78, 1, 76, h - 2);
    const auto button = [&](const CGRect& rect, const SRGBColour& fill, const std::string& text) {
        TileDrawing::fillCapsule(ctx, rect, fill);
        TileDrawing::drawLine(*this, ctx, TileDrawing::label(text, Theme::display(12), Theme::ink(fill), 1), rect,
                              TextAlignment::center);
    };
    button(sendRect, amber, "SEND ▸");
    button(clearRect, Theme::accent(1), "CLEAR");
}

void ReviewTray::mouseDown(const Event& e) {
    const CGPoint p = convertFromWindow(e.locationInWindow);
    const std::function<void()>& action = sendRect.contains(p) ? onSend : clearRect.contains(p) ? onClear : onList;
    // A callback left unset makes the click do nothing; it does not fall through to another one.
    if (action) action();
}

}  // namespace vorn
