/*
 * Keeps a tree of views and a matching tree of layers in step, and converts points between the
 * views' coordinates. Changes of frame, superview or bounds origin pass through syncLayerFrame,
 * which turns a view's frame into the top-down frame of its layer. Drawing runs the other way: the
 * layer calls drawLayerContents, which sets up the view's coordinates and then calls draw. A view
 * shares ownership of its subviews, while the links up to superview and window are plain pointers
 * that have to be reset when views part.
 */
#include "Platform/ui/View.h"

#include <algorithm>

#include "Platform/core/ThreadCheck.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/LayerChanges.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/Window.h"

namespace vorn {

namespace {

// The layer that backs a view: it draws what the view's `draw` paints. The view is held by a plain
// pointer that the view clears when it goes; copies made for rendering share it.
class ViewLayer : public Layer {
public:
    explicit ViewLayer(View* view) : view_(view) {}
    const char* typeName() const override { return "view"; }
    std::shared_ptr<Layer> clone() const override { return cloneAs<ViewLayer>(); }
    void drawContents(GraphicsContext& ctx, double localTime) const override {
        Layer::drawContents(ctx, localTime);
        if (view_) view_->drawLayerContents(ctx);
    }
    void detach() { view_ = nullptr; }

protected:
    ViewLayer(const ViewLayer&) = default;
    friend class Layer;

private:
    View* view_;
};

// Without a superview the comparison is with the window's base coordinates, which run y up, so
// only an unflipped view matches.
bool sameFlip(const View& a, const View* b) { return b ? a.isFlipped() == b->isFlipped() : !a.isFlipped(); }

}  // namespace

View::View(CGRect frame) : frame_(frame), layer_(std::make_shared<ViewLayer>(this)) { syncLayerFrame(); }

View::~View() {
    // The layer is shared and can outlive the view, so its pointer back is cleared first.
    static_cast<ViewLayer*>(layer_.get())->detach();
    for (auto& sub : subviews_) {
        // A subview that is held elsewhere lives on and must not keep a pointer to a destroyed
        // superview.
        sub->superview_ = nullptr;
        sub->layer_->removeFromSuperlayer();
    }
}

void View::setFrame(const CGRect& frame) {
    bool resized = frame.size != frame_.size;
    const CGSize oldSize = frame_.size;
    frame_ = frame;
    syncLayerFrame();
    // A plain move only places the layer anew; layout, redrawing and tracking areas depend on the
    // size.
    if (resized) {
        needsLayout_ = true;
        needsDisplay_ = true;
        // In unflipped coordinates a subview's place in the layer depends on this view's height.
        if (!isFlipped())
            for (auto& sub : subviews_) sub->syncLayerFrame();
        updateTrackingAreas();
        resizeSubviews(oldSize);
    }
}

void View::setBoundsOrigin(CGPoint origin) {
    boundsOrigin_ = origin;
    // Subview layers are placed relative to the bounds origin: in a flipped view with origin y 30,
    // a subview at y 50 gets layer y 20.
    for (auto& sub : subviews_) sub->syncLayerFrame();
    needsDisplay_ = true;
    LayerChanges::note(*layer_);
}

void View::syncLayerFrame() {
    // Layers are laid out top down; convert the frame from the superview's coordinates.
    CGRect f = frame_;
    double y = f.minY();
    double x = f.minX();
    if (superview_) {
        CGRect sb = superview_->bounds();
        x -= sb.minX();
        // In an unflipped superview of height 100 with bounds origin 0, a view at y 10 and 20 high
        // has maxY 30, so its layer lies at 100 - 30 = 70.
        y = superview_->isFlipped() ? f.minY() - sb.minY() : (sb.minY() + sb.height()) - f.maxY();
    } else if (window_) {
        y = window_->contentHeight() - f.maxY();
    }
    layer_->setFrame(CGRect(x, y, f.width(), f.height()));
    layer_->hidden = hidden_;
    layer_->opacity = alpha_;
}

void View::addSubview(std::shared_ptr<View> view) {
    VORN_ASSERT_MAIN_THREAD("View::addSubview");
    // Adding a view to itself or to one of its descendants would close a loop, and the recursive
    // walks would never end.
    if (!view || view.get() == this || isDescendantOf(view.get())) return;
    // Also takes it out of this view if it is already here, so adding it again moves it to the
    // front. A view that was in a window gets viewDidMoveToWindow for leaving and again for
    // arriving.
    view->removeFromSuperview();
    view->superview_ = this;
    subviews_.push_back(view);
    layer_->addSublayer(view->layer_);
    // Needs superview_ set already, since the layer's place is worked out from the superview's
    // bounds and flip.
    view->syncLayerFrame();
    view->setWindowRecursively(window_);
    needsDisplay_ = true;
}

void View::addSubviewBelow(std::shared_ptr<View> view) {
    if (!view || view.get() == this || isDescendantOf(view.get())) return;
    view->removeFromSuperview();
    view->superview_ = this;
    // First in the list means tried last by hitTest; the layer goes to index 0 to match.
    subviews_.insert(subviews_.begin(), view);
    layer_->insertSublayer(view->layer_, 0);
    view->syncLayerFrame();
    view->setWindowRecursively(window_);
}

void View::removeFromSuperview() {
    VORN_ASSERT_MAIN_THREAD("View::removeFromSuperview");
    if (!superview_) return;
    auto self = shared_from_this();  // keep alive while unlinking
    View* parent = superview_;
    // Told while the superview link still stands, so isDescendantOf still answers for the old
    // tree.
    if (window_) window_->viewWillLeave(this);
    superview_ = nullptr;
    layer_->removeFromSuperlayer();
    std::erase_if(parent->subviews_, [&](const std::shared_ptr<View>& v) { return v.get() == this; });
    setWindowRecursively(nullptr);
    parent->needsDisplay_ = true;
}

void View::removeAllSubviews() {
    // Each removal erases from subviews_, so the loop runs over a copy.
    auto copy = subviews_;
    for (auto& v : copy) v->removeFromSuperview();
}

// A view counts as a descendant of itself.
bool View::isDescendantOf(const View* view) const {
    for (const View* v = this; v; v = v->superview_)
        if (v == view) return true;
    return false;
}

View* View::viewWithIdentifier(const std::string& id) {
    if (identifier == id) return this;
    for (auto& sub : subviews_)
        if (auto* found = sub->viewWithIdentifier(id)) return found;
    return nullptr;
}

void View::setHidden(bool hidden) {
    hidden_ = hidden;
    layer_->hidden = hidden;
    LayerChanges::note(*layer_);
    // Hiding is reported like leaving, although the view keeps its window and its place in the
    // tree.
    if (hidden && window_) window_->viewWillLeave(this);
}

bool View::isHiddenOrHasHiddenAncestor() const {
    for (const View* v = this; v; v = v->superview_)
        if (v->hidden_) return true;
    return false;
}

void View::setAlphaValue(double alpha) {
    alpha_ = std::clamp(alpha, 0.0, 1.0);
    layer_->opacity = alpha_;
    LayerChanges::note(*layer_);
}

void View::setNeedsDisplay(bool needs) {
    VORN_ASSERT_MAIN_THREAD("View::setNeedsDisplay");
    needsDisplay_ = needs;
    if (needs) LayerChanges::note(*layer_);
}

void View::draw(GraphicsContext&, const CGRect&) {}

void View::drawText(GraphicsContext& ctx, const AttributedString& text, const CGRect& rect,
                    const TextLayout::Options& options) const {
    if (text.isEmpty()) return;
    TextLayout::Options o = options;
    if (!o.width) o.width = rect.width();
    TextLayout layout(text, o);
    // Centres the text vertically: 14 high in a rect of 20 starts 3 below the top. Text taller
    // than the rect starts at its top and runs over the bottom.
    double top = rect.minY() + std::max(0.0, (rect.height() - layout.size().height) / 2);
    ctx.saveGState();
    if (!isFlipped()) {
        // The drawing context runs y up here; text is laid out top down, so turn it back locally.
        ctx.translateBy(0, rect.minY() + rect.maxY());
        // Both calls together map y to minY + maxY - y: in a rect from 10 to 30, 10 becomes 30 and
        // 30 becomes 10, so the rect falls on itself.
        ctx.scaleBy(1, -1);
    }
    layout.draw(ctx.cairo(), CGPoint{rect.minX(), top});
    ctx.restoreGState();
}

void View::layoutSubtreeIfNeeded() {
    if (needsLayout_) {
        // Cleared before layout() so that a request made during it survives for the next pass.
        // Subviews come after, so those resized by layout() are laid out in this pass.
        needsLayout_ = false;
        layout();
    }
    auto copy = subviews_;
    for (auto& sub : copy) sub->layoutSubtreeIfNeeded();
}

void View::drawLayerContents(GraphicsContext& ctx) {
    ctx.saveGState();
    CGRect b = bounds();
    if (!isFlipped()) {
        ctx.translateBy(0, b.height());
        ctx.scaleBy(1, -1);
    }
    // Shifted after the flip, so the bounds origin counts along the view's own axes. draw is then
    // given the whole bounds as its dirty rectangle.
    ctx.translateBy(-b.minX(), -b.minY());
    draw(ctx, b);
    ctx.restoreGState();
}

void View::clearNeedsDisplayRecursively() {
    needsDisplay_ = false;
    for (auto& sub : subviews_) sub->clearNeedsDisplayRecursively();
}

// `p` is in the superview's coordinates. Subviews are tried from last to first, so the frontmost
// wins; a part of a subview outside this view's frame is never hit.
View* View::hitTest(CGPoint p) {
    if (hidden_) return nullptr;
    if (!frame_.contains(p)) return nullptr;
    CGPoint local = fromSuperview(p);
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it)
        if (View* hit = (*it)->hitTest(local)) return hit;
    return this;
}

