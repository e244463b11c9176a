#pragma once
// Animates a window's frame and alpha over a duration with ease-out timing on the main run loop's
// clock (the stand-in for a window's animator proxy inside an animation group), then runs a
// completion. A later animation of the same window replaces an unfinished one (whose completion
// does not run); a window that goes mid-way ends it silently.
#include <functional>
#include <memory>
#include <optional>

#include "Platform/graphics/Geometry.h"

namespace vorn {

class Window;

namespace WindowAnimator {

void animate(const std::shared_ptr<Window>& window, std::optional<CGRect> frame, std::optional<double> alpha,
             double duration, std::function<void()> completion = nullptr);
// Whether an animation of the window is under way.
bool animating(const Window& window);

}  // namespace WindowAnimator
}  // namespace vorn
