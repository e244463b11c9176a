/*
 * Makes the alert's opacity pulse and the scan-line and vignette look. crtOverlay() builds the
 * overlay without sizes; layoutCRT() must then give it a frame, and again after a resize or a
 * change of the cassette switch, since it also sets the hidden flag. crt() restyles text run by
 * run and reads the same switch.
 */
#include <cmath>

#include "Platform/graphics/GradientLayer.h"
#include "Platform/graphics/ShapeLayer.h"
#include "Platform/graphics/Transaction.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"

namespace vorn {

// The red-alert pulse and the cassette look's cathode-ray-tube finish.

std::shared_ptr<Animation> Theme::pulse(double start, const Layer& layer) {
    auto pulse = BasicAnimation::make("opacity");
    pulse->fromValue = 1.0;
    pulse->toValue = 0.55;
    pulse->duration = 0.9;
    pulse->autoreverses = true;
    pulse->repeatCount = INFINITY;
    pulse->timingFunction = TimingFunction::named(TimingFunction::Name::easeInEaseOut);
    // Converting one shared start into each layer's own time keeps pulses in step, even when their
    // layers were made at different moments.
    pulse->beginTime = layer.convertTime(start, nullptr);
    return pulse;
}

std::shared_ptr<Layer> Theme::crtOverlay() {
    auto overlay = Layer::make();
    overlay->zPosition = 1000;
    // One dark line every 3 points: the rows of a 4 × 3 tile whose top row is black at alpha 0.22.
    auto scanline = ShapeLayer::make();
    scanline->name = "scanline";
    scanline->fillColor = Color::black().withAlpha(0.22);
    overlay->addSublayer(scanline);
    auto vignette = GradientLayer::make();
    vignette->name = "vignette";
    vignette->type = GradientLayer::Type::radial;
    vignette->colors = {Color::clear(), Color::black().withAlpha(0.35)};
    vignette->startPoint = {0.5, 0.5};
    // The end point lies outside the layer, so the full 0.35 isn't reached at the sides: the
    // middle of the right edge is 0.5 / 0.7 = 71 % along, at alpha 0.25.
    vignette->endPoint = {1.2, 1.25};
    overlay->addSublayer(vignette);
    return overlay;
}

void Theme::layoutCRT(Layer& overlay, const CGRect& rect) {
    Transaction::Scope noActions;
    overlay.setFrame(rect);
    CGRect local(0, 0, rect.width(), rect.height());
    for (const auto& sub : overlay.sublayers()) {
        sub->setFrame(local);
        if (auto* lines = dynamic_cast<ShapeLayer*>(sub.get()); lines && sub->name == "scanline") {
            Path p;
            for (double y = 0; y < local.height(); y += 3) p.addRect(CGRect(0, y, local.width(), 1));
            lines->path = p;
        }
    }
    overlay.hidden = !cassette;
}

AttributedString Theme::crt(const AttributedString& text) {
    if (!cassette || text.isEmpty()) return text;
    AttributedString out;
    for (const auto& run : text.runs()) {
        TextAttributes a = run.attributes;
        const Font& f = a.font;
        if (!f.isMonospaced()) {
            // f refers to a.font, so weight and size have to be read before a.font is replaced. A
            // 20-point face becomes 18.4, rounded to 18.
            bool bold = f.weight() >= Font::Weight::bold;
            double size = std::round(f.pointSize() * 0.92);
            a.font = Font::monospacedSystem(size, bold ? Font::Weight::semibold : Font::Weight::regular);
        }
        // A soft glow in the text's own colour, as phosphor bleeds on a tube.
        Color glow = a.color.value_or(toColor(palette().text));
        a.shadow = TextShadow{CGSize{0, 0}, 3.5, glow.withAlpha(0.7)};
        out.append(run.text, a);
    }
    return out;
}

}  // namespace vorn
