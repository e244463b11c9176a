/*
 * Renders console parts in a black panel style by turning the plain colours and shapes of
 * DASHStyle and DASHGeometry into platform drawing. The header is painted straight into a graphics
 * context, while pills, rail boxes and legends become new layers on the console view. One shared
 * instance serves callers and keeps no drawing state of its own; what must be remembered about a
 * rail box goes into the view's lastTone.
 */
#include "Vorn/theme/DASHSkin.h"

#include "Platform/graphics/GraphicsContext.h"
#include "Vorn/theme/DOVARHeader.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/SkinLabel.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/theme/DASHGeometry.h"
#include "VornCore/theme/DASHStyle.h"

namespace vorn {

// Built on the first call and kept until the process ends; the private constructor leaves this as
// the way to get one.
DASHSkin& DASHSkin::shared() {
    static DASHSkin skin;
    return skin;
}

Color DASHSkin::red() { return toColor(DASHStyle::red); }
Color DASHSkin::hot() { return toColor(DASHStyle::hot); }
Color DASHSkin::amber() { return toColor(DASHStyle::amber); }
Color DASHSkin::piano() { return toColor(DASHStyle::piano); }
Color DASHSkin::hairline() { return toColor(DASHStyle::hairline); }
Color DASHSkin::buttonYellow() { return toColor(DASHStyle::buttonYellow); }
Color DASHSkin::buttonOrange() { return toColor(DASHStyle::buttonOrange); }
Color DASHSkin::buttonBlue() { return toColor(DASHStyle::buttonBlue); }

Color DASHSkin::buttonColour(const Color& colour) { return toColor(DASHStyle::buttonColour(toSRGB(colour))); }

// The style's answer is used only as a test: amber means the given colour was replaced, and any
// other answer returns the caller's colour untouched.
Color DASHSkin::ink(const Color& colour) {
    // The colour itself when it reads, not a conversion of it.
    return DASHStyle::ink(toSRGB(colour)) == DASHStyle::amber ? amber() : colour;
}

std::shared_ptr<GradientLayer> DASHSkin::gloss(const CGRect& rect, double radius, double scale) {
    auto g = GradientLayer::make();
    g->setFrame(rect);
    g->cornerRadius = clampedRadius(toRect(rect), radius);
    g->colors = {toColor(DASHStyle::gloss0), toColor(DASHStyle::gloss1), toColor(DASHStyle::gloss2),
                 toColor(DASHStyle::gloss3)};
    // Stops pair with the four colours by index, so both lists must keep the same length.
    g->locations = {0, 0.32, 0.6, 1};
    g->startPoint = {0.5, 0};
    g->endPoint = {0.5, 1};
    g->borderWidth = 0.5;
    g->borderColor = hairline();
    g->contentsScale = scale;
    return g;
}

std::string DASHSkin::segmentText(const std::string& text) { return DASHStyle::segmentText(text); }

void DASHSkin::slab(GraphicsContext& ctx, const CGRect& rect, bool highlight) {
    ctx.saveGState();
    // The clip confines the gradient to the rectangle, and restoring the state lifts it again
    // before the highlight line is filled.
    ctx.clipToRect(rect);
    ctx.drawLinearGradient(Gradient{{toColor(DASHStyle::slabStart), piano()}, {}}, {rect.minX(), rect.minY()},
                           {rect.minX(), rect.maxY()});
    ctx.restoreGState();
    if (highlight) {
        ctx.setFillColor(hairline());
        ctx.fill(CGRect(rect.minX(), rect.minY(), rect.width(), 1));
    }
}

// Works in a fixed order: paint the slab, measure the read-out, fit the title to the room left,
// ask DASHGeometry for the layout, then draw. It returns the gauge track's rectangle, whether or
// not a gauge value was given.
CGRect DASHSkin::header(GraphicsContext& ctx, const CGRect& in, const std::string& title, const std::string& info,
                      std::optional<double> gauge, std::optional<CGRect> trailingCap) {
    double width = in.width();
    // Only the width of `in` is used; the slab starts at the origin and is 28 high.
    slab(ctx, CGRect(0, 0, width, 28), true);
    std::optional<Rect> cap;
    if (trailingCap) cap = toRect(*trailingCap);
    double right = DASHGeometry::rightEdge(width, cap);

    std::optional<AttributedString> lit, ghost;
    std::optional<double> litWidth;
    if (!info.empty()) {
        std::string shown = segmentText(info);
        TextAttributes segment{Theme::segment(9), red(), 1.5};
        lit = AttributedString(shown, segment);
        // Only the colour changes between the two strings, so font and spacing match and the faint
        // one can sit exactly under the lit one.
        segment.color = red().withAlpha(0.13);
        ghost = AttributedString(DASHStyle::ghostText(shown), segment);
        litWidth = lit->width();
    }
    // The read-out has to be measured before this, since its width is part of what decides the
    // title's room. The callback builds the title at each size tried, with the same font and
    // spacing as the final drawing, so the measured width holds.
    auto titleText = DOVARHeader::fittedTitle(title, DASHGeometry::titleRoom(right, litWidth), 11, 8,
                                              [](const std::string& text, double size) {
                                                  return AttributedString(text, {Theme::legend(size), red(), 2});
                                              });
    CGSize titleSize = titleText.size();
    DASHGeometry::HeaderInput input;
    input.width = width;
    input.titleWidth = titleSize.width;
    input.titleHeight = titleSize.height;
    input.litWidth = litWidth;
    input.litHeight = lit ? lit->size().height : 0;
    input.gauge = gauge;
    input.trailingCap = cap;
    auto layout = DASHGeometry::header(input);

    // The saved state confines the red glow to the title; without the restore, the read-out and
    // gauge below would be drawn with the shadow too.
    ctx.saveGState();
    ctx.setShadow({0, 0}, 8, red().withAlpha(0.6));
    ctx.draw(titleText, {layout.titleOrigin.x, layout.titleOrigin.y});
    ctx.restoreGState();

    if (layout.infoBox && lit) {
        CGRect box = toCGRect(*layout.infoBox);
        ctx.setFillColor(toColor(DASHStyle::well));
        ctx.fill(Path::roundedRect(box, clampedRadius(*layout.infoBox, 2)));
        ctx.setStrokeColor(toColor(DASHStyle::infoOutline));
        ctx.setLineWidth(1);
        // A one-point stroke is centred on its path, so the half-point inset keeps the outline
        // inside the filled box.
        ctx.stroke(Path::roundedRect(box.insetBy(0.5, 0.5), 2));
        CGPoint origin{layout.infoOrigin->x, layout.infoOrigin->y};
        // The ghost goes down first so that the lit text covers it.
        ctx.draw(*ghost, origin);
        ctx.draw(*lit, origin);
    }

    ctx.setFillColor(toColor(DASHStyle::track));
    // The whole track is filled before the gauge, which paints over its own share; with no gauge
    // fill the bare track remains.
    ctx.fill(toCGRect(layout.track));
    if (layout.gaugeFill) {
        Color fill = layout.gaugeTone == DASHGeometry::GaugeTone::hot     ? hot()
                     : layout.gaugeTone == DASHGeometry::GaugeTone::amber ? amber()
                                                                          : red();
        ctx.setFillColor(fill);
        ctx.fill(toCGRect(*layout.gaugeFill));
    }
    if (layout.capWellFill) {
        ctx.setFillColor(toColor(DASHStyle::well));
        ctx.fill(Path::roundedRect(toCGRect(*layout.capWellFill), 2));
        ctx.setStrokeColor(hairline());
        ctx.setLineWidth(1);
        ctx.stroke(Path::roundedRect(toCGRect(*layout.capWellStroke), 2));
    }
    return toCGRect(layout.track);
}

// Returns the body alone, so a caller that blinks it changes the button face and leaves the legend
// as it is. The body is added before the label, which therefore lies on top.
std::shared_ptr<Layer> DASHSkin::pill(DOVARConsoleView& view, const std::string& text, const CGRect& rect,
                                      const Color& colour, bool lit) {
    auto shape = DASHGeometry::pill(toRect(rect));
    Color button = buttonColour(colour);
    auto body = Layer::make();
    body->setFrame(toCGRect(shape.body));
    body->backgroundColor = lit ? button : button.blendedOr(0.55, piano());
    body->cornerRadius = shape.bodyRadius;
    if (lit) {
        body->shadowColor = button;
        body->shadowOpacity = 0.55;
        body->shadowRadius = 6;
        body->shadowOffset = {0, 0};
    }
    view.layer()->addSublayer(body);
    TextAttributes attributes{Theme::buttonLegend(10), lit ? Color::black() : Color::black().withAlpha(0.8), 0.4};
    SkinLabel::add(view, text, toCGRect(shape.label), attributes, TextAlignment::center, SkinLabel::Fit::trim);
    return body;
}

Path DASHSkin::elbowPath(double x, double y, double barW, double armW, double armH, double height) {
    return toPath(DASHGeometry::elbowPath(x, y, barW, armW, armH, height));
}

Path DASHSkin::elbowBottomPath(double x, double y, double barW, double armW, double armH, double height) {
    return toPath(DASHGeometry::elbowBottomPath(x, y, barW, armW, armH, height));
}

std::shared_ptr<GradientLayer> DASHSkin::sheen(const CGRect& rect, const Color&) {
    // Every DASH rail block has the same dark face, whatever its colour.
    auto g = GradientLayer::make();
    g->setFrame(rect);
    g->colors = {toColor(DASHStyle::sheenTop), toColor(DASHStyle::sheenMid), piano()};
    // The sheen changes fastest in the first 6 percent: on a block 100 points high, top to middle
    // colour takes 6 points and the fade to piano the other 94.
    g->locations = {0, 0.06, 1};
    g->startPoint = {0.5, 0};
    g->endPoint = {0.5, 1};
    return g;
}

// Since sheen() ignores the colour it is given, the tone shows only in the border, darkened
// halfway to black.
void DASHSkin::railBox(DOVARConsoleView& view, const CGRect& rect, const DOVARConsoleView::Tone& tone,
                       const std::string& key) {
    auto g = sheen(rect, tone.colour);
    g->borderWidth = 1;
    g->borderColor = tone.colour.blended(0.5, Color::black());
    view.layer()->addSublayer(g);
    // Remembers the face colours under the caller's key; a later box with the same key overwrites
    // them.
    view.lastTone[key] = g->colors;
}

// A tone that has a breathe value gets an amber legend, a stronger glow and a lit first lamp.
// Other tones keep a lightened form of their own colour and three dim lamps. The mirrored flag has
// no effect here.
void DASHSkin::railLegend(DOVARConsoleView& view, const std::string& text, const CGRect& rect,
                          const DOVARConsoleView::Tone& tone, bool) {
    bool breathes = tone.breathe.has_value();
    Color legend = breathes ? amber() : tone.colour.blendedOr(0.15, Color::white());
    TextAttributes attributes{Theme::buttonLegend(11), legend, 0.5};
    auto label = SkinLabel::add(view, text, toCGRect(DASHGeometry::legendFrame(toRect(rect))), attributes,
                                TextAlignment::center, SkinLabel::Fit::trim);
    label->shadowColor = legend;
    label->shadowOffset = {0, 0};
    label->shadowOpacity = breathes ? 0.7 : 0.25;
    label->shadowRadius = breathes ? 6 : 3;

    auto lamps = DASHGeometry::lamps(toRect(rect));
    const Color colours[3] = {toColor(DASHStyle::lampGreen), toColor(DASHStyle::lampYellow),
                              toColor(DASHStyle::lampRed)};
    for (int i = 0; i < 3; ++i) {
        auto lamp = Layer::make();
        lamp->setFrame(toCGRect(lamps[i]));
        lamp->cornerRadius = clampedRadius(lamps[i], 1);
        // Only the first lamp, the green one, can light; yellow and red are always mixed with
        // black.
        bool glowing = i == 0 && breathes;
        lamp->backgroundColor = glowing ? colours[i] : colours[i].blendedOr(0.8, Color::black());
        if (glowing) {
            lamp->shadowColor = colours[i];
            lamp->shadowOpacity = 0.9;
            lamp->shadowRadius = 4;
            lamp->shadowOffset = {0, 0};
        }
        view.layer()->addSublayer(lamp);
    }
}

std::pair<double, Color> DASHSkin::focusBorder() { return {2.5, red()}; }

}  // namespace vorn
