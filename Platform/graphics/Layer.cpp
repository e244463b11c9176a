/*
 * Keeps a tree of layers, animates their properties and works out where their pictures are drawn.
 * Sublayers and masks are owned through shared pointers and point back to their parent or host
 * with raw pointers, which the tree edits must keep in step. Edits report to LayerChanges, which
 * counts tree and animation changes and calls a single observer. Animations are stored beside the
 * model values and never written into them: a presentation is a clone on which they are applied
 * through setValue. Local times come from walking the chain of superlayers and mask hosts up to
 * media time.
 */
#include "Platform/graphics/Layer.h"

#include <algorithm>
#include <cmath>
#include <cairo.h>
#include <cstring>
#include <typeinfo>
#include <nlohmann/json.hpp>

#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/JsonValues.h"
#include "Platform/graphics/LayerChanges.h"
#include "Platform/graphics/MediaTime.h"
#include "Platform/graphics/Transaction.h"

namespace vorn {

namespace {

// A transform taken apart into scale, rotation in radians and translation, so that one part can be
// read or replaced alone. There is no field for shear, so a sheared matrix does not survive a
// round trip through it.
struct Decomposed {
    double sx, sy, rotation, tx, ty;
};

// The x scale is the length of (a, b) and the y scale is the determinant divided by it, so a
// mirrored transform gets a negative y scale. For a=0, b=2, c=-3, d=0 this gives sx = 2, sy = (0 +
// 6) / 2 = 3 and a rotation of atan2(2, 0), a quarter turn.
Decomposed decompose(const AffineTransform& t) {
    double sx = std::hypot(t.a, t.b);
    // With a collapsed x axis there is no direction to take an angle from and the division below
    // would be by zero, so the rotation reads as 0.
    if (sx == 0) return {0, t.d, 0, t.tx, t.ty};
    return {sx, (t.a * t.d - t.b * t.c) / sx, std::atan2(t.b, t.a), t.tx, t.ty};
}

// Scale comes first, then rotation, then translation, matching how decompose reads the parts. In
// another order the translation would itself be scaled or turned.
AffineTransform compose(const Decomposed& d) {
    return AffineTransform::scale(d.sx, d.sy)
        .concatenating(AffineTransform::rotation(d.rotation))
        .concatenating(AffineTransform::translation(d.tx, d.ty));
}

// A bool counts as 1 or 0, so flags and numbers can be set through the same key paths. Other types
// give none.
std::optional<double> asNumber(const AnimValue& v) {
    if (auto d = std::get_if<double>(&v)) return *d;
    if (auto b = std::get_if<bool>(&v)) return *b ? 1.0 : 0.0;
    return std::nullopt;
}

AnimValue ofColor(const std::optional<Color>& c) { return optionalValue(c); }
bool toColor(const AnimValue& v, std::optional<Color>& out) { return assignOptional(v, out); }
template <class T>
bool assign(const AnimValue& v, T& out) {
    return assignValue(v, out);
}
// Leaves `out` as it was when the value is not a number.
bool assignNumber(const AnimValue& v, double& out) {
    if (auto d = asNumber(v)) { out = *d; return true; }
    return false;
}

// Transform sub-key paths: component readers and writers over the decomposed transform.
bool transformComponent(const std::string& sub, Decomposed& d, double** field) {
    // The pointer handed back points into the caller's `d`, so it is good only as long as that
    // variable. On an unknown name it is not set at all.
    if (sub == "rotation" || sub == "rotation.z") *field = &d.rotation;
    else if (sub == "scale.x") *field = &d.sx;
    else if (sub == "scale.y") *field = &d.sy;
    else if (sub == "translation.x") *field = &d.tx;
    else if (sub == "translation.y") *field = &d.ty;
    else return false;
    return true;
}

// `sub` is the key path after "transform.". The plain "scale" is the mean of both axes, so scales
// of 2 and 4 read as 3.
AnimValue transformValue(const AffineTransform& t, const std::string& sub) {
    Decomposed d = decompose(t);
    if (sub.empty()) return t;
    if (sub == "scale") return (d.sx + d.sy) / 2;
    if (sub == "translation") return CGSize{d.tx, d.ty};
    double* f = nullptr;
    if (transformComponent(sub, d, &f)) return *f;
    return {};
}

// Works on a decomposed copy and writes `t` back at the end, so a wrong type or an unknown
// component leaves the transform alone. Replacing one component rebuilds the whole matrix from the
// parts.
bool setTransformValue(AffineTransform& t, const std::string& sub, const AnimValue& v) {
    if (sub.empty()) return assign(v, t);
    Decomposed d = decompose(t);
    if (sub == "scale") {
        auto n = asNumber(v);
        if (!n) return false;
        // A uniform scale overwrites both axes, whatever their ratio was.
        d.sx = d.sy = *n;
    } else if (sub == "translation") {
        CGSize s;
        if (!assign(v, s)) return false;
        d.tx = s.width;
        d.ty = s.height;
    } else {
        double* f = nullptr;
        if (!transformComponent(sub, d, &f) || !assignNumber(v, *f)) return false;
    }
    t = compose(d);
    return true;
}

}  // namespace

// Sublayers and the mask may be held by others and outlive this layer, so their raw back pointers
// are cleared here.
Layer::~Layer() {
    for (auto& s : sublayers_) s->superlayer_ = nullptr;
    if (mask_) mask_->maskHost_ = nullptr;
}

// Puts the anchor point at the origin so that the transform turns and scales about it, then moves
// it to `position`. With bounds of 100 by 40, an anchor of (0.5, 0.5), a position of (60, 30) and
// no transform, the local rectangle starts at (-50, -20) and the frame is (10, 10, 100, 40). The
// origin of the bounds plays no part.
CGRect Layer::frame() const {
    CGRect local(-anchorPoint.x * bounds.size.width, -anchorPoint.y * bounds.size.height, bounds.size.width, bounds.size.height);
    return transform.apply(local).offsetBy(position.x, position.y);
}

namespace {
LayerChanges::Observer changeObserver = nullptr;
// Moved by tree and animation changes but not by contents changes.
uint64_t changeCount = 0;
// Presentation copies being given their animated values (main thread): no tree changes.
int presentationsUnderWay = 0;
}  // namespace

// There is one observer: setting another replaces it, and null turns the calls off.
void LayerChanges::setObserver(Observer observer) { changeObserver = observer; }

void LayerChanges::note(const Layer& layer) {
    ++changeCount;
    if (changeObserver) changeObserver(layer, Change::tree);
}

// Lets a caller that remembers the last number find out cheaply whether a tree or animation change
// was noted since.
uint64_t LayerChanges::generation() { return changeCount; }

void LayerChanges::noteAnimation(const Layer& layer) {
    ++changeCount;
    if (changeObserver) changeObserver(layer, Change::animation);
}

// Leaves the generation alone, so a caller comparing generations does not walk the tree again for
// a mere repaint.
void LayerChanges::noteContents(const Layer& layer) {
    if (changeObserver) changeObserver(layer, Change::contents);
}

// Writes the colour directly and not through setValue, which would report a tree change. A colour
// equal to the present one is not reported.
void LayerChanges::tint(Layer& layer, const std::optional<Color>& colour) {
    if (layer.backgroundColor == colour) return;
    layer.backgroundColor = colour;
    noteContents(layer);
}

void LayerChanges::reframe(Layer& layer, const CGRect& to) {
    const CGRect frame = to.standardized();
    // Adding the four numbers tests them together: an infinity or NaN in one of them makes the sum
    // non-finite, even when two infinities cancel to NaN.
    if (frame.isNull() || !std::isfinite(frame.origin.x + frame.origin.y + frame.size.width + frame.size.height) ||
        layer.frame() == frame)
        return;
    // Told once while the layer still has its old frame and again below with the new one, so an
    // observer that reads the layer can learn both areas.
    noteContents(layer);
    // Placed as setFrame places it.
    layer.bounds.size = frame.size;
    layer.position = {frame.minX() + layer.anchorPoint.x * frame.width(), frame.minY() + layer.anchorPoint.y * frame.height()};
    noteContents(layer);
}

// Searches the layer, its sublayers and its mask, and stops at the first animation that has a
// speed and has not ended. A layer whose own speed is 0 has a standing local time, so its own
// animations are passed over while the walk goes on below it.
bool LayerChanges::isAnimating(const Layer& layer, double mediaTime) {
    if (layer.speed != 0) {
        double t = layer.localTime(mediaTime);
        Layer& reader = const_cast<Layer&>(layer);  // animation() only reads
        for (auto& key : layer.animationKeysAtLocalTime(t))
            if (auto a = reader.animation(key); a && a->speed != 0 && !a->hasEnded(t)) return true;
    }
    for (auto& s : layer.sublayers())
        if (isAnimating(*s, mediaTime)) return true;
    return layer.mask() && isAnimating(*layer.mask(), mediaTime);
}

// The inverse of frame() for a layer without a transform: a rectangle of (10, 10, 100, 40) with a
// centred anchor gives a position of (60, 30). A null or non-finite rectangle is ignored, which
// keeps NaN out of the geometry.
void Layer::setFrame(const CGRect& r) {
    CGRect f = r.standardized();
    if (f.isNull() || !std::isfinite(f.origin.x + f.origin.y + f.size.width + f.size.height)) return;
    const CGPoint at{f.minX() + anchorPoint.x * f.width(), f.minY() + anchorPoint.y * f.height()};
    // The frame it has already (a readout placed again on every tick) changes nothing to repaint.
    if (bounds.size == f.size && position == at) return;
    bounds.size = f.size;
    position = at;
    LayerChanges::note(*this);
}

// ---- Tree

void Layer::adopt(const std::shared_ptr<Layer>& layer) {
    // Leaving the old parent clears superlayer_, so the new parent has to be set after it.
    layer->removeFromSuperlayer();
    layer->superlayer_ = this;
}

namespace {
// A layer may not become a sublayer of itself or of one of its own sublayers.
bool wouldCycle(const Layer* parent, const Layer* child) {
    // The walk starts at `parent` itself, so adding a layer to itself is caught by the same test
    // as adding an ancestor.
    for (const Layer* p = parent; p; p = p->superlayer())
        if (p == child) return true;
    return false;
}
}  // namespace

void Layer::addSublayer(std::shared_ptr<Layer> layer) { insertSublayer(std::move(layer), sublayers_.size()); }

// `index` counts positions after the layer has left its old place. Moving A to index 1 in [A, B,
// C] first leaves [B, C] and then gives [B, A, C].
void Layer::insertSublayer(std::shared_ptr<Layer> layer, size_t index) {
    if (!layer || wouldCycle(this, layer.get())) return;
    adopt(layer);
    // Clamped only after adopt, which may have shortened this same list: re-adding a layer at the
    // end of three passes 3, but only two are left by now.
    index = std::min(index, sublayers_.size());
    sublayers_.insert(sublayers_.begin() + static_cast<long>(index), std::move(layer));
    LayerChanges::note(*this);
}

// Earlier in the list means further down. A sibling that is not found puts the layer at the very
// bottom.
void Layer::insertSublayerBelow(std::shared_ptr<Layer> layer, const Layer* sibling) {
    if (!layer || wouldCycle(this, layer.get()) || layer.get() == sibling) return;
    adopt(layer);
    // Searched after adopt, because removing the layer from this same list would invalidate an
    // iterator found earlier.
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](auto& s) { return s.get() == sibling; });
    sublayers_.insert(it == sublayers_.end() ? sublayers_.begin() : it, std::move(layer));
    LayerChanges::note(*this);
}