bool View::performKeyEquivalent(const Event& e) {
    // A handler may change the tree, so the loop holds a copy. The first visible subview to take
    // the key ends the search.
    auto copy = subviews_;
    for (auto& sub : copy)
        if (!sub->isHidden() && sub->performKeyEquivalent(e)) return true;
    return false;
}

Responder* View::nextResponder() const {
    if (superview_) return superview_;
    return window_;
}

void View::rightMouseDown(const Event& e) {
    if (auto m = menuForEvent(e)) {
        Menu::popUpContextMenu(m, e, this);
        return;
    }
    Responder::rightMouseDown(e);
}

void View::addTrackingArea(std::shared_ptr<TrackingArea> area) {
    if (area) trackingAreas_.push_back(std::move(area));
}

void View::removeTrackingArea(const TrackingArea* area) {
    // Told before the erase, which may drop the last reference and leave `area` dangling.
    if (window_) window_->trackingAreaWillGo(area);
    std::erase_if(trackingAreas_, [&](const std::shared_ptr<TrackingArea>& a) { return a.get() == area; });
}

CGPoint View::toSuperview(CGPoint p) const {
    // `p` in this view's coordinates; the answer in the superview's (or the window's base) coordinates.
    CGRect b = bounds();
    double x = frame_.minX() + (p.x - b.minX());
    const View* parent = superview_;
    // A flipped view with frame y from 10 to 30 in an unflipped superview: y 5 becomes 30 - 5 =
    // 25. fromSuperview undoes it: 30 - 25 = 5.
    double y = sameFlip(*this, parent) ? frame_.minY() + (p.y - b.minY()) : frame_.maxY() - (p.y - b.minY());
    return {x, y};
}

