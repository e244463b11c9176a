#include "Vorn/theme/DOVARConsoleView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Platform/graphics/ShapeLayer.h"
#include "Vorn/theme/Skin.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/theme/SkinDrawing.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/theme/LabelFit.h"

namespace vorn {

DOVARConsoleView::DOVARConsoleView(const CGRect& frame) : frame_(frame), layer_(Layer::make()) {
    layer_->setFrame(bounds());
}

void DOVARConsoleView::addShape(const Path& path, const Color& colour, std::optional<double> mirroredIn) {
    Path shape = path;
    if (mirroredIn) shape = path.transformed(AffineTransform{-1, 0, 0, 1, *mirroredIn, 0});
    CGRect box = shape.boundingBox();
    if (box.isNull()) return;
    auto face = Skin::current().sheen(box, colour);
    auto mask = ShapeLayer::make();
    mask->setFrame(CGRect(0, 0, box.width(), box.height()));
    mask->path = shape.transformed(AffineTransform::translation(-box.minX(), -box.minY()));
    mask->fillColor = Color::black();
    face->setMask(mask);
    layer_->addSublayer(face);
}

void DOVARConsoleView::ring(CGPoint centre, double radius, double fraction, const Color& colour, const std::string& label,
                            const std::string& value) {
    constexpr int kSegments = 28;
    constexpr double kGapDegrees = 2.5;
    int lit = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * kSegments);
    Color unlit = toColor(Theme::palette().text.withAlpha(0.08));
    double inner = std::max(0.0, radius - 12);
    auto shape = [&](const Path& p, std::optional<Color> fill, std::optional<Color> stroke, double lineWidth) {
        auto layer = ShapeLayer::make();
        layer->setFrame(bounds());
        layer->path = p;
        layer->fillColor = fill;
        layer->strokeColor = stroke;
        layer->lineWidth = lineWidth;
        layer_->addSublayer(layer);
    };
    // Segments run clockwise on screen from the top.
    constexpr double step = 360.0 / kSegments;
    constexpr double toRadians = std::numbers::pi / 180.0;
    for (int i = 0; i < kSegments; ++i) {
        double a0 = (-90 + i * step + kGapDegrees / 2) * toRadians;
        double a1 = (-90 + (i + 1) * step - kGapDegrees / 2) * toRadians;
        Path p;
        p.addArc(centre, radius, a0, a1, false);
        p.addArc(centre, inner, a1, a0, true);
        p.closeSubpath();
        shape(p, i < lit ? colour : unlit, std::nullopt, 0);
    }
    double core = std::max(0.0, inner - 3);
    shape(Path::ellipse(CGRect(centre.x - core, centre.y - core, 2 * core, 2 * core)), std::nullopt,
          colour.withAlpha(0.5), 1.5);
    // The value across the ring's whole width (it may overlap the segments), the label below it.
    text(value, CGRect(centre.x - radius, centre.y - 10, 2 * radius, 14), 12, colour, TextAlignment::center, false, true);
    text(label, CGRect(centre.x - radius, centre.y + 4, 2 * radius, 10), 8, toColor(Theme::palette().text.withAlpha(0.75)),
         TextAlignment::center, false, true);
}

std::shared_ptr<TextLayer> DOVARConsoleView::text(const std::string& text, const CGRect& rect, double size,
                                                  const Color& colour, TextAlignment align, bool mono, bool fixed) {
    double drawn = size;
    if (!fixed) {
        double k = std::clamp(bounds().width() / 1400.0, 0.7, 1.0);
        drawn = std::round(size * k);
    }
    TextAttributes attributes{mono ? Font::monospacedSystem(drawn, Font::Weight::medium) : Theme::display(drawn),
                              colour, mono ? 0.0 : 0.08 * drawn};
    std::string shown = mono ? text : UnicodeText::upper(text);
    shown = LabelFit::ellipsis(shown, rect.width(), [&](const std::string& candidate) {
        return AttributedString(candidate, attributes).width();
    });
    auto layer = TextLayer::make();
    layer->contentsScale = contentsScale();
    layer->setFrame(rect);
    layer->alignmentMode = align;
    layer->truncationMode = TextTruncation::end;
    layer->attributedString = AttributedString(shown, attributes);
    layer_->addSublayer(layer);
    return layer;
}

}  // namespace vorn