// The counterpart of insertSublayerBelow: a sibling that is not found puts the layer on top.
void Layer::insertSublayerAbove(std::shared_ptr<Layer> layer, const Layer* sibling) {
    if (!layer || wouldCycle(this, layer.get()) || layer.get() == sibling) return;
    adopt(layer);
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](auto& s) { return s.get() == sibling; });
    sublayers_.insert(it == sublayers_.end() ? sublayers_.end() : it + 1, std::move(layer));
    LayerChanges::note(*this);
}

// Does nothing for a layer without a parent. One with a parent must be owned by a shared pointer,
// or shared_from_this throws.
void Layer::removeFromSuperlayer() {
    Layer* parent = superlayer_;
    if (!parent) return;
    // Keep this layer alive while it leaves its parent's list.
    auto self = shared_from_this();
    auto& list = parent->sublayers_;
    list.erase(std::remove_if(list.begin(), list.end(), [this](auto& s) { return s.get() == this; }), list.end());
    superlayer_ = nullptr;
    // Told for the parent, since this layer is no longer reachable from the tree.
    LayerChanges::note(*parent);
}

void Layer::removeAllSublayers() {
    // The back pointers go first: clearing the list may destroy a layer, and one held elsewhere
    // would keep pointing here.
    for (auto& s : sublayers_) s->superlayer_ = nullptr;
    sublayers_.clear();
    LayerChanges::note(*this);
}

