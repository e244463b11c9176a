// The comms block of the ambient panel (the Wi-Fi caption and strength segments, the comms pad's
// lamp and the microphone into the ask assistant), the pad's painting from the blocked agents, the
// filed banners and the comms switch, and two drawing operations of the console: the DASH pad and
// the bar's cog.
#include <cmath>

#include "Platform/graphics/Animation.h"
#include "Platform/graphics/ShapeLayer.h"
#include "Platform/graphics/SystemSymbols.h"
#include "Platform/graphics/Transaction.h"
#include "Vorn/console/ConsoleComms.h"
#include "Vorn/theme/DASHSkin.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/console/CommsLamp.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/theme/LabelFit.h"

namespace vorn {

namespace {
const Color kCommsAmber = Color::rgb(1.0, 176.0 / 255, 0.0);
bool dash() { return Theme::palette().family == ThemeFamily::dash; }

// A one-line caption, shortened with "…" to its frame.
std::shared_ptr<TextLayer> caption(const std::string& text, double size, double kern, const Color& colour, const CGRect& frame,
                                   double scale) {
    // Upper-cases first and measures with the same attributes used for drawing, so the shortened
    // text matches what is shown. A frame without positive width skips the shortening.
    auto layer = TextLayer::make();
    TextAttributes attributes{Theme::display(size), colour, kern};
    std::string upper = UnicodeText::upper(text);
    auto measure = [&](const std::string& candidate) { return AttributedString(candidate, attributes).width(); };
    layer->attributedString = AttributedString(frame.width() > 0 ? LabelFit::ellipsis(upper, frame.width(), measure) : upper,
                                               attributes);
    layer->isWrapped = false;
    layer->alignmentMode = TextAlignment::left;
    layer->truncationMode = TextTruncation::end;
    layer->contentsScale = scale;
    layer->setFrame(frame);
    return layer;
}
}  // namespace

// Adds the block to the ambient panel, which must already exist. Layers are placed in the panel's
// coordinates, with y as the block's top, while the click rectangles add the origin of rect
// because they are compared with points outside the panel's own system.
void ConsoleComms::buildWifiComms(double y, double w, const CGRect& rect, const Color& dim) {
    Color ink = dash() ? DASHSkin::ink(dim) : dim;
    Layer& panel = *s.ambient;
    s.wifiLabel = caption("WF", 10, 1.2, ink, CGRect(2, y, w - 8, 14), scale_);
    panel.addSublayer(s.wifiLabel);
    s.wifiSegs.clear();
    // Four segments with three 4-point gaps fill w - 6 points. With w = 98 a segment is 20 wide,
    // they start at 0, 24, 48 and 72, and the last ends at 92.
    double seg = (w - 18) / 4;
    for (int i = 0; i < 4; ++i) {
        auto l = Layer::make();
        l->setFrame(CGRect(i * (seg + 4), y + 16, seg, 6));
        l->cornerRadius = 3;
        l->backgroundColor = toColor(Theme::palette().text).withAlpha(0.1);
        l->contentsScale = scale_;
        panel.addSublayer(l);
        s.wifiSegs.push_back(l);
    }
    s.commsDot = Layer::make();
    s.commsDot->setFrame(CGRect(2, y + 29, 16, 16));
    s.commsDot->cornerRadius = 2;
    s.commsDot->contentsScale = scale_;
    panel.addSublayer(s.commsDot);
    s.commsText = caption("COMMS", 14, 1.68, ink, CGRect(26, y + 28, w - 32, 18), scale_);
    panel.addSublayer(s.commsText);
    s.commsSlot = CGRect(rect.minX(), rect.minY() + y + 25, w, 24);

    s.micGlyph = Layer::make();
    // Without an image the layer just stays empty; the microphone's click area is set below
    // regardless.
    if (auto image = SystemSymbols::image("mic.fill", 13, toColor(Theme::palette().primary), scale_)) s.micGlyph->contents = *image;
    s.micGlyph->name = "Ask the computer";
    s.micGlyph->contentsGravity = ContentsGravity::center;
    s.micGlyph->setFrame(CGRect(w - 24, y + 27, 22, 20));
    s.micGlyph->contentsScale = scale_;
    panel.addSublayer(s.micGlyph);
    // Surrounds the 22 by 20 glyph with 4 more points on all four sides.
    s.micRect = CGRect(rect.minX() + w - 28, rect.minY() + y + 23, 30, 28);
    // Comes last because painting needs the new dot and slot.
    paintComms();
}

// Brings the lamp in line with the current state, for the ambient panel and the cassette look
// alike. CommsLamp decides from the number of blocked agents, the last comms, the switch and the
// reduced-motion setting; this method only applies the result. Before a build there is no dot, and
// the call does nothing.
void ConsoleComms::paintComms() {
    if (!s.commsDot) return;
    Transaction::Scope quiet(true);
    auto lamp = CommsLamp::lamp(s.lastBlocked.size(), s.lastComms, ConsoleWindow::commsOn, MotionPreference::reduceMotion());
    s.commsDot->hidden = !lamp.shown;
    // The click area exists only while the lamp is shown, so a hidden lamp cannot be hit.
    s.commsRect = lamp.shown ? s.commsSlot : CGRect();
    if (s.commsText) s.commsText->hidden = true;
    const Palette& p = Theme::palette();
    Color colour = lamp.colour == CommsLamp::Colour::amber ? kCommsAmber : toColor(p.primary);
    if (Theme::cassette) {
        // The cassette dot keeps its glow; its lamp colours are the same.
        s.commsDot->shadowColor = colour;
    }
    s.commsDot->backgroundColor = lamp.lit ? colour : toColor(p.text).withAlpha(0.15);
    if (lamp.blinks) {
        // An existing blink stays, so repaints keep its phase.
        if (!s.commsDot->animation("blink")) {
            // Discrete mode jumps between values instead of fading: full opacity for the first 0.6
            // seconds, then 0.15 for the other 0.6, repeated without end.
            auto blink = KeyframeAnimation::make("opacity");
            blink->values = {1.0, 1.0, 0.15, 0.15};
            blink->keyTimes = {0, 0.5, 0.5, 1};
            blink->calculationMode = KeyframeAnimation::CalculationMode::discrete;
            blink->duration = 1.2;
            blink->repeatCount = INFINITY;
            s.commsDot->addAnimation(blink, "blink");
        }
    } else {
        // Without the animation the dot goes back to its own steady opacity.
        s.commsDot->removeAnimation("blink");
    }
}

// Draws one pad into the ambient panel, with r in the panel's coordinates. It adds only the
// picture; no click area is recorded here.
void ConsoleComms::dashPad(const std::string& text, const Color& colour, bool lit, const CGRect& r, bool round) {
    const Palette& p = Theme::palette();
    auto pad = Layer::make();
    pad->setFrame(r);
    pad->backgroundColor = lit ? colour : colour.blendedOr(0.55, DASHSkin::piano());
    // Half the height gives fully rounded ends: a pad 24 points high gets a radius of 12.
    pad->cornerRadius = round ? r.height() / 2 : 5;
    pad->borderWidth = 1;
    if (lit) {
        // Blending can yield no colour, in which case the border colour is left unset rather than
        // read from an empty value.
        auto border = colour.blended(0.35, Color::white());
        pad->borderColor = border ? std::optional<Color>(*border) : std::nullopt;
        pad->shadowColor = colour;
        pad->shadowOpacity = 0.55;
        pad->shadowRadius = 5;
        pad->shadowOffset = CGSize{0, 0};
    } else {
        pad->borderColor = DASHSkin::hairline();
    }
    pad->contentsScale = scale_;

    auto lines = CommsLamp::legendLines(text);
    bool multi = lines.size() > 1;
    Color ink = lit ? toColor(p.ground) : toColor(p.ground).withAlpha(0.7);
    auto style = [&](double size) { return TextAttributes{Theme::buttonLegend(size), ink, 0.4}; };
    // The size is chosen by measuring each line in the style it is later drawn in, so the measured
    // widths hold for the finished legend.
    double size = CommsLamp::legendSize(lines, r.width(), round, [&](const std::string& line, double sz) {
        return AttributedString(line, style(sz)).width();
    });
    std::string shown;
    // Joins the lines with a break before each one but the first, so no empty line at the end adds
    // to the measured height.
    for (size_t i = 0; i < lines.size(); ++i) shown += (i ? "\n" : "") + lines[i];
    auto legend = TextLayer::make();
    legend->attributedString = AttributedString(shown, style(size));
    legend->isWrapped = multi;
    legend->alignmentMode = TextAlignment::center;
    legend->truncationMode = multi ? TextTruncation::none : TextTruncation::end;
    legend->contentsScale = scale_;
    double t = legend->attributedString->size().height * (multi ? 1.0 : 1.0);
    // Centres the legend vertically on a whole point: a 15-point text in a 24-point pad gives 4.5,
    // which rounds to 5. The frame is one point taller than the text.
    legend->setFrame(CGRect(0, std::round((r.height() - t) / 2), r.width(), t + 1));
    pad->addSublayer(legend);
    s.ambient->addSublayer(pad);
}

// Draws the outline as one closed line around the centre of the layer's bounds, so the layer needs
// its size before the call. Each arc keeps its own radius, and the straight lines between the end
// of one arc and the start of the next form the flanks of the teeth.
void ConsoleComms::drawCog(Layer& on) {
    CGPoint c{on.bounds.midX(), on.bounds.midY()};
    Path path;
    bool first = true;
    for (const auto& arc : CommsLamp::cogArcs()) {
        CGPoint start{c.x + arc.radius * std::cos(arc.start), c.y + arc.radius * std::sin(arc.start)};
        if (first) path.moveTo(start);
        else path.lineTo(start);
        first = false;
        path.addArc(c, arc.radius, arc.start, arc.end, false);
    }
    // Joins the last arc to the first, which completes the final flank before the hole is added as
    // a subpath of its own.
    path.closeSubpath();
    double d = CommsLamp::cogHoleDiameter;
    path.addEllipse(CGRect(c.x - d / 2, c.y - d / 2, d, d));
    auto shape = ShapeLayer::make();
    shape->path = path;
    // With the even-odd rule the inner circle becomes a hole whichever way it is drawn; a winding
    // rule would depend on its direction.
    shape->fillRule = FillRule::evenOdd;
    shape->fillColor = dash() ? DASHSkin::amber() : toColor(Theme::palette().ground);
    shape->contentsScale = scale_;
    on.addSublayer(shape);
}

}  // namespace vorn
