#pragma once
// A layer that draws a path (CAShapeLayer): filled, then stroked, in the layer's coordinates.
#include <optional>
#include <vector>

#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Layer.h"

namespace vorn {

class ShapeLayer : public Layer {
public:
    static std::shared_ptr<ShapeLayer> make() { return std::make_shared<ShapeLayer>(); }
    ShapeLayer() = default;

    std::optional<Path> path;
    std::optional<Color> fillColor = Color::black();
    FillRule fillRule = FillRule::winding;
    std::optional<Color> strokeColor;
    double lineWidth = 1;
    LineCap lineCap = LineCap::butt;
    LineJoin lineJoin = LineJoin::miter;
    double miterLimit = 10;
    std::vector<double> lineDashPattern;
    double lineDashPhase = 0;
    // The stroked part of the outline, as fractions of its length.
    double strokeStart = 0;
    double strokeEnd = 1;

    AnimValue value(const std::string& key) const override;
    bool setValue(const std::string& key, const AnimValue& v) override;
    const char* typeName() const override { return "shape"; }
    std::shared_ptr<Layer> clone() const override { return cloneAs<ShapeLayer>(); }
    void drawContents(GraphicsContext& ctx, double localTime) const override;
    std::optional<CGRect> ownDrawingBox() const override;
    void describe(nlohmann::json& out) const override;

protected:
    ShapeLayer(const ShapeLayer&) = default;

private:
    // How far the stroke reaches past the outline.
    double strokeReach() const;
    // Of a path in many parts (the rails' segments along a screen's edges), only the parts that reach
    // the clip of `ctx`; none when all of them do.
    std::optional<Path> partsInClip(GraphicsContext& ctx) const;
    friend class Layer;
};

}  // namespace vorn