// The old mask is let go before the new one is checked, so a refused mask (this layer or one of
// its ancestors) leaves the layer with none. Setting the same mask again works, as its host is
// cleared and then set once more.
void Layer::setMask(std::shared_ptr<Layer> mask) {
    if (mask_) mask_->maskHost_ = nullptr;
    if (mask && (mask.get() == this || wouldCycle(this, mask.get()))) mask.reset();
    if (mask) {
        // A layer serves as a sublayer or as a mask, so a new mask first leaves its place in the
        // tree.
        mask->removeFromSuperlayer();
        mask->maskHost_ = this;
    }
    mask_ = std::move(mask);
    LayerChanges::note(*this);
}

// ---- Time and animations

double Layer::convertTime(double t, const Layer* from) const {
    // Without `from`, `t` is taken as media time already.
    if (from) {
        // Down from `from` to media time, then up into this layer.
        std::vector<const Layer*> chain;
        for (const Layer* l = from; l; l = l->superlayer_ ? l->superlayer_ : l->maskHost_) chain.push_back(l);
        for (const Layer* l : chain) {
            double s = std::isfinite(l->speed) ? l->speed : 1;
            // Undoes the step of the loop further down. With beginTime 10, speed 2 and timeOffset
            // 1, a local 7 becomes (7 - 1) / 2 + 10 = 13. At speed 0 many outer times share one
            // local time, so there is no inverse and beginTime stands in for it.
            t = s == 0 ? l->beginTime : (t - l->timeOffset) / s + l->beginTime;
        }
    }
    std::vector<const Layer*> chain;
    // A mask has no superlayer, so the chain continues through the layer it masks. It is collected
    // from this layer outwards and then walked backwards, since each step needs the time of the
    // layer outside it.
    for (const Layer* l = this; l; l = l->superlayer_ ? l->superlayer_ : l->maskHost_) chain.push_back(l);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Layer* l = *it;
        double s = std::isfinite(l->speed) ? l->speed : 1;
        // A layer that begins at 10 with speed 2 and offset 1 shows (13 - 10) * 2 + 1 = 7 at an
        // outer time of 13.
        t = (t - l->beginTime) * s + l->timeOffset;
    }
    return t;
}

