/*
 * Draws a path on top of what the base layer draws: fill first, then stroke. Properties are also
 * read and set by key, and keys not handled here go on to Layer. Before drawing, partsInClip may
 * narrow the path to the parts near the clip. It and ownDrawingBox both rely on strokeReach, so a
 * stroke that reaches further than that estimate would be cut off in both.
 */
#include "Platform/graphics/ShapeLayer.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "Platform/graphics/JsonValues.h"

namespace vorn {

AnimValue ShapeLayer::value(const std::string& key) const {
    if (key == "path") return optionalValue(path);
    if (key == "fillColor") return optionalValue(fillColor);
    if (key == "strokeColor") return optionalValue(strokeColor);
    if (key == "lineWidth") return lineWidth;
    if (key == "lineDashPhase") return lineDashPhase;
    if (key == "strokeStart") return strokeStart;
    if (key == "strokeEnd") return strokeEnd;
    if (key == "miterLimit") return miterLimit;
    return Layer::value(key);
}

// Takes the same keys as `value`; a property added to one needs adding to the other. The fill
// rule, cap, join and dash pattern have no key here.
bool ShapeLayer::setValue(const std::string& key, const AnimValue& v) {
    if (key == "path") return assignOptional(v, path);
    if (key == "fillColor") return assignOptional(v, fillColor);
    if (key == "strokeColor") return assignOptional(v, strokeColor);
    if (key == "lineWidth") return assignValue(v, lineWidth);
    if (key == "lineDashPhase") return assignValue(v, lineDashPhase);
    if (key == "strokeStart") return assignValue(v, strokeStart);
    if (key == "strokeEnd") return assignValue(v, strokeEnd);
    if (key == "miterLimit") return assignValue(v, miterLimit);
    return Layer::setValue(key, v);
}

void ShapeLayer::drawContents(GraphicsContext& ctx, double localTime) const {
    Layer::drawContents(ctx, localTime);
    if (!path || path->isEmpty()) return;
    // No value means that the whole path is drawn. `drawn` refers into `parts` or `path`, so
    // `parts` has to outlive it.
    const std::optional<Path> parts = partsInClip(ctx);
    const Path& drawn = parts ? *parts : *path;
    if (drawn.isEmpty()) return;
    if (fillColor && fillColor->alpha > 0) {
        ctx.setFillColor(*fillColor);
        ctx.fill(drawn, fillRule);
    }
    // Written as a negation so that a NaN width is turned away too.
    if (!strokeColor || strokeColor->alpha <= 0 || !(lineWidth > 0)) return;
    // Fractions that are not finite fall back to the full outline, 0 to 1.
    double start = std::clamp(std::isfinite(strokeStart) ? strokeStart : 0, 0.0, 1.0);
    double end = std::clamp(std::isfinite(strokeEnd) ? strokeEnd : 1, 0.0, 1.0);
    if (end <= start) return;
    ctx.saveGState();
    ctx.setStrokeColor(*strokeColor);
    ctx.setLineWidth(lineWidth);
    ctx.setLineCap(lineCap);
    ctx.setLineJoin(lineJoin);
    ctx.setMiterLimit(miterLimit);
    if (start > 0 || end < 1) {
        // The stroked part as one dash along the outline: the pattern's gap runs until `start`.
        double len = path->length(), on = (end - start) * len, off = len * 2 + 1;
        // With length 100 and the range 0.25 to 0.75, `on` is 50, `off` is 201 and the phase 226.
        // That leaves 25 of gap, then the dash of 50, then a gap longer than the rest of the path.
        // The layer's own dash pattern is not used in this case.
        ctx.setLineDash(on + off - start * len, {on, off});
    } else {
        ctx.setLineDash(lineDashPhase, lineDashPattern);
    }
    ctx.stroke(drawn);
    ctx.restoreGState();
}

double ShapeLayer::strokeReach() const {
    // Half the line's width past the outline, a miter join up to its limit times that.
    const double width = strokeColor && std::isfinite(lineWidth) ? std::max(0.0, lineWidth) : 0;
    // Width 4 with miter limit 10 reaches 2 * 10 + 1 = 21; without a stroke only the 1 remains.
    // The floor of 1.5 covers the corner of a square cap, about 1.42 half-widths out.
    return width / 2 * std::max({1.5, std::isfinite(miterLimit) ? miterLimit : 10.0}) + 1;
}

std::optional<Path> ShapeLayer::partsInClip(GraphicsContext& ctx) const {
    // A dash or a partial stroke runs along the whole outline: then every part is drawn.
    if (!lineDashPattern.empty() || strokeStart > 0 || strokeEnd < 1) return std::nullopt;
    const CGRect clip = ctx.clipBoundingBox();
    // And a pixel for the edges' antialiasing.
    const AffineTransform toUser = ctx.ctm().inverted();
    // The second term is the diagonal of one device pixel in user space: about 0.71 at a scale of
    // 2.
    const double margin = strokeReach() + std::hypot(toUser.a + toUser.c, toUser.b + toUser.d);
    // A single infinite or NaN term makes the sum not finite, so one test covers them all,
    // including a transform without a usable inverse.
    if (!std::isfinite(clip.minX() + clip.minY() + clip.width() + clip.height() + margin)) return std::nullopt;
    return path->partsMeeting(clip.insetBy(-margin, -margin));
}

std::optional<CGRect> ShapeLayer::ownDrawingBox() const {
    CGRect box = boundsAndContentsBox();
    if (!path || path->isEmpty()) return box;
    const double beyond = strokeReach();
    const CGRect outline = path->boundingBox();
    // An extent that is not finite gives no box at all, instead of one that is too small.
    if (!std::isfinite(beyond) || !std::isfinite(outline.minX() + outline.minY() + outline.width() + outline.height()))
        return std::nullopt;
    return box.unionWith(outline.insetBy(-beyond, -beyond));
}

void ShapeLayer::describe(nlohmann::json& out) const {
    using namespace graphics_json;
    Layer::describe(out);
    out["path"] = path ? of(*path) : nlohmann::json();
    out["fillColor"] = of(fillColor);
    if (fillRule == FillRule::evenOdd) out["fillRule"] = "evenOdd";
    out["strokeColor"] = of(strokeColor);
    if (strokeColor) out["lineWidth"] = num(lineWidth);
    if (!lineDashPattern.empty()) {
        nlohmann::json d = nlohmann::json::array();
        for (double x : lineDashPattern) d.push_back(num(x));
        out["lineDashPattern"] = d;
    }
    // The stroke range is written only where it differs from the full outline.
    if (strokeStart != 0) out["strokeStart"] = num(strokeStart);
    if (strokeEnd != 1) out["strokeEnd"] = num(strokeEnd);
}

}  // namespace vorn
