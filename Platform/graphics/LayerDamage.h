#pragma once
// Where a change to one layer shows, for a window system that repaints only that part of a window:
// the rectangle a layer draws into, in its root layer's coordinates, and how far anything in a tree
// may draw beyond the rectangles of its layers (shadows and blurs), so that a partial repaint takes
// in everything that reaches the changed part.
#include <optional>
#include <string>
#include <vector>

#include "Platform/graphics/Geometry.h"
#include "Platform/graphics/TimingFunction.h"

namespace vorn {

class Animation;
class Layer;

namespace LayerDamage {

// The rectangle `layer` itself draws into (its bounds, or its path for a shape layer), in the
// coordinates its root draws in; none when that cannot be told from the model alone: a layer
// that draws anywhere (an emitter), a sublayer transform on the way up, or an animation on the
// way up that may have moved it from where the model says.
std::optional<CGRect> placeInRoot(const Layer& layer);

// Whether an animation of `keyPath` only recolours what a layer draws where it draws it (a colour,
// an opacity), never moving or reshaping anything.
bool inPlace(const std::string& keyPath);

// A slow fade (an animation in place of a second or more) is drawn in steps rather than on every
// frame of the display: each frame wakes the display's server, which on a busy machine costs far more
// than the pixels it draws. It is drawn at the slowest rate that keeps each frame's step under a fifth
// of the way from one colour to the other, where its timing curve climbs the steepest: the rails'
// 1.4 s ease-in-ease-out accent step at 7 frames a second (10 frames in all), a linear one at 5. Never
// slower than kSlowestFadeFrameRate, never faster than kSlowFadeFrameRate (a fade whose steps cannot
// be told from its curve alone, through keyframes, is drawn at that).
constexpr double kSlowFadeFrameRate = 20;
constexpr double kSlowestFadeFrameRate = 5;
constexpr double kLargestFadeStep = 0.2;
// A linear fade (below) is drawn when its picture has gone that far from the last frame, on a
// frame of its own, not at a rate: the rails' 1.4 s accent step in 5 frames where its 7 frames a
// second drew 10, the largest step the same.

double slowFadeFrameRate(const Animation& fade);

// A fade whose every frame is a blend of two pictures: every animation in a tree a basic fade of
// a fill, stroke, background or border between two colours of one alpha, all under way together
// with one duration and curve (begun within a millisecond: one turn of the loop). What the tree
// draws is then linear in the colours, which are linear in the curve's progress, so a frame at any
// moment is, pixel for pixel (but for rounding), the picture at `from` blended with the picture at
// `to` by `weight` of that moment.
struct LinearFade {
    double from = 0;      // media time: the latest of the fades' beginnings
    double to = 0;        // … just before the earliest of their ends
    double duration = 0;  // of each
    TimingFunction curve;
    // How far a frame at `mediaTime` lies from the picture at `from` (0) to the one at `to` (1).
    double weight(double mediaTime) const;
    // The first moment after `mediaTime` whose frame lies `step` further along (or back) than the
    // frame at `mediaTime`; `to` when none before it does. Frames at these moments take steps of one
    // size all along the curve, where frames at one rate take tiny steps where the curve is flat.
    double nextStep(double mediaTime, double step) const;
    friend bool operator==(const LinearFade&, const LinearFade&) = default;
};

// What the animations under way in the tree under `root` at `mediaTime` change from one frame to
// the next.
struct Animated {
    bool any = false;
    // Where they draw, in the root's coordinates; none when one of them may move or reshape
    // something, or sits where its place cannot be told (in a mask), so anything may change.
    std::optional<std::vector<CGRect>> places;
    // The frame rate they need: the highest one of them asks for (its preferred frame rate range,
    // else kSlowFadeFrameRate for a slow fade); 0 when one needs every frame of the display.
    double framesPerSecond = 0;
    // When they are one linear fade (and their places are known), its clock.
    std::optional<LinearFade> fade;
};
Animated animated(const Layer& root, double mediaTime);

// How far, in points, anything in the tree under `root` draws outside its layer's rectangle.
double reach(const Layer& root);

// The same for what may draw into `part` (in the root's coordinates) alone, given the reach of the
// whole tree: a readout away from every shadow and blur is repainted with nothing around it, while
// one beside a shadow takes in as much as that shadow reaches. Never more than `treeReach`.
double reachNear(const Layer& root, const CGRect& part, double treeReach);

}  // namespace LayerDamage
}  // namespace vorn