void Layer::addAnimation(const std::shared_ptr<Animation>& animation, const std::string& key) {
    if (!animation) return;
    // The layer keeps its own copy, so the begin time set below does not reach the caller's
    // animation.
    auto copy = animation->copy();
    const double now = localTime(currentMediaTime());
    // A begin time of 0 means "start now" and is replaced by the present time in this layer's
    // local time, the clock hasEnded is asked with.
    if (copy->beginTime == 0) copy->beginTime = now;
    // The one it replaces changes the tree only while it still shows (a fade that ended shows nothing).
    bool replacedShowing = false;
    for (auto& [k, a] : animations_)
        if (!key.empty() && k == key) replacedShowing = replacedShowing || !(a->removedOnCompletion && a->hasEnded(now));
    // An empty key replaces nothing, so unnamed animations pile up side by side.
    if (!key.empty())
        animations_.erase(std::remove_if(animations_.begin(), animations_.end(), [&](auto& a) { return a.first == key; }),
                          animations_.end());
    animations_.emplace_back(key, std::move(copy));
    if (replacedShowing) LayerChanges::note(*this);
    LayerChanges::noteAnimation(*this);
}

// Removing what is not there changes nothing, and is not told: a window system repaints a window
// whole on a change it cannot place.
void Layer::removeAnimation(const std::string& key) {
    // An empty key matches nothing here either. When nothing matches, remove_if has moved nothing
    // and the early return leaves the list as it was.
    const auto gone = std::remove_if(animations_.begin(), animations_.end(), [&](auto& a) { return !key.empty() && a.first == key; });
    if (gone == animations_.end()) return;
    animations_.erase(gone, animations_.end());
    LayerChanges::note(*this);
}

void Layer::removeAllAnimations() {
    if (animations_.empty()) return;
    animations_.clear();
    LayerChanges::note(*this);
}

// An ended animation that is to be removed on completion may still be stored, so it is skipped
// here as though it were gone. removeCompletedAnimations is what erases it.
std::shared_ptr<const Animation> Layer::animation(const std::string& key) {
    double t = localTime(currentMediaTime());
    for (auto& [k, a] : animations_)
        if (!key.empty() && k == key && !(a->removedOnCompletion && a->hasEnded(t))) return a;
    return nullptr;
}

std::vector<std::string> Layer::animationKeys() { return animationKeysAtLocalTime(localTime(currentMediaTime())); }

// Cleans up this layer, its sublayers and its mask without noting a change, so the generation does
// not move.
void Layer::removeCompletedAnimations(double mediaTime) {
    // The layer's time is worked out only for a layer with animations: it walks up to the root.
    if (!animations_.empty()) {
        double t = localTime(mediaTime);
        animations_.erase(std::remove_if(animations_.begin(), animations_.end(),
                                         [t](auto& a) { return a.second->removedOnCompletion && a.second->hasEnded(t); }),
                          animations_.end());
    }
    for (auto& s : sublayers_) s->removeCompletedAnimations(mediaTime);
    if (mask_) mask_->removeCompletedAnimations(mediaTime);
}

