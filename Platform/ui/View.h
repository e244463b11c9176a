#pragma once
// A view: a rectangle of a window that draws and handles events. Frames are in the superview's
// coordinates; a view's own coordinates have their origin at the bottom left with y up, unless the
// view is flipped (origin top left, y down). Every view is backed by a layer of the graphics layer
// tree; subviews' layers sit inside their superview's layer, and the layer draws what `draw` paints.
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "Platform/graphics/Geometry.h"
#include "Platform/graphics/Layer.h"
#include "Platform/graphics/TextLayout.h"
#include "Platform/ui/Responder.h"
#include "Platform/ui/TrackingArea.h"

namespace vorn {

class GraphicsContext;
class Menu;
class Window;

class View : public Responder, public std::enable_shared_from_this<View> {
public:
    explicit View(CGRect frame = {});
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    template <class T = View, class... Args>
    static std::shared_ptr<T> make(Args&&... args) { return std::make_shared<T>(std::forward<Args>(args)...); }

    // A name for finding the view in tests and dumps.
    std::string identifier;

    // Geometry.
    CGRect frame() const { return frame_; }
    void setFrame(const CGRect& frame);
    void setFrameOrigin(CGPoint origin) { setFrame(CGRect(origin, frame_.size)); }
    void setFrameSize(CGSize size) { setFrame(CGRect(frame_.origin, size)); }
    CGRect bounds() const { return CGRect(boundsOrigin_, frame_.size); }
    void setBoundsOrigin(CGPoint origin);
    virtual bool isFlipped() const { return false; }

    // Tree.
    View* superview() const { return superview_; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    void addSubview(std::shared_ptr<View> view);
    // Below every other subview.
    void addSubviewBelow(std::shared_ptr<View> view);
    void removeFromSuperview();
    void removeAllSubviews();
    Window* window() const { return window_; }
    bool isDescendantOf(const View* view) const;
    // The first view of this subtree (depth first) with the identifier.
    View* viewWithIdentifier(const std::string& identifier);

    // Layer.
    bool wantsLayer() const { return wantsLayer_; }
    void setWantsLayer(bool wants) { wantsLayer_ = wants; }
    const std::shared_ptr<Layer>& layer() const { return layer_; }

    // Look.
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    // Hidden itself or through an ancestor.
    bool isHiddenOrHasHiddenAncestor() const;
    double alphaValue() const { return alpha_; }
    void setAlphaValue(double alpha);

    // Drawing and layout.
    bool needsDisplay() const { return needsDisplay_; }
    void setNeedsDisplay(bool needs = true);
    // Paints the view's own content in its coordinates (the flip is already applied). Default: nothing.
    virtual void draw(GraphicsContext& ctx, const CGRect& dirtyRect);
    // Draws text upright in `rect` (view coordinates), vertically centred, in flipped and unflipped
    // views alike.
    void drawText(GraphicsContext& ctx, const AttributedString& text, const CGRect& rect, const TextLayout::Options& options) const;
    bool needsLayout() const { return needsLayout_; }
    void setNeedsLayout(bool needs = true) { needsLayout_ = needs; }
    // Places the subviews. Default: nothing.
    virtual void layout() {}
    // The view's size changed from `oldSize`: a view whose subviews follow its size places them
    // here. Default: nothing (subviews keep their frames).
    virtual void resizeSubviews(CGSize oldSize) { (void)oldSize; }
    // Runs `layout` on every view of the subtree that needs it, top down.
    void layoutSubtreeIfNeeded();
    // Called after the view joined or left a window.
    virtual void viewDidMoveToWindow() {}

    // Events.
    // The deepest visible view under `point` (in the superview's coordinates), or nullptr.
    virtual View* hitTest(CGPoint pointInSuperview);
    virtual bool acceptsFirstMouse(const Event*) const { return false; }
    // A key equivalent reaches every visible view until one takes it. Default: asks the subviews.
    virtual bool performKeyEquivalent(const Event& e);
    Responder* nextResponder() const override;
    // Right button: shows the context menu when there is one, else passes the event on.
    void rightMouseDown(const Event& e) override;
    std::shared_ptr<Menu> menu() const { return menu_; }
    void setMenu(std::shared_ptr<Menu> menu) { menu_ = std::move(menu); }
    virtual std::shared_ptr<Menu> menuForEvent(const Event&) { return menu_; }

    // Hover.
    void addTrackingArea(std::shared_ptr<TrackingArea> area);
    void removeTrackingArea(const TrackingArea* area);
    const std::vector<std::shared_ptr<TrackingArea>>& trackingAreas() const { return trackingAreas_; }
    // Called when the view's geometry changes so it can replace its areas. Default: nothing.
    virtual void updateTrackingAreas() {}

    // Tool tips: rectangles (view coordinates) owned by the view; the text is asked of the view for
    // the point under the pointer when the tip shows.
    void addToolTip(const CGRect& rect) { toolTips_.push_back(rect); }
    void removeAllToolTips() { toolTips_.clear(); }
    const std::vector<CGRect>& toolTipRects() const { return toolTips_; }
    // The text of the tool tip at `point`, none when no tool-tip rectangle holds it.
    std::optional<std::string> toolTipAt(CGPoint point);
    // The text of a tool tip of the view at `point` (a point inside one of its rectangles). Default: empty.
    virtual std::string stringForToolTip(CGPoint point);
    // Cursor rectangles: rebuilt by the view when asked (its geometry changed); each shows its cursor
    // while the pointer is inside.
    virtual void resetCursorRects() {}
    void addCursorRect(const CGRect& rect, const std::string& cursorName) { cursorRects_.push_back({rect, cursorName}); }
    void discardCursorRects() { cursorRects_.clear(); }
    const std::vector<std::pair<CGRect, std::string>>& cursorRects() const { return cursorRects_; }

    // Coordinates. A null view means the window's base coordinates (origin bottom left, y up).
    CGPoint convertPointFrom(CGPoint p, const View* from) const;
    CGPoint convertPointTo(CGPoint p, const View* to) const;
    CGRect convertRectTo(const CGRect& r, const View* to) const;
    CGPoint convertFromWindow(CGPoint p) const { return convertPointFrom(p, nullptr); }
    CGPoint convertToWindow(CGPoint p) const { return convertPointTo(p, nullptr); }

    // Used by the window.
    void setWindowRecursively(Window* window);
    void drawLayerContents(GraphicsContext& ctx);
    void clearNeedsDisplayRecursively();

private:
    void syncLayerFrame();
    CGPoint toSuperview(CGPoint p) const;
    CGPoint fromSuperview(CGPoint p) const;

    CGRect frame_;
    CGPoint boundsOrigin_;
    View* superview_ = nullptr;
    Window* window_ = nullptr;
    std::vector<std::shared_ptr<View>> subviews_;
    std::shared_ptr<Layer> layer_;
    bool wantsLayer_ = false;
    bool hidden_ = false;
    double alpha_ = 1;
    bool needsDisplay_ = true;
    bool needsLayout_ = true;
    std::shared_ptr<Menu> menu_;
    std::vector<std::shared_ptr<TrackingArea>> trackingAreas_;
    std::vector<CGRect> toolTips_;
    std::vector<std::pair<CGRect, std::string>> cursorRects_;
};

}  // namespace vorn
