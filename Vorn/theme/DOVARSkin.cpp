/*
 * Draws panel chrome in two ways: `header` paints straight into a graphics context, while pills
 * and rail blocks are added as layers to the view they are given. Shapes and frames come from
 * DOVARGeometry and most colours from the Theme in force at the call, so what is already drawn
 * does not follow a later change. What carries over from one drawing to the next is the view's
 * `lastTone`, from which a rebuilt rail block fades.
 */
#include "Vorn/theme/DOVARSkin.h"

#include <cmath>

#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/MediaTime.h"
#include "Platform/graphics/TextLayer.h"
#include "Vorn/theme/DOVARHeader.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/SkinLabel.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/theme/DOVARGeometry.h"

namespace vorn {

// Built on first use, and only once even when several threads arrive together.
DOVARSkin& DOVARSkin::shared() {
    static DOVARSkin skin;
    return skin;
}

// Only the width of `in` is used, so everything is placed relative to the context's origin; the
// last parameter is ignored.
CGRect DOVARSkin::header(GraphicsContext& ctx, const CGRect& in, const std::string& title, const std::string& info,
                       std::optional<double> gauge, std::optional<CGRect>) {
    const auto& palette = Theme::palette();
    double width = in.width();
    SRGBColour cap = Theme::alertActive ? palette.alert : palette.band;
    ctx.setFillColor(toColor(cap));
    ctx.fill(toPath(DOVARGeometry::leftCap()));
    ctx.fill(toPath(DOVARGeometry::rightCap(width)));

    // The info text is measured first because its width decides the room left for the title; the
    // layout then needs both final sizes.
    auto infoText = DOVARHeader::info(info);
    CGSize infoSize = infoText.size();
    auto titleText = DOVARHeader::fittedTitle(title, DOVARGeometry::titleRoom(width, infoSize.width), 17, 12);
    CGSize titleSize = titleText.size();
    auto layout = DOVARGeometry::header({width, titleSize.width, titleSize.height, infoSize.width, infoSize.height, gauge});
    ctx.draw(titleText, {layout.titleOrigin.x, layout.titleOrigin.y});
    ctx.draw(infoText, {layout.infoOrigin.x, layout.infoOrigin.y});

    ctx.setFillColor(toColor(DOVARHeader::track()));
    ctx.fill(toCGRect(layout.track));
    if (layout.gaugeFill) {
        // The fill keeps the cap's colour unless the layout reports a special tone; during a red
        // alert that is already the alert colour.
        SRGBColour fill = cap;
        if (layout.gaugeTone == DOVARGeometry::GaugeTone::alert) fill = palette.alert;
        else if (layout.gaugeTone == DOVARGeometry::GaugeTone::amber) fill = SRGBColour::bytes(255, 176, 0);
        ctx.setFillColor(toColor(fill));
        ctx.fill(toCGRect(*layout.gaugeFill));
    }
    return toCGRect(layout.track);
}

// Returns the body alone. The ring is its sibling on the view's layer, so animating the returned
// layer leaves the ring still.
std::shared_ptr<Layer> DOVARSkin::pill(DOVARConsoleView& view, const std::string& text, const CGRect& rect,
                                       const Color& colour, bool lit) {
    auto shape = DOVARGeometry::pill(toRect(rect));
    auto body = Layer::make();
    body->setFrame(toCGRect(shape.body));
    body->backgroundColor = colour;
    body->cornerRadius = shape.bodyRadius;
    view.layer()->addSublayer(body);
    if (lit) {
        auto ring = Layer::make();
        ring->setFrame(toCGRect(shape.ring));
        ring->cornerRadius = shape.ringRadius;
        ring->borderWidth = 2;
        ring->borderColor = toColor(Theme::palette().text);
        ring->backgroundColor.reset();
        view.layer()->addSublayer(ring);
    }
    TextAttributes attributes{Theme::display(12.5), toColor(Theme::ink(toSRGB(colour))), 1.0};
    SkinLabel::add(view, text, toCGRect(shape.label), attributes, TextAlignment::right, SkinLabel::Fit::ellipsis);
    return body;
}

Path DOVARSkin::elbowPath(double x, double y, double barW, double armW, double armH, double height) {
    return toPath(DOVARGeometry::elbowPath(x, y, barW, armW, armH, height));
}

Path DOVARSkin::elbowBottomPath(double x, double y, double barW, double armW, double armH, double height) {
    return toPath(DOVARGeometry::elbowBottomPath(x, y, barW, armW, armH, height));
}

// The colour goes from 9 % toward white at y = 0 to 8 % toward black at y = 1, which is top to
// bottom in a flipped view.
std::shared_ptr<GradientLayer> DOVARSkin::sheen(const CGRect& rect, const Color& colour) {
    auto g = GradientLayer::make();
    g->setFrame(rect);
    g->colors = {colour.blendedOr(0.09, Color::white()), colour.blendedOr(0.08, Color::black())};
    g->startPoint = {0.5, 0};
    g->endPoint = {0.5, 1};
    return g;
}

void DOVARSkin::railBox(DOVARConsoleView& view, const CGRect& rect, const DOVARConsoleView::Tone& tone,
                        const std::string& key) {
    auto g = sheen(rect, tone.colour);
    const auto colours = g->colors;
    if (tone.breathe && !MotionPreference::reduceMotion()) {
        auto breathe = BasicAnimation::make("colors");
        // No start value is set: the block breathes from the colours the layer already has.
        breathe->toValue = sheen(rect, tone.breathe->to)->colors;
        double period = tone.breathe->period;
        // One way takes half the period because the animation also runs back: a period of 4 s is 2
        // s out and 2 s back.
        breathe->duration = period * 0.5;
        breathe->autoreverses = true;
        breathe->repeatCount = INFINITY;
        breathe->timingFunction = TimingFunction::named(TimingFunction::Name::easeInEaseOut);
        // Every block of the same period breathes in phase.
        breathe->timeOffset = period > 0 ? std::fmod(currentMediaTime(), period) : 0;
        g->addAnimation(breathe, "breathe");
    } else if (auto last = view.lastTone.find(key); last != view.lastTone.end() && last->second != colours) {
        // The layer is new and already holds the new colours, so the old ones must be given as the
        // start.
        auto fade = BasicAnimation::make("colors");
        fade->fromValue = last->second;
        fade->toValue = colours;
        fade->duration = 1.4;
        fade->timingFunction = TimingFunction::named(TimingFunction::Name::easeInEaseOut);
        g->addAnimation(fade, "fade");
    }
    // Stored after the comparison above, which needs the previous drawing's colours. A breathing
    // block stores its resting colours, so a later fade starts there.
    view.lastTone[key] = colours;
    view.layer()->addSublayer(g);
}

void DOVARSkin::railLegend(DOVARConsoleView& view, const std::string& text, const CGRect& rect,
                           const DOVARConsoleView::Tone& tone, bool mirrored) {
    // Kerning is 0.08 of the size, as in `pill`: 0.96 at 12, 1.0 at 12.5.
    TextAttributes attributes{Theme::display(12), toColor(Theme::ink(toSRGB(tone.colour))), 0.96};
    SkinLabel::add(view, text, toCGRect(DOVARGeometry::legendFrame(toRect(rect), mirrored)), attributes,
                   mirrored ? TextAlignment::left : TextAlignment::right, SkinLabel::Fit::ellipsis);
}

std::pair<double, Color> DOVARSkin::focusBorder() { return {2, toColor(Theme::accent(0))}; }

}  // namespace vorn
