#pragma once
// Explicit animations in the manner of Core Animation: basic, keyframe, spring and group animations
// of layer properties named by key path, with media timing (begin time, duration, speed, time
// offset, repeat, autoreverse, fill mode) and timing curves. An animation changes only what a
// layer's presentation shows; the model value stays as set.
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/graphics/AnimValue.h"
#include "Platform/graphics/FrameRateRange.h"
#include "Platform/graphics/TimingFunction.h"

namespace vorn {

class Layer;

enum class FillMode { removed, forwards, backwards, both };

class Animation {
public:
    virtual ~Animation() = default;
    virtual std::shared_ptr<Animation> copy() const = 0;

    // Media timing. A begin time of 0 is replaced by the layer's current time when added; a
    // duration of 0 means 0.25 s; a repeat count of INFINITY repeats for ever.
    double beginTime = 0;
    double duration = 0;
    double speed = 1;
    double timeOffset = 0;
    double repeatCount = 0;
    double repeatDuration = 0;
    bool autoreverses = false;
    FillMode fillMode = FillMode::removed;
    bool removedOnCompletion = true;
    std::optional<TimingFunction> timingFunction;
    // The rates the animation asks to be drawn at; copies keep it.
    FrameRateRange preferredFrameRateRange;

    double effectiveDuration() const { return duration > 0 && std::isfinite(duration) ? duration : 0.25; }
    // The time from the begin time to the end of the last repetition (INFINITY for ever).
    double activeDuration() const;
    // True once the active period is over at `parentTime` (the time of the layer it is on).
    bool hasEnded(double parentTime) const;

    struct Sample {
        double fraction;  // elapsed part of one simple duration, 0…1, before the timing curve
        double seconds;   // the same in seconds
    };
    // Where the animation stands at `parentTime`; nothing when it has no effect then.
    std::optional<Sample> sample(double parentTime) const;

    // Writes the animated values into `presentation` at `parentTime`.
    virtual void apply(Layer& presentation, double parentTime) const = 0;
    // Key paths this animation changes.
    virtual std::vector<std::string> keyPaths() const = 0;
};

class PropertyAnimation : public Animation {
public:
    std::string keyPath;
    std::vector<std::string> keyPaths() const override { return {keyPath}; }
};

class BasicAnimation : public PropertyAnimation {
public:
    static std::shared_ptr<BasicAnimation> make(std::string keyPath);
    std::shared_ptr<Animation> copy() const override { return std::make_shared<BasicAnimation>(*this); }

    // Unset ends take the layer's current value (CABasicAnimation's nil from- or to-value).
    std::optional<AnimValue> fromValue;
    std::optional<AnimValue> toValue;
    std::optional<AnimValue> byValue;

    void apply(Layer& presentation, double parentTime) const override;

protected:
    // Progress from the from-value (0) to the to-value (1) at a sample.
    virtual double progress(const Sample& s) const;
};

// A damped spring from the from-value to the to-value; progress may overshoot 1.
class SpringAnimation : public BasicAnimation {
public:
    static std::shared_ptr<SpringAnimation> make(std::string keyPath);
    std::shared_ptr<Animation> copy() const override { return std::make_shared<SpringAnimation>(*this); }

    double mass = 1;
    double stiffness = 100;
    double damping = 10;
    double initialVelocity = 0;  // in units of the whole change per second, towards the target

    // Spring progress after `seconds` (0 at rest at the start, settling at 1).
    double springProgress(double seconds) const;
    // Time until the spring stays within 0.1 % of its target.
    double settlingDuration() const;

protected:
    double progress(const Sample& s) const override { return springProgress(s.seconds); }
};

class KeyframeAnimation : public PropertyAnimation {
public:
    enum class CalculationMode { linear, discrete };
    static std::shared_ptr<KeyframeAnimation> make(std::string keyPath);
    std::shared_ptr<Animation> copy() const override { return std::make_shared<KeyframeAnimation>(*this); }

    std::vector<AnimValue> values;
    std::vector<double> keyTimes;  // empty: evenly spaced
    std::vector<TimingFunction> timingFunctions;  // one per segment, optional
    CalculationMode calculationMode = CalculationMode::linear;

    // The value at an elapsed fraction 0…1 (after the animation's own timing curve); nothing when
    // there are no values.
    std::optional<AnimValue> valueAt(double fraction) const;
    void apply(Layer& presentation, double parentTime) const override;
};

class AnimationGroup : public Animation {
public:
    static std::shared_ptr<AnimationGroup> make();
    std::shared_ptr<Animation> copy() const override;

    // Timed within the group: their parent time is the group's elapsed time in seconds.
    std::vector<std::shared_ptr<Animation>> animations;

    void apply(Layer& presentation, double parentTime) const override;
    std::vector<std::string> keyPaths() const override;
};

}  // namespace vorn
