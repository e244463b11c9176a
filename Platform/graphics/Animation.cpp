/*
 * Turns a layer's time into animated values. sample() maps parent time through begin time, speed,
 * repeats and fill mode to a position within one simple duration; each apply() turns that position
 * into progress and writes a value into the presentation layer. Groups pass their own elapsed time
 * down as the parent time of their children. Basic animations read the presentation before writing
 * it, so the order in which animations are applied affects the result.
 */
#include "Platform/graphics/Animation.h"

#include <algorithm>

#include "Platform/graphics/Layer.h"

namespace vorn {

// A repeat count wins over a repeat duration. With a duration of 2 s, autoreverse and a count of
// 1.5, one period is 4 s and the active time 6 s.
double Animation::activeDuration() const {
    double period = effectiveDuration() * (autoreverses ? 2 : 1);
    if (repeatCount > 0) return std::isinf(repeatCount) ? INFINITY : period * repeatCount;
    if (repeatDuration > 0) return repeatDuration;
    return period;
}

// Speed scales elapsed time: 1 s of active time at speed 2 ends 0.5 s after the begin time. At
// speed 0 or with endless repeats it does not end.
bool Animation::hasEnded(double parentTime) const {
    double active = activeDuration();
    if (std::isinf(active)) return false;
    double s = std::isfinite(speed) ? speed : 1;
    if (s == 0) return false;
    return (parentTime - beginTime) * s >= active;
}

std::optional<Animation::Sample> Animation::sample(double parentTime) const {
    double d = effectiveDuration();
    double period = d * (autoreverses ? 2 : 1);
    double active = activeDuration();
    double s = std::isfinite(speed) ? speed : 1;
    double a = (parentTime - beginTime) * s;
    bool backwards = fillMode == FillMode::backwards || fillMode == FillMode::both;
    bool forwards = fillMode == FillMode::forwards || fillMode == FillMode::both;
    bool atEnd = false;
    if (!std::isfinite(a)) return std::nullopt;
    if (a < 0) {
        if (!backwards) return std::nullopt;
        a = 0;
    } else if (a >= active) {
        if (!forwards) return std::nullopt;
        a = active;
        atEnd = true;
    }
    double t = a + (std::isfinite(timeOffset) ? timeOffset : 0);
    double local = std::fmod(t, period);
    // fmod keeps the sign of its argument, so a negative time offset needs one period added.
    if (local < 0) local += period;
    // With duration 1 and two repeats, the hold is at 2 s, where fmod gives 0. Without this line
    // the layer would jump back to the start value instead of holding the end value.
    if (atEnd && local == 0 && t > 0) local = period;  // held at the end of the last repetition
    double simple = local;
    // The way back mirrors the way out: with d = 1, a local time of 1.25 becomes 0.75. Held at the
    // full period of 2, it becomes 0, the start value.
    if (autoreverses && local > d) simple = 2 * d - local;
    simple = std::clamp(simple, 0.0, d);
    // effectiveDuration() is above zero, so the division is defined.
    return Sample{simple / d, simple};
}

// ---- Basic and spring

std::shared_ptr<BasicAnimation> BasicAnimation::make(std::string keyPath) {
    auto a = std::make_shared<BasicAnimation>();
    a->keyPath = std::move(keyPath);
    return a;
}

double BasicAnimation::progress(const Sample& s) const {
    return timingFunction ? timingFunction->evaluate(s.fraction) : s.fraction;
}

void BasicAnimation::apply(Layer& presentation, double parentTime) const {
    auto s = sample(parentTime);
    if (!s) return;
    // Taken from the presentation, so it includes what animations applied before this one have
    // written.
    AnimValue current = presentation.value(keyPath);
    AnimValue from, to;
    if (fromValue) {
        from = *fromValue;
        // A to-value takes precedence over a by-value. From 10 by 5 runs from 10 to 15; from 10
        // alone runs from 10 to the current value.
        to = toValue ? *toValue : byValue ? addValues(from, *byValue) : current;
    } else if (toValue) {
        from = current;
        to = *toValue;
    } else {
        from = current;
        to = byValue ? addValues(current, *byValue) : current;
    }
    presentation.setValue(keyPath, interpolate(from, to, progress(*s)));
}

std::shared_ptr<SpringAnimation> SpringAnimation::make(std::string keyPath) {
    auto a = std::make_shared<SpringAnimation>();
    a->keyPath = std::move(keyPath);
    return a;
}

// Solves the damped spring in closed form for x, the remaining distance, with x = 1 at the start.
// It depends on seconds alone, so the animation's duration does not stretch the curve but cuts it
// off.
double SpringAnimation::springProgress(double t) const {
    if (t <= 0) return 0;
    double m = mass > 0 && std::isfinite(mass) ? mass : 1;
    double k = stiffness > 0 && std::isfinite(stiffness) ? stiffness : 100;
    double c = damping >= 0 && std::isfinite(damping) ? damping : 0;
    // Negated because speed towards the target makes x shrink.
    double v0 = -(std::isfinite(initialVelocity) ? initialVelocity : 0);
    // zeta is the damping ratio. The defaults (mass 1, stiffness 100, damping 10) give w0 = 10 and
    // zeta = 0.5, so the spring oscillates; damping 20 gives exactly 1.
    double w0 = std::sqrt(k / m), zeta = c / (2 * std::sqrt(k * m));
    double x;  // displacement from the target, 1 at the start
    if (zeta < 1) {
        double wd = w0 * std::sqrt(1 - zeta * zeta);
        // Chosen so that the slope of x at t = 0 equals v0.
        double b = (v0 + zeta * w0) / wd;
        x = std::exp(-zeta * w0 * t) * (std::cos(wd * t) + b * std::sin(wd * t));
    } else if (zeta == 1) {
        x = std::exp(-w0 * t) * (1 + (v0 + w0) * t);
    } else {
        double root = std::sqrt(zeta * zeta - 1);
        double r1 = -w0 * (zeta - root), r2 = -w0 * (zeta + root);
        // c1 + c2 = 1 fixes the start position and c1·r1 + c2·r2 = v0 the start speed.
        double c2 = (v0 - r1) / (r2 - r1), c1 = 1 - c2;
        x = c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t);
    }
    return 1 - x;
}

