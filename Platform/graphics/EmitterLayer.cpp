/*
 * Computes which particles are alive at a given time and paints them as tinted masks. particlesAt
 * rebuilds the whole set from the time, the seed and the current settings, and keeps nothing
 * between calls. drawContents asks it for the local time's set and uses each particle's cell index
 * to find its picture and colour. Random values depend on a cell's place in emitterCells, so
 * reordering the cells changes the particles. Four properties can be read and set by name; other
 * keys go to Layer.
 */
#include "Platform/graphics/EmitterLayer.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <nlohmann/json.hpp>

#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/JsonValues.h"

namespace vorn {

namespace {

// A bounded number of live particles per cell keeps a wild birth rate from stalling a frame.
constexpr double kMaxParticlesPerCell = 20000;

// SplitMix64: a well-mixed pseudo-random number from (seed, cell, index, draw).
double unitRandom(uint64_t seed, uint64_t cell, int64_t index, uint64_t draw) {
    // Adding 1 to cell and draw keeps their terms from vanishing at zero. Unsigned arithmetic
    // wraps, so a negative index is fine too.
    uint64_t z = seed * 0x9E3779B97F4A7C15ull ^ (cell + 1) * 0xBF58476D1CE4E5B9ull ^
                 static_cast<uint64_t>(index) * 0x94D049BB133111EBull ^ (draw + 1) * 0x2545F4914F6CDD1Dull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 53 bits fit a double exactly, giving a value from 0 up to but not including 1.
    return static_cast<double>(z >> 11) / static_cast<double>(1ull << 53);
}

double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

std::vector<EmitterLayer::Particle> EmitterLayer::particlesAt(double t) const {
    std::vector<Particle> out;
    if (!std::isfinite(t)) return out;
    for (size_t ci = 0; ci < emitterCells.size(); ++ci) {
        const EmitterCell& cell = emitterCells[ci];
        double rate = finiteOr(cell.birthRate, 0) * finiteOr(birthRate, 0);
        double lifeScale = std::max(0.0, finiteOr(lifetime, 1));
        // The longest life a particle of this cell can draw: lifetime 2, range 1 and layer factor
        // 0.5 give 1.5 seconds. Particles born earlier than that need no look.
        double maxLife = (std::max(0.0, finiteOr(cell.lifetime, 0)) + std::abs(finiteOr(cell.lifetimeRange, 0))) * lifeScale;
        if (!cell.enabled || rate <= 0 || maxLife <= 0) continue;
        // Only the youngest particles are kept when the cap is reached.
        double window = std::min(maxLife, kMaxParticlesPerCell / rate);
        // Particle k is born at k / rate. With rate 10, window 2 and t = 5, the candidates are 30
        // to 50. Indices may be negative, so at time 0 the layer already shows particles born
        // before it.
        int64_t first = static_cast<int64_t>(std::floor((t - window) * rate));
        int64_t last = static_cast<int64_t>(std::floor(t * rate));
        for (int64_t k = std::max(first, last - static_cast<int64_t>(kMaxParticlesPerCell)); k <= last; ++k) {
            double birth = k / rate;
            double age = t - birth;
            // Rounding in the division can place the newest birth just after t.
            if (age < 0) continue;
            // Each property has its own fixed draw number, so a particle keeps its values from
            // frame to frame. Renumbering a draw would change the look of existing seeds.
            auto r = [&](uint64_t draw) { return unitRandom(seed, ci, k, draw); };
            // Maps the draw from 0…1 to -1…1: lifetime 3 with range 1 gives 2 to 4 seconds.
            double life = std::max(0.0, cell.lifetime + cell.lifetimeRange * (2 * r(0) - 1)) * lifeScale;
            if (age > life) continue;
            Point origin = emitterPosition;
            switch (emitterShape) {
            case Shape::point: break;
            case Shape::line: origin.x += (r(1) - 0.5) * emitterSize.width; break;
            case Shape::rectangle:
                origin.x += (r(1) - 0.5) * emitterSize.width;
                origin.y += (r(2) - 0.5) * emitterSize.height;
                break;
            case Shape::circle: {
                // The square root spreads particles evenly over the area: a draw of 0.25 lands at
                // half the radius, which encloses a quarter of the disc. Only the width counts, as
                // the diameter.
                double a = r(1) * 2 * M_PI, d = std::sqrt(r(2)) * emitterSize.width / 2;
                origin.x += std::cos(a) * d;
                origin.y += std::sin(a) * d;
                break;
            }
            }
            double v = cell.velocity + cell.velocityRange * (2 * r(3) - 1);
            // Unlike the other ranges, this one is a full width: a range of 1 turns the angle by
            // at most 0.5 either way.
            double angle = cell.emissionLongitude + cell.emissionRange * (r(4) - 0.5);
            // Motion in closed form, so no earlier frame is needed: speed 10 along x with
            // acceleration 4 has moved 20 + 8 = 28 after 2 seconds.
            Point p{origin.x + std::cos(angle) * v * age + 0.5 * cell.xAcceleration * age * age,
                    origin.y + std::sin(angle) * v * age + 0.5 * cell.yAcceleration * age * age};
            double scale = std::max(0.0, cell.scale + cell.scaleRange * (2 * r(5) - 1) + cell.scaleSpeed * age);
            double alpha = std::clamp(cell.color.alpha + cell.alphaRange * (2 * r(6) - 1) + cell.alphaSpeed * age, 0.0, 1.0);
            // A particle that has faded or shrunk to nothing is left out even while its life
            // lasts.
            if (alpha > 0 && scale > 0) out.push_back({ci, p, scale, alpha});
        }
    }
    return out;
}

AnimValue EmitterLayer::value(const std::string& key) const {
    if (key == "birthRate") return birthRate;
    if (key == "lifetime") return lifetime;
    if (key == "emitterPosition") return emitterPosition;
    if (key == "emitterSize") return emitterSize;
    return Layer::value(key);
}

// The keys here must match those in value, or a property could be read but not set.
bool EmitterLayer::setValue(const std::string& key, const AnimValue& v) {
    if (key == "birthRate") return assignValue(v, birthRate);
    if (key == "lifetime") return assignValue(v, lifetime);
    if (key == "emitterPosition") return assignValue(v, emitterPosition);
    if (key == "emitterSize") return assignValue(v, emitterSize);
    return Layer::setValue(key, v);
}

void EmitterLayer::drawContents(GraphicsContext& ctx, double localTime) const {
    // The layer's own contents go first so that the particles lie over them.
    Layer::drawContents(ctx, localTime);
    auto particles = particlesAt(localTime);
    if (particles.empty()) return;
    cairo_t* cr = ctx.cairo();
    cairo_save(cr);
    cairo_set_operator(cr, renderMode == RenderMode::additive ? CAIRO_OPERATOR_ADD : CAIRO_OPERATOR_OVER);
    // Within a cell the indices ascend, so younger particles are painted over older ones.
    for (const Particle& p : particles) {
        const EmitterCell& cell = emitterCells[p.cell];
        if (!cell.contents || !cell.contents->isValid()) continue;
        const Bitmap& bmp = cell.contents->bitmap();
        double cs = cell.contentsScale > 0 ? cell.contentsScale : 1;
        // A 64-pixel picture at contentsScale 2 and particle scale 0.5 is 16 points wide.
        double w = bmp.width() / cs * p.scale, h = bmp.height() / cs * p.scale;
        cairo_save(cr);
        // Centres the picture on the particle's position; the scaling after it lets the mask be
        // drawn in bitmap pixels.
        cairo_translate(cr, p.position.x - w / 2, p.position.y - h / 2);
        cairo_scale(cr, w / bmp.width(), h / bmp.height());
        // The contents tinted by the cell colour: its alpha shaped in the colour.
        cairo_set_source_rgba(cr, cell.color.red, cell.color.green, cell.color.blue, p.alpha);
        cairo_mask_surface(cr, bmp.surface(), 0, 0);
        cairo_restore(cr);
    }
    cairo_restore(cr);
}

void EmitterLayer::describe(nlohmann::json& out) const {
    using namespace graphics_json;
    Layer::describe(out);
    out["emitterPosition"] = of(emitterPosition);
    out["emitterSize"] = of(emitterSize);
    // Indexed by the enum's value, so the names must stay in the order of Shape.
    static const char* shapes[] = {"point", "line", "rectangle", "circle"};
    out["emitterShape"] = shapes[static_cast<int>(emitterShape)];
    if (renderMode == RenderMode::additive) out["renderMode"] = "additive";
    out["birthRate"] = num(birthRate);
    nlohmann::json cells = nlohmann::json::array();
    for (const EmitterCell& c : emitterCells)
        cells.push_back({{"name", c.name}, {"birthRate", num(c.birthRate)}, {"lifetime", num(c.lifetime)}, {"color", c.color.hex()}});
    out["cells"] = cells;
}

}  // namespace vorn
