#pragma once
// A particle emitter (CAEmitterLayer with CAEmitterCell). Particles are not simulated step by step:
// each one is a pure function of the layer's local time and its seed, so that a frame at any media
// time is reproducible, and a paused layer (speed 0) freezes its particles where they are.
#include <optional>
#include <string>
#include <vector>

#include "Platform/graphics/Image.h"
#include "Platform/graphics/Layer.h"

namespace vorn {

struct EmitterCell {
    std::string name;
    bool enabled = true;
    std::optional<Image> contents;  // drawn tinted by `color`; a cell without contents draws nothing
    double contentsScale = 1;
    Color color = Color::white();
    double birthRate = 0;  // particles per second
    double lifetime = 0, lifetimeRange = 0;
    double velocity = 0, velocityRange = 0;
    double xAcceleration = 0, yAcceleration = 0;
    double emissionLongitude = 0, emissionRange = 0;  // radians; the range is the whole cone
    double scale = 1, scaleRange = 0, scaleSpeed = 0;
    double alphaRange = 0, alphaSpeed = 0;
};

class EmitterLayer : public Layer {
public:
    enum class Shape { point, line, rectangle, circle };
    enum class RenderMode { unordered, additive };
    static std::shared_ptr<EmitterLayer> make() { return std::make_shared<EmitterLayer>(); }
    EmitterLayer() = default;

    std::vector<EmitterCell> emitterCells;
    Point emitterPosition;
    Size emitterSize;
    Shape emitterShape = Shape::point;
    RenderMode renderMode = RenderMode::unordered;
    double birthRate = 1;  // multiplies every cell's
    double lifetime = 1;   // multiplies every cell's
    unsigned seed = 0;

    struct Particle {
        size_t cell;
        Point position;
        double scale;
        double alpha;
    };
    // The particles alive at a local time of the layer; at most a bounded number per cell.
    std::vector<Particle> particlesAt(double localTime) const;

    AnimValue value(const std::string& key) const override;
    bool setValue(const std::string& key, const AnimValue& v) override;
    const char* typeName() const override { return "emitter"; }
    std::shared_ptr<Layer> clone() const override { return cloneAs<EmitterLayer>(); }
    void drawContents(GraphicsContext& ctx, double localTime) const override;
    void describe(nlohmann::json& out) const override;

protected:
    EmitterLayer(const EmitterLayer&) = default;
    friend class Layer;
};

}  // namespace vorn