void Layer::applyAnimations(Layer& target, double local) const {
    // Applied in the order they were added, so a later one works on what the earlier ones left in
    // `target`.
    for (auto& [k, a] : animations_) a->apply(target, local);
}

// Applies the animations to a clone, so the model values of this layer stay as they were set.
std::shared_ptr<Layer> Layer::presentationAtLocalTime(double local) const {
    auto p = clone();
    // The copy takes the animated values on every frame drawn: a tree change told for them would
    // have everyone who skips still trees (the window system, the animation governor) walk them all
    // again after every paint of a pulsing layer.
    ++presentationsUnderWay;
    applyAnimations(*p, local);
    // A count and not a flag, so that one presentation finishing inside another would not switch
    // the notes on too early.
    --presentationsUnderWay;
    return p;
}

std::shared_ptr<Layer> Layer::presentation(double mediaTime) const { return presentationAtLocalTime(localTime(mediaTime)); }

// Lists only named animations, leaving out those that have ended and are due for removal.
std::vector<std::string> Layer::animationKeysAtLocalTime(double local) const {
    std::vector<std::string> keys;
    for (auto& [k, a] : animations_)
        if (!k.empty() && !(a->removedOnCompletion && a->hasEnded(local))) keys.push_back(k);
    return keys;
}

std::shared_ptr<Layer> Layer::presentation() const { return presentation(currentMediaTime()); }

// ---- Key paths

AnimValue Layer::value(const std::string& key) const {
    if (key == "opacity") return opacity;
    if (key == "position") return position;
    if (key == "position.x") return position.x;
    if (key == "position.y") return position.y;
    if (key == "bounds") return bounds;
    if (key == "bounds.origin") return bounds.origin;
    if (key == "bounds.size") return bounds.size;
    if (key == "bounds.size.width") return bounds.size.width;
    if (key == "bounds.size.height") return bounds.size.height;
    if (key == "anchorPoint") return anchorPoint;
    if (key == "zPosition") return zPosition;
    if (key == "hidden") return hidden;
    if (key == "backgroundColor") return ofColor(backgroundColor);
    if (key == "borderColor") return ofColor(borderColor);
    if (key == "borderWidth") return borderWidth;
    if (key == "cornerRadius") return cornerRadius;
    if (key == "shadowColor") return ofColor(shadowColor);
    if (key == "shadowOpacity") return shadowOpacity;
    if (key == "shadowRadius") return shadowRadius;
    if (key == "shadowOffset") return shadowOffset;
    if (key == "sublayerTransform") return sublayerTransform;
    if (key == "transform") return transform;
    // rfind from position 0 is a prefix test, and 10 is the length of "transform.":
    // "transform.scale.x" asks for "scale.x".
    if (key.rfind("transform.", 0) == 0) return transformValue(transform, key.substr(10));
    return {};
}

bool Layer::setValue(const std::string& key, const AnimValue& v) {
    // Told before the field is written and whatever comes of it, so an observer called here still
    // reads the old value.
    if (!presentationsUnderWay) LayerChanges::note(*this);
    if (key == "opacity") return assignNumber(v, opacity);
    if (key == "position") return assign(v, position);
    if (key == "position.x") return assignNumber(v, position.x);
    if (key == "position.y") return assignNumber(v, position.y);
    if (key == "bounds") return assign(v, bounds);
    if (key == "bounds.origin") return assign(v, bounds.origin);
    if (key == "bounds.size") return assign(v, bounds.size);
    if (key == "bounds.size.width") return assignNumber(v, bounds.size.width);
    if (key == "bounds.size.height") return assignNumber(v, bounds.size.height);
    if (key == "anchorPoint") return assign(v, anchorPoint);
    if (key == "zPosition") return assignNumber(v, zPosition);
    // Takes numbers as well as flags: anything but 0 hides the layer, even a value of 0.3 part way
    // through an animation.
    if (key == "hidden") {
        auto n = asNumber(v);
        if (n) hidden = *n != 0;
        return n.has_value();
    }
    if (key == "backgroundColor") return toColor(v, backgroundColor);
    if (key == "borderColor") return toColor(v, borderColor);
    if (key == "borderWidth") return assignNumber(v, borderWidth);
    if (key == "cornerRadius") return assignNumber(v, cornerRadius);
    if (key == "shadowColor") return toColor(v, shadowColor);
    if (key == "shadowOpacity") return assignNumber(v, shadowOpacity);
    if (key == "shadowRadius") return assignNumber(v, shadowRadius);
    if (key == "shadowOffset") return assign(v, shadowOffset);
    if (key == "sublayerTransform") return assign(v, sublayerTransform);
    if (key == "transform") return assign(v, transform);
    if (key.rfind("transform.", 0) == 0) return setTransformValue(transform, key.substr(10), v);
    // An unknown key is refused, which changeValue relies on to stop before it adds an animation.
    return false;
}

