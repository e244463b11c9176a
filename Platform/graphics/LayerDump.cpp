/*
 * Walks a layer tree from the root down, handing each layer's local time to its mask and sublayers
 * as their parent time. Property values come from a presentation copy at that time, while
 * animation keys, mask and sublayers are read from the model layer.
 */
#include "Platform/graphics/LayerDump.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "Platform/graphics/Layer.h"

namespace vorn {

namespace {
// Animations asking for their own frame rates show them as [minimum, maximum, preferred].
void describeFrameRates(const Layer& layer, const std::vector<std::string>& keys, nlohmann::json& out) {
    for (const auto& key : keys) {
        auto a = const_cast<Layer&>(layer).animation(key);
        if (!a || a->preferredFrameRateRange.isDefault()) continue;
        const auto& r = a->preferredFrameRateRange;
        // The first such key creates "frameRates", so a layer without one has no such entry.
        out["frameRates"][key] = {r.minimum, r.maximum, r.preferred};
    }
}

nlohmann::json dumpAt(const Layer& layer, double parentTime) {
    double speed = std::isfinite(layer.speed) ? layer.speed : 1;
    // With parentTime 5, beginTime 2, speed 2 and timeOffset 1, local is (5 - 2) * 2 + 1 = 7.
    double local = (parentTime - layer.beginTime) * speed + layer.timeOffset;
    nlohmann::json out = nlohmann::json::object();
    layer.presentationAtLocalTime(local)->describe(out);
    auto keys = layer.animationKeysAtLocalTime(local);
    if (!keys.empty()) out["animations"] = keys;
    describeFrameRates(layer, keys, out);
    if (layer.mask()) out["mask"] = dumpAt(*layer.mask(), local);
    if (!layer.sublayers().empty()) {
        nlohmann::json subs = nlohmann::json::array();
        for (const auto& s : layer.sublayers()) subs.push_back(dumpAt(*s, local));
        out["sublayers"] = subs;
    }
    return out;
}
}  // namespace

nlohmann::json dumpLayerTree(const Layer& root, double mediaTime) {
    // A root inside a larger tree starts from its superlayer's clock, not the raw media time.
    double parentTime = root.superlayer() ? root.superlayer()->localTime(mediaTime) : mediaTime;
    return dumpAt(root, parentTime);
}

std::string dumpLayerTreeText(const Layer& root, double mediaTime) { return dumpLayerTree(root, mediaTime).dump(2); }

}  // namespace vorn
