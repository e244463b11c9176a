#include "Platform/graphics/LayerDamage.h"

#include <algorithm>
#include <cmath>

#include "Platform/graphics/EmitterLayer.h"
#include "Platform/graphics/Layer.h"
#include "Platform/graphics/ShapeLayer.h"

namespace vorn::LayerDamage {

namespace {

// A layer's rectangle in its superlayer's bounds coordinates, as the renderer places it.
CGRect intoSuperlayer(const Layer& l, const CGRect& r) {
    const CGRect local = r.offsetBy(-l.bounds.origin.x - l.anchorPoint.x * l.bounds.size.width,
                                    -l.bounds.origin.y - l.anchorPoint.y * l.bounds.size.height);
    return l.transform.apply(local).offsetBy(l.position.x, l.position.y);
}

double own(const Layer& l) {
    double r = 0;
    if (l.shadowOpacity > 0 && l.shadowColor && l.shadowColor->alpha > 0)
        r += 3 * std::max(0.0, l.shadowRadius) + std::abs(l.shadowOffset.width) + std::abs(l.shadowOffset.height);
    for (const LayerFilter& f : l.filters)
        if (std::isfinite(f.inputRadius) && f.inputRadius > 0) r += 3 * f.inputRadius;
    if (const auto* shape = dynamic_cast<const ShapeLayer*>(&l); shape && shape->strokeColor)
        r += std::max(0.0, shape->lineWidth);
    return std::isfinite(r) ? r : 1e6;
}

}  // namespace

std::optional<CGRect> placeInRoot(const Layer& layer) {
    if (dynamic_cast<const EmitterLayer*>(&layer)) return std::nullopt;
    CGRect r = layer.bounds;
    if (const auto* shape = dynamic_cast<const ShapeLayer*>(&layer); shape && shape->path)
        r = shape->path->boundingBox();
    for (const Layer* l = &layer; l; l = l->superlayer()) {
        if (l->hasAnimations()) return std::nullopt;
        r = intoSuperlayer(*l, r);
        if (l->superlayer() && !l->superlayer()->sublayerTransform.isIdentity()) return std::nullopt;
    }
    if (!std::isfinite(r.origin.x + r.origin.y + r.size.width + r.size.height)) return std::nullopt;
    return r;
}

double reach(const Layer& root) {
    double r = own(root);
    for (const auto& s : root.sublayers()) r = std::max(r, reach(*s));
    if (root.mask()) r = std::max(r, reach(*root.mask()));
    return r;
}

}  // namespace vorn::LayerDamage
