#pragma once
// Renders a layer tree as it stands at a media time (its presentation), the way the window server
// composites Core Animation layers: backgrounds, contents, sublayers by z position, borders, masks,
// opacity groups and shadows.
#include <optional>

#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/Layer.h"

namespace vorn {

class GraphicsContext;

// A bitmap of `size` points at `scale` pixels per point with `root` drawn in it (the root's frame
// in the bitmap's coordinates). Animations completed by `mediaTime` are removed first, as the
// render server does.
Bitmap renderLayerTree(Layer& root, double mediaTime, Size size, double scale = 2,
                       std::optional<Color> background = std::nullopt);

// The same into an existing bitmap (cleared to `background`, or transparent, first): a display
// redrawn again and again reuses its pixels instead of paying for fresh memory every frame.
void renderLayerTreeInto(Bitmap& target, Layer& root, double mediaTime, double scale = 2,
                         std::optional<Color> background = std::nullopt);

// Draws `root` into an existing context whose user space is the root's superlayer's coordinates.
void drawLayerTree(GraphicsContext& ctx, Layer& root, double mediaTime);

}  // namespace vorn
