#pragma once
// Changes to layer trees, for a window system that keeps pictures of them: it hears of every change
// made through a layer's methods (geometry, tree, mask, animations, keyed values) and of every view
// that needs display, so it repaints only the trees that changed. One observer per process; none by
// default, when a change costs one test of a null pointer.
#include <cstdint>
#include <optional>

#include "Platform/graphics/Color.h"
#include "Platform/graphics/Geometry.h"

namespace vorn {

class Layer;

namespace LayerChanges {

// What changed: the tree at and below the layer (geometry, members, masks, animations), or only
// what the layer itself draws (a readout's text or colour), which leaves its place and every other
// layer as they were, so only the layer's own rectangle needs painting again.
enum class Change { tree, contents };
using Observer = void (*)(const Layer& changed, Change change);
void setObserver(Observer observer);
// Tells the observer that `layer`'s tree changed.
void note(const Layer& layer);
// How many tree changes were told so far, observer or not (main thread): a walk over the trees that
// saw the same count finds every layer and animation as it left them.
uint64_t generation();
// Tells the observer that only what `layer` draws changed (its fields were set directly).
void noteContents(const Layer& layer);
// A layer changed in place, as a readout changes (a new fill, a new frame as setFrame gives it):
// only its old and new rectangles are told, not its tree; nothing is told when nothing changed.
void tint(Layer& layer, const std::optional<Color>& colour);
void reframe(Layer& layer, const CGRect& frame);
// Whether an animation of `layer` or of a layer below it is still under way at `mediaTime` (a frozen
// animation stands still), so what the tree shows changes from frame to frame.
bool isAnimating(const Layer& layer, double mediaTime);

}  // namespace LayerChanges
}  // namespace vorn
