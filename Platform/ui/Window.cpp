/*
 * Keeps a window's frame, ordering, focus and content view, mirrors that state to the window
 * server, and turns incoming events into calls on views. `sendEvent` converts a mouse location to
 * window coordinates, then picks the view hit, the view that took the press, or the first
 * responder. Setters store a value first and then call `publish`, which reads the members. Raw
 * pointers to views and tracking areas stay in members between events, so `viewWillLeave` and
 * `trackingAreaWillGo` must run before such an object goes away. Drawing lays the tree out, then
 * paints its layers, optionally through a group that carries the window's alpha.
 */
#include "Platform/ui/Window.h"

#include <cairo.h>

#include <algorithm>
#include <functional>

#include "Platform/core/ThreadCheck.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/LayerRenderer.h"
#include "Platform/graphics/MediaTime.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Cursor.h"
#include "Platform/ui/View.h"
#include "Platform/ui/WindowPlacement.h"
#include "Platform/ui/WindowServerLink.h"

namespace vorn {

namespace {

// The first screen of the link's list counts as the primary one. With no screens the height is 0,
// so callers still get a number to convert with.
double primaryHeight(const WindowServerLink& link) {
    auto screens = link.screens();
    return screens.empty() ? 0 : screens.front().frame.height();
}

// Visits a view before its subviews, and siblings in list order. Hidden views are visited too, so
// callers filter them. `fn` must not add or remove subviews, because the loop runs over the live
// vector.
void forEachView(View* v, const std::function<void(View*)>& fn) {
    if (!v) return;
    fn(v);
    for (auto& sub : v->subviews()) forEachView(sub.get(), fn);
}

}  // namespace

// Members initialise in declaration order: `link_` must stay declared ahead of `primaryHeight_`,
// whose initialiser dereferences it. The window starts ordered out.
Window::Window(CGRect contentRect, uint64_t styleMask)
    : link_(Application::shared().windowServerLink()),
      frame_(contentRect.standardized()),
      primaryHeight_(primaryHeight(*link_)),
      styleMask_(styleMask) {
    // The content view is placed in window coordinates, so a window at (100, 200) sized 300 x 150
    // gives it the frame (0, 0, 300, 150).
    contentView_ = std::make_shared<View>(CGRect(0, 0, frame_.width(), frame_.height()));
    contentView_->setWindowRecursively(this);
    ServerWindow sw;
    sw.frame = deskFrame();
    sw.level = level_;
    sw.onScreen = false;
    sw.ownerName = Application::shared().identity().name;
    // The number is fetched before `windowCreated`, so the application first meets a window that
    // already has its identity on the desk.
    number_ = link_->registerWindow(sw);
    Application::shared().windowCreated(this);
}

// The application hears of it while the number and content are still valid. The content view is
// shared and may outlive the window, so its tree must lose the back pointer.
Window::~Window() {
    Application::shared().windowDestroyed(this);
    if (contentView_) contentView_->setWindowRecursively(nullptr);
    link_->unregisterWindow(number_);
}

// Sends a complete record built anew, not a change: a property left out here goes out at the
// default of `ServerWindow`. Stacking is sent separately, through `orderWindow`.
void Window::publish() {
    VORN_ASSERT_MAIN_THREAD("Window::publish");
    ServerWindow sw;
    sw.number = number_;
    sw.title = title_;
    sw.ownerName = Application::shared().identity().name;
    sw.frame = deskFrame();
    sw.level = level_;
    sw.alpha = alpha_;
    sw.onScreen = visible_;
    sw.ignoresMouseEvents = ignoresMouse_;
    sw.own = true;
    link_->updateWindow(sw);
}

// Measured against the screens the frame was given for, so the desk and the window agree until the
// window hears of a screen change.
CGRect Window::deskFrame() const { return deskRectFromAppKit(frame_, primaryHeight_); }

// Adopts the server's frame and sends nothing back. Example: a window 200 high at AppKit y 100 on
// a primary screen 900 high has desk y 600; if the height becomes 1080 and the desk frame stays,
// its AppKit y becomes 1080 - 600 - 200 = 280.
void Window::screensChanged() {
    // Must be computed before `primaryHeight_` is replaced. It is the fallback when the server's
    // list does not hold this window.
    CGRect desk = deskFrame();
    for (const ServerWindow& sw : link_->windowList())
        if (sw.number == number_) desk = sw.frame;
    primaryHeight_ = primaryHeight(*link_);
    CGRect f = appKitRectFromDesk(desk, primaryHeight_);
    bool moved = f.origin != frame_.origin;
    bool resized = f.size != frame_.size;
    frame_ = f;
    if (resized && contentView_) contentView_->setFrame(CGRect(0, 0, f.width(), f.height()));
    if (moved && delegate) delegate->windowDidMove(*this);
    if (resized && delegate) delegate->windowDidResize(*this);
    if (moved || resized) WindowPlacement::changed(*this);
}

// Compares overlap areas. Touching an edge gives area 0 and does not count, and on a tie the
// earlier screen stays. A 300 x 200 window with 200 points of its width on one screen scores 40000
// there against 20000 on the next.
std::optional<NSScreen> Window::screen() const {
    std::optional<NSScreen> best;
    double bestArea = 0;
    for (const NSScreen& s : link_->screens()) {
        CGRect overlap = s.frame.intersection(frame_);
        double area = overlap.isNull() ? 0 : overlap.width() * overlap.height();
        if (area > bestArea) {
            bestArea = area;
            best = s;
        }
    }
    return best;
}

// The second argument has no effect. The frame is published even when unchanged, but the delegate
// and the placement code hear only of a real move or resize, after the content view has its new
// size.
void Window::setFrame(const CGRect& frame, bool) {
    VORN_ASSERT_MAIN_THREAD("Window::setFrame");
    CGRect f = frame.standardized();
    bool moved = f.origin != frame_.origin;
    bool resized = f.size != frame_.size;
    frame_ = f;
    // Refreshed before `publish`, which converts the new frame to desk coordinates with this
    // height.
    primaryHeight_ = primaryHeight(*link_);
    if (resized && contentView_) contentView_->setFrame(CGRect(0, 0, f.width(), f.height()));
    publish();
    if (moved && delegate) delegate->windowDidMove(*this);
    if (resized && delegate) delegate->windowDidResize(*this);
    if (moved || resized) WindowPlacement::changed(*this);
}

void Window::setLevel(int level) {
    level_ = level;
    publish();
}

void Window::setAlphaValue(double alpha) {
    alpha_ = std::clamp(alpha, 0.0, 1.0);
    publish();
}

void Window::setIgnoresMouseEvents(bool ignores) {
    ignoresMouse_ = ignores;
    publish();
}

void Window::setTitle(std::string title) {
    title_ = std::move(title);
    publish();
}

// Null is ignored, so the window keeps the content view it has.
void Window::setContentView(std::shared_ptr<View> view) {
    if (!view) return;
    if (contentView_) {
        // Focus, press and hover pointers into the old tree are dropped first, since the
        // assignment below may release its last owner.
        viewWillLeave(contentView_.get());
        contentView_->setWindowRecursively(nullptr);
    }
    view->removeFromSuperview();
    contentView_ = std::move(view);
    contentView_->setWindowRecursively(this);
    contentView_->setFrame(CGRect(0, 0, frame_.width(), frame_.height()));
}

// Either bit is enough: titled (1) and resizable (8) form the mask 9. A borderless mask (0) or
// `nonactivatingPanel` alone (128) shares no bit with it and gives false.
bool Window::canBecomeKey() const { return (styleMask_ & (WindowStyle::titled | WindowStyle::resizable)) != 0; }
bool Window::canBecomeMain() const { return canBecomeKey(); }
bool Window::isKeyWindow() const { return Application::shared().keyWindow() == this; }
bool Window::isMainWindow() const { return Application::shared().mainWindow() == this; }

// Key status is held by the application, not by a flag here; a window that cannot become key
// leaves the current key window in place.
void Window::makeKeyWindow() {
    VORN_ASSERT_MAIN_THREAD("Window::makeKeyWindow");
    if (!canBecomeKey()) return;
    Application::shared().setKeyWindow(this);
}

void Window::makeMainWindow() {
    if (canBecomeMain()) Application::shared().setMainWindow(this);
}

// A window that cannot become key or main is still shown.
void Window::makeKeyAndOrderFront() {
    orderFront();
    makeKeyWindow();
    makeMainWindow();
}

// The current responder may refuse to resign, which leaves everything as it was and returns false.
// Null and the window itself are both stored as null, which `firstResponder` reads as the window.
bool Window::makeFirstResponder(Responder* responder) {
    Responder* current = firstResponder_;
    if (current == responder) return true;
    if (current && !current->resignFirstResponder()) return false;
    if (!responder || responder == this) {
        firstResponder_ = nullptr;
        return true;
    }
    // The old responder has already resigned here, so a refusal leaves the window itself as first
    // responder, not the old one.
    if (!responder->acceptsFirstResponder() || !responder->becomeFirstResponder()) {
        firstResponder_ = nullptr;
        return false;
    }
    firstResponder_ = responder;
    return true;
}

// Also brings back a closed window. The order is given to both the application and the server,
// while placement is told only when the window was not visible before.
void Window::orderFront() {
    VORN_ASSERT_MAIN_THREAD("Window::orderFront");
    const bool was = visible_;
    visible_ = true;
    closed_ = false;
    Application::shared().windowOrdered(this, WindowOrder::front);
    link_->orderWindow(number_, WindowOrder::front);
    publish();
    if (!was) WindowPlacement::changed(*this);
}

void Window::orderBack() {
    const bool was = visible_;
    visible_ = true;
    closed_ = false;
    Application::shared().windowOrdered(this, WindowOrder::back);
    link_->orderWindow(number_, WindowOrder::back);
    publish();
    if (!was) WindowPlacement::changed(*this);
}

// Key and main status are given up before the window hides. Its number stays registered, so it can
// be ordered in again.
void Window::orderOut() {
    VORN_ASSERT_MAIN_THREAD("Window::orderOut");
    if (isKeyWindow()) Application::shared().setKeyWindow(nullptr);
    if (isMainWindow()) Application::shared().setMainWindow(nullptr);
    // Hovered views get their exits even though the pointer has not moved, and the press targets
    // are forgotten so the rest of a press reaches no view.
    pointerLeft();
    mouseDownView_ = rightDownView_ = otherDownView_ = nullptr;
    const bool was = visible_;
    visible_ = false;
    Application::shared().windowOrdered(this, WindowOrder::back);
    publish();
    if (was) WindowPlacement::changed(*this);
}

void Window::performClose() {
    if (delegate && !delegate->windowShouldClose(*this)) return;
    close();
}

// Hides the window without destroying it or asking the delegate for permission. Once closed,
// further calls do nothing until the window is ordered in again.
void Window::close() {
    VORN_ASSERT_MAIN_THREAD("Window::close");
    if (closed_) return;
    if (delegate) delegate->windowWillClose(*this);
    orderOut();
    closed_ = true;
}

// `resignedKey` leaves the first responder alone, so a window that regains key status keeps its
// earlier focus and the initial responder is not used.
void Window::becameKey() {
    if (!firstResponder_ && initialFirstResponder) makeFirstResponder(initialFirstResponder);
    if (delegate) delegate->windowDidBecomeKey(*this);
}

void Window::resignedKey() {
    if (delegate) delegate->windowDidResignKey(*this);
}

View* Window::hitTest(CGPoint locationInWindow) const {
    return contentView_ ? contentView_->hitTest(locationInWindow) : nullptr;
}

bool Window::performKeyEquivalent(const Event& e) { return contentView_ && contentView_->performKeyEquivalent(e); }

// The event is taken by value because its window location is rewritten here. Drags and releases go
// to the view that took the press, wherever the pointer is by then.
void Window::sendEvent(Event e) {
    if (e.isMouse()) {
        // Example: with a primary height of 900 and the window at (100, 200), desk point (150,
        // 600) is AppKit (150, 300) and window point (50, 100).
        CGPoint appKit = appKitPointFromDesk(e.deskLocation, primaryHeight(*link_));
        e.locationInWindow = convertPointFromScreen(appKit);
    }
    switch (e.type) {
    case EventType::leftMouseDown: {
        backgroundDrag_.reset();
        View* hit = hitTest(e.locationInWindow);
        // The window becomes key before the view sees the press. A nonactivating panel takes key
        // status without activating the application.
        if (!isKeyWindow() && canBecomeKey()) {
            makeKeyWindow();
            if (!(styleMask_ & WindowStyle::nonactivatingPanel)) Application::shared().activate(false);
        }
        if (hit && hit->acceptsFirstResponder()) makeFirstResponder(hit);
        // Stored before the call, so that a handler that removes the view or orders the window out
        // can still have the pointer cleared.
        mouseDownView_ = hit;
        if (hit) hit->mouseDown(e);
        break;
    }
    case EventType::leftMouseDragged:
        updateHover(e);
        if (mouseDownView_) mouseDownView_->mouseDragged(e);
        break;
    case EventType::leftMouseUp:
        if (mouseDownView_) mouseDownView_->mouseUp(e);
        mouseDownView_ = nullptr;
        backgroundDrag_.reset();
        break;
    case EventType::rightMouseDown:
        rightDownView_ = hitTest(e.locationInWindow);
        if (rightDownView_) rightDownView_->rightMouseDown(e);
        break;
    case EventType::rightMouseDragged:
        if (rightDownView_) rightDownView_->rightMouseDragged(e);
        break;
    case EventType::rightMouseUp:
        if (rightDownView_) rightDownView_->rightMouseUp(e);
        rightDownView_ = nullptr;
        break;
    case EventType::otherMouseDown:
        otherDownView_ = hitTest(e.locationInWindow);
        if (otherDownView_) otherDownView_->otherMouseDown(e);
        break;
    case EventType::otherMouseDragged:
        if (otherDownView_) otherDownView_->otherMouseDragged(e);
        break;
    case EventType::otherMouseUp:
        if (otherDownView_) otherDownView_->otherMouseUp(e);
        otherDownView_ = nullptr;
        break;
    case EventType::mouseMoved:
        updateHover(e);
        updateCursor(e);
        // These moves go to the first responder, not to the view under the pointer; tracking areas
        // get theirs from `updateHover`.
        if (acceptsMouseMovedEvents) firstResponder()->mouseMoved(e);
        break;
    case EventType::mouseEntered:
    // Incoming crossings are dropped, because `updateHover` makes its own for each tracking area.
    case EventType::mouseExited:
        break;
    case EventType::scrollWheel:
        if (View* hit = hitTest(e.locationInWindow)) hit->scrollWheel(e);
        break;
    case EventType::keyDown:
        // Key equivalents come before focus: a key taken here never reaches the first responder.
        if (performKeyEquivalent(e)) break;
        firstResponder()->keyDown(e);
        break;
    case EventType::keyUp:
        firstResponder()->keyUp(e);
        break;
    case EventType::flagsChanged:
        firstResponder()->flagsChanged(e);
        break;
    default:  // gestures: no view takes them
        break;
    }
}

// The press is kept in desk coordinates, which stay put while the window moves; a window location
// would shift with each step of the drag.
void Window::mouseDown(const Event& e) {
    if (isMovableByWindowBackground) backgroundDrag_ = {e.deskLocation, frame_.origin};
}

void Window::mouseDragged(const Event& e) {
    if (!backgroundDrag_) return;
    // Each step is measured from the press, so rounding does not add up. A press at desk (400,
    // 300) with the origin at (100, 200), dragged to (430, 280), gives the origin (130, 220).
    const auto [press, origin] = *backgroundDrag_;
    // The desk runs y down, AppKit's screen coordinates y up.
    const CGPoint to{origin.x + (e.deskLocation.x - press.x), origin.y - (e.deskLocation.y - press.y)};
    if (to != frame_.origin) setFrame(CGRect(to, frame_.size), false);
}

void Window::mouseUp(const Event&) { backgroundDrag_.reset(); }

// Discarding comes first because `addCursorRect` appends; otherwise old rectangles would pile up
// with each rebuild.
void Window::invalidateCursorRectsForView(View& view) {
    view.discardCursorRects();
    view.resetCursorRects();
}

// Rebuilds the rectangles of each visible view on every move, so they need no separate upkeep for
// this lookup.
void Window::updateCursor(const Event& e) {
    std::optional<std::string> shape;
    forEachView(contentView_.get(), [&](View* v) {
        if (v->isHiddenOrHasHiddenAncestor()) return;
        invalidateCursorRectsForView(*v);
        const CGPoint p = v->convertFromWindow(e.locationInWindow);
        for (const auto& [rect, name] : v->cursorRects())
            if (rect.contains(p)) shape = name;  // views later in the walk lie in front
    });
    if (shape) {
        Cursor::named(*shape).set();
        cursorFromRect_ = true;
    } else if (cursorFromRect_) {
        // The arrow is set once, on leaving a rectangle, so later moves outside do not override a
        // cursor set elsewhere.
        Cursor::arrow().set();
        cursorFromRect_ = false;
    }
}

// Collects the areas under the pointer first and calls handlers afterwards, comparing old and new
// sets. Going from {A, B} to {B, C} sends an exit to A, then an enter to C, and neither to B.
void Window::updateHover(const Event& e) {
    bool dragging = e.type == EventType::leftMouseDragged;
    bool appActive = Application::shared().isActive();
    std::vector<const TrackingArea*> inside;
    std::vector<const TrackingArea*> moved;
    forEachView(contentView_.get(), [&](View* v) {
        if (v->isHiddenOrHasHiddenAncestor()) return;
        for (auto& area : v->trackingAreas()) {
            uint32_t o = area->options();
            // One matching condition is enough, and an area with none of these options is never
            // active. An area that turns inactive drops out of the set and so gets an exit on the
            // next pass.
            bool active = (o & TrackingOption::activeAlways) || ((o & TrackingOption::activeInActiveApp) && appActive) ||
                          ((o & TrackingOption::activeInKeyWindow) && isKeyWindow()) ||
                          ((o & TrackingOption::activeWhenFirstResponder) && firstResponder_ == v);
            if (!active) continue;
            if (dragging && !(o & TrackingOption::enabledDuringMouseDrag)) {
                // Keep the state it had: no entered or exited while a drag is under way.
                if (std::find(hovered_.begin(), hovered_.end(), area.get()) != hovered_.end()) inside.push_back(area.get());
                continue;
            }
            // With `inVisibleRect` the area's own rectangle is ignored and the view's whole bounds
            // are used. Both are in view coordinates, hence the conversion of the pointer.
            CGRect r = (o & TrackingOption::inVisibleRect) ? v->bounds() : area->rect();
            if (!r.contains(v->convertFromWindow(e.locationInWindow))) continue;
            inside.push_back(area.get());
            if (o & TrackingOption::mouseMoved) moved.push_back(area.get());
        }
    });
    auto previous = hovered_;
    // Updated before any handler runs, so that `trackingAreaWillGo` called from one edits the new
    // set, which the loop over `moved` checks.
    hovered_ = inside;
    for (const TrackingArea* a : previous) {
        if (std::find(inside.begin(), inside.end(), a) != inside.end()) continue;
        // Such an area still counts as hovered; it just gets no crossings.
        if (!(a->options() & TrackingOption::mouseEnteredAndExited)) continue;
        Event x = e;
        x.type = EventType::mouseExited;
        x.trackingArea = a;
        a->owner()->mouseExited(x);
    }
    for (const TrackingArea* a : inside) {
        if (std::find(previous.begin(), previous.end(), a) != previous.end()) continue;
        if (!(a->options() & TrackingOption::mouseEnteredAndExited)) continue;
        Event x = e;
        x.type = EventType::mouseEntered;
        x.trackingArea = a;
        a->owner()->mouseEntered(x);
    }
    for (const TrackingArea* a : moved) {
        // Only areas still present after the enter/exit handlers ran.
        if (std::find(hovered_.begin(), hovered_.end(), a) == hovered_.end()) continue;
        // The event is passed on as it came, so during a drag its type is still
        // `leftMouseDragged`.
        a->owner()->mouseMoved(e);
    }
}

// The set is emptied before the handlers run. These exits carry only a type and an area, so
// handlers must not rely on a location.
void Window::pointerLeft() {
    auto previous = hovered_;
    hovered_.clear();
    for (const TrackingArea* a : previous) {
        if (!(a->options() & TrackingOption::mouseEnteredAndExited)) continue;
        Event x;
        x.type = EventType::mouseExited;
        x.trackingArea = a;
        a->owner()->mouseExited(x);
    }
}

// Call it while the view is still linked to its superviews, since the tests follow ancestry.
// Pointers are only cleared: the first responder is not asked to resign and no exits are sent.
void Window::viewWillLeave(View* view) {
    if (auto* fr = dynamic_cast<View*>(firstResponder_); fr && fr->isDescendantOf(view)) firstResponder_ = nullptr;
    if (mouseDownView_ && mouseDownView_->isDescendantOf(view)) mouseDownView_ = nullptr;
    if (rightDownView_ && rightDownView_->isDescendantOf(view)) rightDownView_ = nullptr;
    if (otherDownView_ && otherDownView_->isDescendantOf(view)) otherDownView_ = nullptr;
    std::erase_if(hovered_, [&](const TrackingArea* a) { return a->owner()->isDescendantOf(view); });
}

void Window::trackingAreaWillGo(const TrackingArea* area) { std::erase(hovered_, area); }

void Window::layoutIfNeeded() {
    if (contentView_) contentView_->layoutSubtreeIfNeeded();
}

void Window::drawInto(GraphicsContext& ctx, double mediaTime) { drawContent(ctx, mediaTime, false); }

void Window::drawIntoClear(GraphicsContext& ctx, double mediaTime) { drawContent(ctx, mediaTime, true); }

// A negative time means now. Layout runs first so the layers are drawn at their final frames.
void Window::drawContent(GraphicsContext& ctx, double mediaTime, bool ontoClear) {
    if (mediaTime < 0) mediaTime = currentMediaTime();
    layoutIfNeeded();
    cairo_t* cr = ctx.cairo();
    ctx.saveGState();
    // The content is composed in a group and painted at the window's alpha. Over a clear target an
    // opaque window's group would come out as itself, whatever blend modes its layers draw with.
    const bool group = !ontoClear || !(alpha_ >= 1);
    // At alpha 0.5 the group fades as one picture; overlapping layers faded one by one would show
    // through each other. Only a clear target with alpha 1 goes without it.
    if (group) cairo_push_group(cr);
    if (backgroundColor && backgroundColor->alpha > 0) {
        ctx.setFillColor(*backgroundColor);
        ctx.fill(CGRect(0, 0, frame_.width(), frame_.height()));
    }
    if (contentView_) {
        // Uses the same time as the drawing below, so both agree on which animations have ended.
        contentView_->layer()->removeCompletedAnimations(mediaTime);
        drawLayerTree(ctx, *contentView_->layer(), mediaTime);
        contentView_->clearNeedsDisplayRecursively();
    }
    // The pop must come before `restoreGState`, because a cairo group saves and restores on the
    // same state stack.
    if (group) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha_);
    }
    ctx.restoreGState();
}

// Adding 0.5 rounds to the nearest pixel: a width of 100.3 at scale 2 is 200.6 and gives 201
// pixels, where plain truncation would give 200.
Bitmap Window::render(double scale, double mediaTime) {
    Bitmap bitmap(int(frame_.width() * scale + 0.5), int(frame_.height() * scale + 0.5));
    GraphicsContext ctx(bitmap, scale);
    drawInto(ctx, mediaTime);
    return bitmap;
}

// The flag belongs to the base class, so it is assigned in the body after `Window` has set its
// default of false.
Panel::Panel(CGRect contentRect, uint64_t styleMask) : Window(contentRect, styleMask) { hidesOnDeactivate = true; }

// Turning floating off sets the normal level, replacing whatever level `setLevel` had given the
// panel before.
void Panel::setFloatingPanel(bool floating) {
    floating_ = floating;
    setLevel(floating ? WindowLevel::floating : WindowLevel::normal);
}

}  // namespace vorn
