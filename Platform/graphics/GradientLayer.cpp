/*
 * Paints a colour gradient over what the base layer draws, and exposes its colours, locations and
 * end points by key, passing other keys on to Layer. Drawing maps the unit points into the
 * standardized bounds, then either fills the rounded outline with a linear gradient or clips to
 * that outline and draws a radial one.
 */
#include "Platform/graphics/GradientLayer.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/JsonValues.h"

namespace vorn {

AnimValue GradientLayer::value(const std::string& key) const {
    if (key == "colors") return colors;
    if (key == "locations") return locations;
    if (key == "startPoint") return startPoint;
    if (key == "endPoint") return endPoint;
    return Layer::value(key);
}

bool GradientLayer::setValue(const std::string& key, const AnimValue& v) {
    if (key == "colors") return assignValue(v, colors);
    if (key == "locations") return assignValue(v, locations);
    if (key == "startPoint") return assignValue(v, startPoint);
    if (key == "endPoint") return assignValue(v, endPoint);
    return Layer::setValue(key, v);
}

void GradientLayer::drawContents(GraphicsContext& ctx, double localTime) const {
    Layer::drawContents(ctx, localTime);
    if (colors.empty() || bounds.isEmpty()) return;
    // Locations whose count differs from the colours are dropped, which spreads the colours
    // evenly.
    Gradient g{colors, locations.size() == colors.size() ? locations : std::vector<double>{}};
    CGRect b = bounds.standardized();
    auto at = [&b](CGPoint unit) { return CGPoint{b.minX() + unit.x * b.width(), b.minY() + unit.y * b.height()}; };
    if (type == Type::axial) {
        ctx.fillLinearGradient(roundedBoundsPath(), g, at(startPoint), at(endPoint));
        return;
    }
    CGPoint c = at(startPoint), e = at(endPoint);
    double rx = std::abs(e.x - c.x), ry = std::abs(e.y - c.y);
    // rx is a divisor below. The default points share an x, so a radial gradient needs others to
    // show.
    if (rx <= 0 || ry <= 0) return;
    ctx.saveGState();
    ctx.clip(roundedBoundsPath());
    // An elliptical gradient: a circle of radius rx squeezed vertically.
    ctx.translateBy(c.x, c.y);
    // With rx 100 and ry 50 the factor is 0.5, so the circle becomes an ellipse 100 wide and 50
    // high from its centre.
    ctx.scaleBy(1, ry / rx);
    ctx.drawRadialGradient(g, {0, 0}, 0, {0, 0}, rx, {true, true});
    ctx.restoreGState();
}

// The gradient is clipped to the bounds.
std::optional<CGRect> GradientLayer::ownDrawingBox() const { return boundsAndContentsBox(); }

void GradientLayer::describe(nlohmann::json& out) const {
    using namespace graphics_json;
    Layer::describe(out);
    out["colors"] = of(AnimValue(colors));
    if (!locations.empty()) out["locations"] = of(AnimValue(locations));
    out["startPoint"] = of(startPoint);
    out["endPoint"] = of(endPoint);
    if (type == Type::radial) out["gradientType"] = "radial";
}

}  // namespace vorn
