#pragma once
// A layer filled with a gradient over its bounds (CAGradientLayer). Start and end points are in the
// unit square of the bounds, (0,0) at the top left; the default runs from the top edge to the bottom.
// The gradient follows the corner radius.
#include <vector>

#include "Platform/graphics/Layer.h"

namespace vorn {

class GradientLayer : public Layer {
public:
    enum class Type { axial, radial };
    static std::shared_ptr<GradientLayer> make() { return std::make_shared<GradientLayer>(); }
    GradientLayer() = default;

    std::vector<Color> colors;
    std::vector<double> locations;  // empty: evenly spread
    CGPoint startPoint{0.5, 0};
    CGPoint endPoint{0.5, 1};
    // Radial: centred on the start point, reaching the end point's distance on each axis.
    Type type = Type::axial;

    AnimValue value(const std::string& key) const override;
    bool setValue(const std::string& key, const AnimValue& v) override;
    const char* typeName() const override { return "gradient"; }
    std::shared_ptr<Layer> clone() const override { return cloneAs<GradientLayer>(); }
    void drawContents(GraphicsContext& ctx, double localTime) const override;
    std::optional<CGRect> ownDrawingBox() const override;
    void describe(nlohmann::json& out) const override;

protected:
    GradientLayer(const GradientLayer&) = default;
    friend class Layer;
};

}  // namespace vorn
