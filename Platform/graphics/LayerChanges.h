#pragma once
// Changes to layer trees, for a window system that keeps pictures of them: it hears of every change
// made through a layer's methods (geometry, tree, mask, animations, keyed values) and of every view
// that needs display, so it repaints only the trees that changed. One observer per process; none by
// default, when a change costs one test of a null pointer.
namespace vorn {

class Layer;

namespace LayerChanges {

using Observer = void (*)(const Layer& changed);
void setObserver(Observer observer);
// Tells the observer that `layer`'s tree changed.
void note(const Layer& layer);
// Whether an animation of `layer` or of a layer below it is still under way at `mediaTime` (a frozen
// animation stands still), so what the tree shows changes from frame to frame.
bool isAnimating(const Layer& layer, double mediaTime);

}  // namespace LayerChanges
}  // namespace vorn