double SpringAnimation::settlingDuration() const {
    const double step = 1.0 / 240, limit = 60;
    double last = 0;
    // Scans the full 60 s rather than stopping at the first sample within tolerance, because an
    // oscillating spring crosses its target and leaves it again. An undamped spring therefore
    // gives about 60.
    for (double t = 0; t <= limit; t += step)
        if (std::abs(1 - springProgress(t)) >= 0.001) last = t + step;
    return last;
}

// ---- Keyframes

std::shared_ptr<KeyframeAnimation> KeyframeAnimation::make(std::string keyPath) {
    auto a = std::make_shared<KeyframeAnimation>();
    a->keyPath = std::move(keyPath);
    return a;
}

std::optional<AnimValue> KeyframeAnimation::valueAt(double f) const {
    size_t n = values.size();
    if (n == 0) return std::nullopt;
    if (n == 1) return values[0];
    // A timing curve may overshoot; keyframes hold their end values instead of extrapolating.
    f = std::clamp(f, 0.0, 1.0);
    if (calculationMode == CalculationMode::discrete) {
        // Value i holds from its key time until the next one.
        std::vector<double> times = keyTimes;
        if (times.size() < n) {
            times.clear();
            // Spaced by n, not n - 1, so the last value also gets a share: four values start at 0,
            // 0.25, 0.5 and 0.75.
            for (size_t i = 0; i < n; ++i) times.push_back(static_cast<double>(i) / n);
        }
        size_t pick = 0;
        // The last key time reached wins. Just the first n times are read, so an extra closing
        // time does no harm.
        for (size_t i = 0; i < n; ++i)
            if (f >= times[i]) pick = i;
        return values[pick];
    }
    std::vector<double> times = keyTimes;
    // Linear mode needs exactly one time per value; with any other count the given times are
    // dropped for even spacing.
    if (times.size() != n) {
        times.clear();
        for (size_t i = 0; i < n; ++i) times.push_back(static_cast<double>(i) / (n - 1));
    }
    if (f <= times.front()) return values.front();
    if (f >= times.back()) return values.back();
    for (size_t i = 0; i + 1 < n; ++i) {
        if (f >= times[i] && f <= times[i + 1]) {
            double span = times[i + 1] - times[i];
            // With times 0, 0.5 and 1, f = 0.75 falls in the second segment at 0.5. Two equal key
            // times make a jump, taken as already completed.
            double local = span > 0 ? (f - times[i]) / span : 1;
            // Segments beyond the end of the curve list run linearly.
            if (i < timingFunctions.size()) local = timingFunctions[i].evaluate(local);
            return interpolate(values[i], values[i + 1], local);
        }
    }
    return values.back();
}

void KeyframeAnimation::apply(Layer& presentation, double parentTime) const {
    auto s = sample(parentTime);
    if (!s) return;
    double f = timingFunction ? timingFunction->evaluate(s->fraction) : s->fraction;
    if (auto v = valueAt(f)) presentation.setValue(keyPath, *v);
}

// ---- Groups

std::shared_ptr<AnimationGroup> AnimationGroup::make() { return std::make_shared<AnimationGroup>(); }

// Copying the group copies just the pointers, so each child is replaced by its own copy; otherwise
// a change to one group's child would show in the other.
std::shared_ptr<Animation> AnimationGroup::copy() const {
    auto g = std::make_shared<AnimationGroup>(*this);
    for (auto& a : g->animations)
        if (a) a = a->copy();
    return g;
}

void AnimationGroup::apply(Layer& presentation, double parentTime) const {
    auto s = sample(parentTime);
    if (!s) return;
    // Children see time within one simple duration of the group, so they start over with each
    // repeat and run backwards while the group autoreverses. A child's begin time counts from the
    // group's start, and its own fill mode decides what it shows outside its active time.
    double t = timingFunction ? timingFunction->evaluate(s->fraction) * effectiveDuration() : s->seconds;
    for (const auto& a : animations)
        if (a) a->apply(presentation, t);
}

// A key path animated by two children appears twice.
std::vector<std::string> AnimationGroup::keyPaths() const {
    std::vector<std::string> out;
    for (const auto& a : animations)
        if (a)
            for (auto& k : a->keyPaths()) out.push_back(k);
    return out;
}

}  // namespace vorn
