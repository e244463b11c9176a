#include "Platform/graphics/LayerDamage.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <typeinfo>
#include <variant>

#include "Platform/graphics/Animation.h"
#include "Platform/graphics/EmitterLayer.h"
#include "Platform/graphics/Layer.h"
#include "Platform/graphics/MediaTime.h"
#include "Platform/graphics/ShapeLayer.h"

namespace vorn::LayerDamage {

namespace {

// A layer's rectangle in its superlayer's bounds coordinates, as the renderer places it.
CGRect intoSuperlayer(const Layer& l, const CGRect& r) {
    const CGRect local = r.offsetBy(-l.bounds.origin.x - l.anchorPoint.x * l.bounds.size.width,
                                    -l.bounds.origin.y - l.anchorPoint.y * l.bounds.size.height);
    return l.transform.apply(local).offsetBy(l.position.x, l.position.y);
}

double own(const Layer& l) {
    double r = 0;
    if (l.shadowOpacity > 0 && l.shadowColor && l.shadowColor->alpha > 0)
        r += 3 * std::max(0.0, l.shadowRadius) + std::abs(l.shadowOffset.width) + std::abs(l.shadowOffset.height);
    for (const LayerFilter& f : l.filters)
        if (std::isfinite(f.inputRadius) && f.inputRadius > 0) r += 3 * f.inputRadius;
    if (const auto* shape = dynamic_cast<const ShapeLayer*>(&l); shape && shape->strokeColor)
        r += std::max(0.0, shape->lineWidth);
    return std::isfinite(r) ? r : 1e6;
}

// Whether every animation `l` holds (in effect, or kept after its end) leaves where it and its
// sublayers draw as the model says. One that cannot be looked up (held without a key) may do anything.
bool holdsInPlace(const Layer& l) {
    if (!l.hasAnimations()) return true;
    Layer& reader = const_cast<Layer&>(l);  // animation() only reads
    const auto keys = l.animationKeysAtLocalTime(l.localTime(currentMediaTime()));
    if (keys.empty()) return false;
    for (const std::string& key : keys) {
        auto a = reader.animation(key);
        if (!a) return false;
        for (const std::string& path : a->keyPaths())
            if (!inPlace(path)) return false;
    }
    return true;
}

// A rectangle in `layer`'s bounds coordinates, in its root's; none past an animation that may move
// it, a sublayer transform, or a number that is not finite.
std::optional<CGRect> toRoot(const Layer& layer, CGRect r) {
    for (const Layer* l = &layer; l; l = l->superlayer()) {
        if (!holdsInPlace(*l)) return std::nullopt;
        r = intoSuperlayer(*l, r);
        if (l->superlayer() && !l->superlayer()->sublayerTransform.isIdentity()) return std::nullopt;
    }
    if (!std::isfinite(r.origin.x + r.origin.y + r.size.width + r.size.height)) return std::nullopt;
    return r;
}

// Adds where `layer` draws, and with `below` where every layer under it draws too; false when a
// place cannot be told. A shape layer whose fill or stroke alone changes draws only inside its
// subpaths: a rail of segments along the edges of a screen changes those, not the screen between.
bool addPlaces(const Layer& layer, bool below, bool bodyOnly, std::vector<CGRect>& places) {
    if (dynamic_cast<const EmitterLayer*>(&layer)) return false;
    const auto* shape = dynamic_cast<const ShapeLayer*>(&layer);
    if (shape && shape->path && bodyOnly) {
        for (const CGRect& box : shape->path->partBoxes()) {
            auto r = toRoot(layer, box);
            if (!r) return false;
            places.push_back(*r);
        }
    } else {
        // A shape layer's background fills its bounds, wherever its path lies.
        auto r = placeInRoot(layer);
        auto b = toRoot(layer, layer.bounds);
        if (!r || !b) return false;
        places.push_back(*r);
        if (shape) places.push_back(*b);
    }
    if (below)
        for (const auto& s : layer.sublayers())
            if (!addPlaces(*s, true, false, places)) return false;
    return true;
}

// The frame rate one animation needs (0: every frame of the display).
double framesFor(const Animation& a) {
    const FrameRateRange& range = a.preferredFrameRateRange;
    if (!range.isDefault()) return range.preferred > 0 ? range.preferred : std::max(0.0f, range.maximum);
    const auto keys = a.keyPaths();
    const bool fade = !keys.empty() && std::all_of(keys.begin(), keys.end(), [](const std::string& k) { return inPlace(k); });
    return fade && a.effectiveDuration() >= 1 ? slowFadeFrameRate(a) : 0;
}

// Whether the picture of a frame of `a` is a blend of the pictures at its ends: a basic animation of
// a colour key, once and at its own pace, between two colours of one alpha (so that what is drawn,
// premultiplied, is linear in its progress).
bool blendable(const Animation& a) {
    static const std::set<std::string> keys{"fillColor", "strokeColor", "backgroundColor", "borderColor"};
    if (typeid(a) != typeid(BasicAnimation)) return false;
    const auto& fade = static_cast<const BasicAnimation&>(a);
    if (!keys.count(fade.keyPath) || !fade.fromValue || !fade.toValue) return false;
    const auto* from = std::get_if<Color>(&*fade.fromValue);
    const auto* to = std::get_if<Color>(&*fade.toValue);
    return from && to && from->alpha == to->alpha && fade.speed == 1 && fade.timeOffset == 0 && !fade.autoreverses &&
           fade.activeDuration() == fade.effectiveDuration();
}

// The search for one linear fade over a whole tree: given up at the first animation that is not
// one, or that keeps another clock.
struct FadeSearch {
    bool linear = true;
    std::optional<LinearFade> fade;
    double firstBegin = 0;
    void join(double begin, double duration, const TimingFunction& curve) {
        constexpr double kTogether = 1e-3;  // begun in one turn of the loop
        if (!fade) {
            fade = LinearFade{begin, begin + duration, duration, curve};
            firstBegin = begin;
            return;
        }
        if (std::abs(duration - fade->duration) > 1e-9 || !(curve == fade->curve) || std::abs(begin - firstBegin) > kTogether)
            linear = false;
        fade->from = std::max(fade->from, begin);
        fade->to = std::min(fade->to, begin + duration);
    }
};

void walk(const Layer& l, double mediaTime, bool inMask, Animated& out, bool& everyFrame, FadeSearch& search) {
    // A layer that draws what its own clock says, with no animation to tell of it.
    if (dynamic_cast<const EmitterLayer*>(&l)) search.linear = false;
    if (l.speed != 0 && l.hasAnimations()) {
        const double t = l.localTime(mediaTime);
        bool running = false, moves = false, wholeLayer = false;
        // Every animation the layer holds must be a blendable fade under way (not one waiting, kept
        // after its end or without a key), on a layer whose time runs as the media's does.
        const bool mediaPace = std::abs(l.localTime(mediaTime + 1) - t - 1) < 1e-9;
        size_t fading = 0;
        Layer& reader = const_cast<Layer&>(l);  // animation() only reads
        for (const std::string& key : l.animationKeysAtLocalTime(t)) {
            auto a = reader.animation(key);
            if (!a || a->speed == 0 || a->hasEnded(t)) continue;
            running = true;
            if (search.linear && mediaPace && !inMask && blendable(*a) && a->sample(t)) {
                ++fading;
                search.join(a->beginTime - (t - mediaTime), a->effectiveDuration(), a->timingFunction.value_or(TimingFunction()));
            }
            const double fps = framesFor(*a);
            if (fps <= 0) everyFrame = true;
            out.framesPerSecond = std::max(out.framesPerSecond, fps);
            for (const std::string& path : a->keyPaths()) {
                moves = moves || !inPlace(path);
                // An opacity fades the sublayers too; a background or border lies outside a path.
                wholeLayer = wholeLayer || path == "opacity" || path == "backgroundColor" || path == "borderColor";
            }
        }
        if (fading != l.animationCount()) search.linear = false;
        if (running) {
            out.any = true;
            if (out.places && (moves || inMask || !addPlaces(l, wholeLayer, !wholeLayer, *out.places)))
                out.places.reset();
        }
    }
    for (const auto& s : l.sublayers()) walk(*s, mediaTime, inMask, out, everyFrame, search);
    if (l.mask()) walk(*l.mask(), mediaTime, true, out, everyFrame, search);
}

// The largest own reach among the layers under `l` that may draw into `part` (root coordinates):
// those whose rectangle, widened by their own reach and by `around`, meets it, and those whose
// rectangle cannot be told (a group with sublayers that may draw anywhere, a layer that may move).
void reachInto(const Layer& l, const CGRect& part, double around, double& out) {
    const double r = own(l);
    if (r > out) {
        std::optional<CGRect> box;
        if (l.masksToBounds) box = l.bounds;
        else if (l.sublayers().empty()) box = l.ownDrawingBox();
        if (box) box = toRoot(l, *box);
        if (!box || box->insetBy(-(r + around), -(r + around)).intersects(part)) out = r;
    }
    for (const auto& s : l.sublayers()) reachInto(*s, part, around, out);
    // What a mask does to its host is not boxed: its reach counts wherever it is.
    if (l.mask()) out = std::max(out, reach(*l.mask()));
}

}  // namespace

std::optional<CGRect> placeInRoot(const Layer& layer) {
    if (dynamic_cast<const EmitterLayer*>(&layer)) return std::nullopt;
    CGRect r = layer.bounds;
    if (const auto* shape = dynamic_cast<const ShapeLayer*>(&layer); shape && shape->path)
        r = shape->path->boundingBox();
    return toRoot(layer, r);
}

bool inPlace(const std::string& keyPath) {
    static const std::set<std::string> keys{"opacity",     "backgroundColor", "borderColor", "fillColor",
                                            "strokeColor", "foregroundColor", "colors"};
    return keys.count(keyPath) != 0;
}

Animated animated(const Layer& root, double mediaTime) {
    Animated out;
    out.places.emplace();
    bool everyFrame = false;
    FadeSearch search;
    walk(root, mediaTime, false, out, everyFrame, search);
    if (everyFrame) out.framesPerSecond = 0;
    if (!out.any) out.places.emplace();
    // The picture at its end is drawn a little before it, while every fade still shows.
    constexpr double kBeforeEnd = 1e-4;
    if (out.any && out.places && search.linear && search.fade && search.fade->from <= mediaTime &&
        mediaTime < search.fade->to - kBeforeEnd) {
        out.fade = search.fade;
        out.fade->to -= kBeforeEnd;
    }
    return out;
}

double LinearFade::weight(double mediaTime) const {
    const auto at = [&](double t) { return curve.evaluate(std::clamp((t - from) / duration, 0.0, 1.0)); };
    const double whole = at(to);
    return whole > 0 ? std::clamp(at(mediaTime) / whole, 0.0, 1.0) : 1.0;
}

double LinearFade::nextStep(double mediaTime, double step) const {
    if (mediaTime >= to) return to;
    const double start = weight(mediaTime);
    const auto far = [&](double t) { return std::abs(weight(t) - start) >= step; };
    // The first of some even samples that is as far (a curve may turn back), then halves of the
    // interval before it.
    constexpr int kSamples = 64;
    double before = mediaTime, after = to;
    for (int i = 1; i <= kSamples; ++i) {
        const double t = mediaTime + (to - mediaTime) * i / kSamples;
        if (far(t)) {
            after = t;
            break;
        }
        before = t;
    }
    if (!far(after)) return to;
    for (int i = 0; i < 30 && after - before > 1e-5; ++i) {
        const double mid = (before + after) / 2;
        (far(mid) ? after : before) = mid;
    }
    return after;
}

double reach(const Layer& root) {
    double r = own(root);
    for (const auto& s : root.sublayers()) r = std::max(r, reach(*s));
    if (root.mask()) r = std::max(r, reach(*root.mask()));
    return r;
}

double slowFadeFrameRate(const Animation& fade) {
    if (dynamic_cast<const KeyframeAnimation*>(&fade)) return kSlowFadeFrameRate;
    // How fast the curve climbs at its steepest, from its progress over small steps, and a little
    // over for what lies between them.
    const TimingFunction curve = fade.timingFunction.value_or(TimingFunction());
    constexpr int kSteps = 64;
    double steepest = 1;
    for (int i = 0; i < kSteps; ++i)
        steepest = std::max(steepest, (curve.evaluate((i + 1.0) / kSteps) - curve.evaluate(double(i) / kSteps)) * kSteps);
    const double rate = std::ceil(1.05 * steepest / (kLargestFadeStep * fade.effectiveDuration()));
    return std::isfinite(rate) ? std::clamp(rate, kSlowestFadeFrameRate, kSlowFadeFrameRate) : kSlowFadeFrameRate;
}

double reachNear(const Layer& root, const CGRect& part, double treeReach) {
    double out = 0;
    if (treeReach > 0) reachInto(root, part, treeReach, out);
    return out;
}

}  // namespace vorn::LayerDamage
