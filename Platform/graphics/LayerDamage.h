#pragma once
// Where a change to one layer shows, for a window system that repaints only that part of a window:
// the rectangle a layer draws into, in its root layer's coordinates, and how far anything in a tree
// may draw beyond the rectangles of its layers (shadows and blurs), so that a partial repaint takes
// in everything that reaches the changed part.
#include <optional>

#include "Platform/graphics/Geometry.h"

namespace vorn {

class Layer;

namespace LayerDamage {

// The rectangle `layer` itself draws into (its bounds, or its path for a shape layer), in the
// coordinates its root draws in; none when that cannot be told from the model alone: a layer
// that draws anywhere (an emitter), a sublayer transform on the way up, or an animation on the
// way up that may have moved it from where the model says.
std::optional<CGRect> placeInRoot(const Layer& layer);

// How far, in points, anything in the tree under `root` draws outside its layer's rectangle.
double reach(const Layer& root);

}  // namespace LayerDamage
}  // namespace vorn