// Sets the model value at once and, if the transaction allows it, adds an animation that leads up
// to it. The result tells only whether the value was accepted.
bool Layer::changeValue(const std::string& key, const AnimValue& v) {
    // The animation starts from what is shown now, so a change that interrupts a running one
    // continues from where the layer stands instead of jumping back to the old model value.
    AnimValue shown = presentation()->value(key);
    // Must come after the shown value is read: with no animation running, the presentation would
    // already give the new value and there would be nothing to animate.
    if (!setValue(key, v)) return false;
    double duration = Transaction::animationDuration();
    if (Transaction::disableActions() || duration <= 0) return true;
    auto implicit = BasicAnimation::make(key);
    implicit->fromValue = std::move(shown);
    // Read back from the layer and not taken from `v`, so it has the field's own type: a number
    // given for "hidden" comes back as a bool.
    implicit->toValue = value(key);
    implicit->duration = duration;
    implicit->timingFunction = Transaction::animationTimingFunction();
    // The key path doubles as the animation key, so a second change to the same property replaces
    // the running animation instead of adding to it.
    addAnimation(implicit, key);
    return true;
}

// ---- Drawing and description

namespace {
// Indexed by the enum's value, so the names must stay in the order of ContentsGravity.
const char* gravityName(ContentsGravity g) {
    static const char* names[] = {"center", "top", "bottom", "left", "right", "topLeft", "topRight", "bottomLeft",
                                  "bottomRight", "resize", "resizeAspect", "resizeAspectFill"};
    return names[static_cast<int>(g)];
}
}  // namespace

namespace {

// Builds the outline by hand only when some corners are square; otherwise it uses the ready-made
// rectangle or rounded rectangle. A rectangle that is null after the inset gives an empty path.
Path roundedRectPath(const CGRect& bounds, double cornerRadius, unsigned maskedCorners, double inset) {
    CGRect r = bounds.insetBy(inset, inset);
    if (r.isNull()) return {};
    // The radius shrinks with the inset so that inner and outer curves share a centre: 10 inset by
    // 4 leaves 6. It is also held to half the shorter side, so 30 on a 100 by 20 box becomes 10.
    double radius = std::clamp(cornerRadius - inset, 0.0, std::min(r.width(), r.height()) / 2);
    // Also catches NaN, which passes through the clamp unchanged.
    if (!std::isfinite(radius) || radius <= 0) return Path::rect(r);
    if ((maskedCorners & allCorners) == allCorners) return Path::roundedRect(r, radius);
    // The usual control point distance with which one cubic curve approximates a quarter circle.
    const double k = 0.5522847498 * radius;
    auto rounded = [maskedCorners](unsigned corner) { return (maskedCorners & corner) != 0; };
    double x0 = r.minX(), x1 = r.maxX(), y0 = r.minY(), y1 = r.maxY();
    double tl = rounded(minXMinYCorner) ? radius : 0, tr = rounded(maxXMinYCorner) ? radius : 0;
    double bl = rounded(minXMaxYCorner) ? radius : 0, br = rounded(maxXMaxYCorner) ? radius : 0;
    Path p;
    // Runs along the top edge, down the right side and back round. A square corner has a radius of
    // 0, so its straight edges meet in the corner and the curve is skipped.
    p.moveTo({x0 + tl, y0});
    p.lineTo({x1 - tr, y0});
    if (tr > 0) p.curveTo({x1 - tr + k, y0}, {x1, y0 + tr - k}, {x1, y0 + tr});
    p.lineTo({x1, y1 - br});
    if (br > 0) p.curveTo({x1, y1 - br + k}, {x1 - br + k, y1}, {x1 - br, y1});
    p.lineTo({x0 + bl, y1});
    if (bl > 0) p.curveTo({x0 + bl - k, y1}, {x0, y1 - bl + k}, {x0, y1 - bl});
    p.lineTo({x0, y0 + tl});
    if (tl > 0) p.curveTo({x0, y0 + tl - k}, {x0 + tl - k, y0}, {x0 + tl, y0});
    p.closeSubpath();
    return p;
}

}  // namespace

