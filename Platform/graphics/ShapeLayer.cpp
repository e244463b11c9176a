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
    if (fillColor && fillColor->alpha > 0) {
        ctx.setFillColor(*fillColor);
        ctx.fill(*path, fillRule);
    }
    if (!strokeColor || strokeColor->alpha <= 0 || !(lineWidth > 0)) return;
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
        ctx.setLineDash(on + off - start * len, {on, off});
    } else {
        ctx.setLineDash(lineDashPhase, lineDashPattern);
    }
    ctx.stroke(*path);
    ctx.restoreGState();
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
    if (strokeStart != 0) out["strokeStart"] = num(strokeStart);
    if (strokeEnd != 1) out["strokeEnd"] = num(strokeEnd);
}

}  // namespace vorn
