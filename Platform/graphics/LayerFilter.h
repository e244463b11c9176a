#pragma once
// A filter a layer applies to everything it draws (its background, contents and sublayers), in the
// manner of a Core Image filter on a CALayer: made by name, its inputs set as fields. Known names:
// "CIGaussianBlur" (inputRadius: the standard deviation of the blur, in points).
#include <optional>
#include <string>

namespace vorn {

struct LayerFilter {
    std::string name;
    double inputRadius = 10;

    // None for a name the renderer does not know.
    static std::optional<LayerFilter> named(const std::string& name);
    bool operator==(const LayerFilter&) const = default;
};

}  // namespace vorn
