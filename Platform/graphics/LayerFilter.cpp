/*
 * Makes filters by exact name, leaving inputRadius at its default, 10.
 */
#include "Platform/graphics/LayerFilter.h"

namespace vorn {

std::optional<LayerFilter> LayerFilter::named(const std::string& name) {
    if (name != "CIGaussianBlur") return std::nullopt;
    return LayerFilter{name};
}

}  // namespace vorn