CGPoint View::fromSuperview(CGPoint p) const {
    CGRect b = bounds();
    double x = p.x - frame_.minX() + b.minX();
    const View* parent = superview_;
    double y = sameFlip(*this, parent) ? p.y - frame_.minY() + b.minY() : frame_.maxY() - p.y + b.minY();
    return {x, y};
}

CGPoint View::convertPointTo(CGPoint p, const View* to) const {
    // Up to the window's base coordinates, then down to `to`.
    for (const View* v = this; v; v = v->superview_) p = v->toSuperview(p);
    // A null `to` means the window's base coordinates. The window's own place is not counted, so
    // converting between views makes sense only within one window.
    if (!to) return p;
    return to->convertPointFrom(p, nullptr);
}

CGPoint View::convertPointFrom(CGPoint p, const View* from) const {
    if (from) p = from->convertPointTo(p, nullptr);
    std::vector<const View*> chain;
    for (const View* v = this; v; v = v->superview_) chain.push_back(v);
    // fromSuperview goes down one level at a time, so the chain is walked from the outermost view
    // in.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = (*it)->fromSuperview(p);
    return p;
}

CGRect View::convertRectTo(const CGRect& r, const View* to) const {
    CGPoint a = convertPointTo(r.origin, to);
    CGPoint b = convertPointTo(CGPoint{r.maxX(), r.maxY()}, to);
    // A flip between the two views swaps top and bottom: corners that land at y 25 and 5 give y 5
    // and height 20.
    return CGRect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

void View::setWindowRecursively(Window* window) {
    if (window_ == window) {
        for (auto& sub : subviews_) sub->setWindowRecursively(window);
        return;
    }
    window_ = window;
    // Subviews first, so the whole subtree has the new window, and subviews that changed have
    // heard of it, before this view's viewDidMoveToWindow.
    for (auto& sub : subviews_) sub->setWindowRecursively(window);
    viewDidMoveToWindow();
}

std::optional<std::string> View::toolTipAt(CGPoint point) {
    // A point inside a rectangle gives a string even if stringForToolTip returns an empty one, as
    // it does unless overridden; nullopt means no rectangle was hit.
    for (const CGRect& rect : toolTips_)
        if (rect.contains(point)) return stringForToolTip(point);
    return std::nullopt;
}

std::string View::stringForToolTip(CGPoint) { return {}; }

}  // namespace vorn
