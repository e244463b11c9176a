#pragma once
// The base of the chrome windows that lie over a whole display (console, rails, handles): a
// borderless, non-activating, click-through panel on every Space whose layers are placed in desk
// coordinates. It gives its subclasses path morphs, the red-alert pulse over `pulseLayers`, and the
// power-up, a wave of flickers that lights the layers in the order of their distance from a corner.
#include <memory>
#include <vector>

#include "Platform/graphics/Geometry.h"
#include "Platform/graphics/Path.h"
#include "Platform/desk/NSScreen.h"
#include "Platform/ui/Window.h"
#include "Vorn/theme/FlippedView.h"

namespace vorn {

class Layer;
class ShapeLayer;

class OverlayWindow : public Panel {
public:
    // `origin` is the top-left corner of the screen's display in desk coordinates; without a
    // canvas the window makes a plain one the size of the screen.
    OverlayWindow(const NSScreen& screen, CGPoint origin, int level, std::shared_ptr<FlippedView> canvas = nullptr);

    const std::shared_ptr<FlippedView>& canvas() const { return canvas_; }
    CGPoint origin() const { return origin_; }
    // Follows its display to a new frame (a resolution or arrangement change): the window covers
    // `screen` again and shows the part of the desk from `origin` on.
    void place(const NSScreen& screen, CGPoint origin);

    // The layers that take part in the red-alert pulse; subclasses fill it.
    std::vector<std::shared_ptr<Layer>> pulseLayers;

    // Replaces the layer's path, morphing from what shows now when animated, at once otherwise
    // (cancelling a running morph).
    virtual void setPath(ShapeLayer& layer, const Path& path, bool animated);
    virtual void animatePath(ShapeLayer& layer, const Path& path);
    // Adds (or removes) the alert pulse on every pulse layer; `start` is a media time shared by
    // every window so that all pulses run in phase.
    virtual void setAlertPulse(bool on, double start);
    // The layers the power-up lights: the canvas's sublayers except the one named "ground".
    virtual std::vector<std::shared_ptr<Layer>> powerUpLayers() const;
    // The wave from `from` (desk coordinates) beginning at media time `start`; nothing under
    // Reduce Motion.
    virtual void powerUp(CGPoint from, double start);

private:
    std::shared_ptr<FlippedView> canvas_;
    CGPoint origin_;
};

}  // namespace vorn
