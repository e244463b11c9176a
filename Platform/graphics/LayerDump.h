#pragma once
// A JSON description of a layer tree as it stands at a media time (its presentation): every layer
// with its type, name, frame and the properties that differ from their defaults, its running
// animation keys, its mask and its sublayers in order. Tests assert on it exactly.
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace vorn {

class Layer;

nlohmann::json dumpLayerTree(const Layer& root, double mediaTime);
std::string dumpLayerTreeText(const Layer& root, double mediaTime);

}  // namespace vorn
