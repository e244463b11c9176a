#pragma once
// The handles overlay of one display: a transparent, click-through panel over the whole screen that
// draws the resize bars in the gaps between tiles, the outline of a drop target while a window is
// dragged, and the focus ring round the focused tile. It keeps the bars it drew as records, so the
// bar event tap and mouse focus work on exactly what shows. Layers are placed in desk coordinates
// (top-left origin of the primary display); the window shows the part from its display's origin.
// Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/desk/NSScreen.h"
#include "Vorn/theme/OverlayWindow.h"
#include "VornCore/layout/Arrangement.h"
#include "VornCore/windows/HandleBar.h"

namespace vorn {

class HandlesView;
class ShapeLayer;

class HandlesWindow : public OverlayWindow {
public:
    using Bar = HandleBar;

    // The overlay for `screen`, whose display has its top-left corner at `origin` in desk
    // coordinates and the key `display`.
    HandlesWindow(const NSScreen& screen, CGPoint origin, std::string display);

    // Rebuilds the bars from one layout result with the gaps in force (inner gap 0: no bars);
    // `visible` false hides them; `animated` morphs the bar path.
    void render(const Arrangement& arrangement, Gaps gaps, bool visible, bool animated);
    // The window's picture, as every window renders it.
    using Window::render;

    // The bar under a point in desk coordinates, or none.
    std::optional<Bar> bar(Point point) const;
    // Shows the outline of a drop target (1 pt inside `rect`, 20 pt corners), or hides it.
    void setDropTarget(std::optional<Rect> rect);
    // Shows the focus ring round the outside of `rect` (a tile with corner radius `radius`) in the look
    // in force, or hides it.
    void setFocusRing(std::optional<Rect> rect, double radius);

    const std::string& display() const { return display_; }
    // The bars drawn by the last render, in rail order.
    const std::vector<Bar>& bars() const { return bars_; }
    const std::shared_ptr<ShapeLayer>& barsLayer() const { return barsLayer_; }
    const std::shared_ptr<ShapeLayer>& dropLayer() const { return dropLayer_; }
    const std::shared_ptr<ShapeLayer>& focusLayer() const { return focusLayer_; }

private:
    std::string display_;
    std::shared_ptr<ShapeLayer> barsLayer_;
    std::shared_ptr<ShapeLayer> dropLayer_;
    std::shared_ptr<ShapeLayer> focusLayer_;
    std::vector<Bar> bars_;
};

}  // namespace vorn