// Keeps two paths, one for no inset and one for any other, so that switching between the two does
// not rebuild them. The reference may die when a later call finds changed geometry, so it should
// not be held on to.
const Path& Layer::roundedBoundsPath(double inset) const {
    BoundsPath& kept = boundsPaths_[inset == 0 ? 0 : 1];
    // Compared bit for bit: a NaN in the geometry makes a new path each time rather than a stale one.
    auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    if (!kept.path || !same(kept.bounds.origin.x, bounds.origin.x) || !same(kept.bounds.origin.y, bounds.origin.y) ||
        !same(kept.bounds.size.width, bounds.size.width) || !same(kept.bounds.size.height, bounds.size.height) ||
        !same(kept.radius, cornerRadius) || !same(kept.inset, inset) || kept.corners != maskedCorners)
        kept = {bounds, cornerRadius, inset, maskedCorners,
                std::make_shared<const Path>(roundedRectPath(bounds, cornerRadius, maskedCorners, inset))};
    return *kept.path;
}

// Where the picture goes in the layer's coordinates, or none without a valid picture. Its size in
// points comes from the layer's contentsScale, with 1 standing in for a scale that is not positive
// and finite.
std::optional<CGRect> Layer::contentsRect() const {
    if (!contents || !contents->isValid()) return std::nullopt;
    double scale = contentsScale > 0 && std::isfinite(contentsScale) ? contentsScale : 1;
    CGSize img{contents->bitmap().width() / scale, contents->bitmap().height() / scale};
    CGRect b = bounds;
    double w = img.width, h = img.height;
    if (contentsGravity == ContentsGravity::resize) return b;
    if (contentsGravity == ContentsGravity::resizeAspect || contentsGravity == ContentsGravity::resizeAspectFill) {
        // The lower bound avoids dividing by a zero side.
        double sx = b.width() / std::max(w, 1e-9), sy = b.height() / std::max(h, 1e-9);
        // A picture of 200 by 100 in bounds of 100 by 100 has ratios of 0.5 and 1. Fitting takes
        // 0.5 and gives 100 by 50 with bands above and below; filling takes 1 and keeps 200 by
        // 100, standing out 50 on the left and right.
        double s = contentsGravity == ContentsGravity::resizeAspect ? std::min(sx, sy) : std::max(sx, sy);
        w *= s;
        h *= s;
    }
    // Starts out centred; the cases below override only the axis they pin to an edge, so `top`
    // stays centred across.
    double x = b.midX() - w / 2, y = b.midY() - h / 2;
    switch (contentsGravity) {
    case ContentsGravity::top: y = b.minY(); break;
    case ContentsGravity::bottom: y = b.maxY() - h; break;
    case ContentsGravity::left: x = b.minX(); break;
    case ContentsGravity::right: x = b.maxX() - w; break;
    case ContentsGravity::topLeft: x = b.minX(); y = b.minY(); break;
    case ContentsGravity::topRight: x = b.maxX() - w; y = b.minY(); break;
    case ContentsGravity::bottomLeft: x = b.minX(); y = b.maxY() - h; break;
    case ContentsGravity::bottomRight: x = b.maxX() - w; y = b.maxY() - h; break;
    default: break;
    }
    return CGRect(x, y, w, h);
}

const Image& Layer::contentsAsDrawn(GraphicsContext& ctx, const CGRect& place) const {
    // Filtering a picture down (an application's icon of 256 pixels shown in 80) costs far more than
    // copying one of the right size: the smaller picture is made once for the size it shows at and
    // kept while the contents and that size stay.
    const AffineTransform m = ctx.ctm();
    const Bitmap& from = contents->bitmap();
    // Under a rotation or shear, a and d alone do not give the size in pixels, so the full picture
    // is drawn.
    if (m.c != 0 || m.b != 0) return *contents;
    // The size in pixels: a place 80 points wide under a scale of 2 needs 160. A mirrored axis has
    // a negative factor, hence the absolute value.
    const double w = std::abs(place.width() * m.a), h = std::abs(place.height() * m.d);
    // The full picture is used when the size is not finite, is below one pixel, or is not small
    // enough against the original for a copy to be made.
    if (!std::isfinite(w + h) || w < 1 || h < 1 || w > kShrunkContents * from.width() || h > kShrunkContents * from.height())
        return *contents;
    const int pw = int(std::lround(w)), ph = int(std::lround(h));
    // Sizes are compared after rounding, so widths of 79.6 and 80.2 share one copy of 80. A
    // different surface or rounded size replaces the copy, and with it the image an earlier call
    // returned.
    if (!shrunk_ || shrunk_->from.surface() != from.surface() || shrunk_->width != pw || shrunk_->height != ph)
        shrunk_ = std::make_shared<ShrunkContents>(ShrunkContents{from, pw, ph, contents->scaled(CGSize{double(pw), double(ph)}, 1)});
    return shrunk_->image;
}

void Layer::drawContents(GraphicsContext& ctx, double) const {
    const std::optional<CGRect> place = contentsRect();
    if (!place) return;
    const Image& image = contentsAsDrawn(ctx, *place);
    // Filling usually stands out of the bounds on one axis, so it is clipped to them; the clip is
    // undone straight away so that later drawing is not cut. Other gravities are drawn unclipped
    // here.
    if (contentsGravity == ContentsGravity::resizeAspectFill) {
        ctx.saveGState();
        ctx.clipToRect(bounds);
        ctx.draw(image, *place);
        ctx.restoreGState();
        return;
    }
    ctx.draw(image, *place);
}

// None means that the extent is not known. typeid looks at the object's real type, so a subclass
// gets none unless it overrides this.
std::optional<CGRect> Layer::ownDrawingBox() const {
    // A type of its own may draw anything in its drawContents: only the types that say where they
    // draw are boxed.
    if (typeid(*this) != typeid(Layer)) return std::nullopt;
    return boundsAndContentsBox();
}

// With bounds of 100 by 100 at the origin and a centred picture of 200 by 50, the picture starts
// at (-50, 25) and the box becomes (-50, 0, 200, 100).
CGRect Layer::boundsAndContentsBox() const {
    // The background and the border lie inside the bounds; contents by gravity may stand out of them
    // (an aspect fill is clipped to them).
    CGRect box = bounds.standardized();
    if (auto place = contentsRect(); place && contentsGravity != ContentsGravity::resizeAspectFill)
        box = box.unionWith(place->standardized());
    return box;
}

// Beyond the type and the frame, which are always written, values are written only where they
// differ from the plain case, so dumps stay short. Sublayers and the mask are not described here.
void Layer::describe(nlohmann::json& out) const {
    using namespace graphics_json;
    out["type"] = typeName();
    if (!name.empty()) out["name"] = name;
    out["frame"] = of(frame());
    // The size normally shows in the frame, so bounds are added only when their origin is shifted.
    if (bounds.origin != CGPoint{}) out["bounds"] = of(bounds);
    if (anchorPoint != CGPoint{0.5, 0.5}) out["anchorPoint"] = of(anchorPoint);
    if (zPosition != 0) out["zPosition"] = num(zPosition);
    if (!transform.isIdentity()) out["transform"] = of(transform);
    if (!sublayerTransform.isIdentity()) out["sublayerTransform"] = of(sublayerTransform);
    if (opacity != 1) out["opacity"] = num(opacity);
    if (hidden) out["hidden"] = true;
    if (backgroundColor) out["backgroundColor"] = of(backgroundColor);
    if (borderWidth != 0) {
        out["borderWidth"] = num(borderWidth);
        out["borderColor"] = of(borderColor);
    }
    if (cornerRadius != 0) out["cornerRadius"] = num(cornerRadius);
    // Corner choices have no effect without a radius, so they are left out then.
    if (cornerRadius != 0 && maskedCorners != allCorners) out["maskedCorners"] = maskedCorners;
    if (masksToBounds) out["masksToBounds"] = true;
    if (shadowOpacity != 0) {
        out["shadow"] = {{"color", of(shadowColor)}, {"opacity", num(shadowOpacity)}, {"radius", num(shadowRadius)},
                         {"offset", of(shadowOffset)}};
    }
    if (!filters.empty()) {
        auto& list = out["filters"] = nlohmann::json::array();
        for (const auto& f : filters) list.push_back({{"name", f.name}, {"inputRadius", num(f.inputRadius)}});
    }
    // The size is that of the bitmap in pixels, not in points.
    if (contents) out["contents"] = {{"size", of(CGSize{double(contents->bitmap().width()), double(contents->bitmap().height())})},
                                     {"gravity", gravityName(contentsGravity)}};
    if (speed != 1) out["speed"] = num(speed);
    if (timeOffset != 0) out["timeOffset"] = num(timeOffset);
}

}  // namespace vorn
