/*
 * Turns a state word and a run length into bar colours, widths and looping animations. Layout
 * builds the bars and set records the state and span; both then hand over to apply, which writes
 * each bar's resting look and its wave. A finished turn takes another path: flash paints over the
 * bars while flashUntil_ lies in the future, and apply returns early for that time. State changes
 * made meanwhile are still stored, and a run-loop timer calls apply at the end of the flash to
 * draw the latest one.
 */
#include "Vorn/instruments/StatusMeter.h"

#include "Platform/core/RunLoop.h"
#include "Platform/desk/NSWorkspace.h"
#include "Platform/graphics/Animation.h"
#include "Platform/graphics/Layer.h"
#include "Platform/graphics/MediaTime.h"
#include "Platform/graphics/TimingFunction.h"
#include "Platform/graphics/Transaction.h"
#include "Vorn/theme/PerfStill.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/instruments/StatusMeterRules.h"

namespace vorn {

namespace R = StatusMeterRules;

namespace {

bool reduceMotion() { return NSWorkspace::shared().accessibilityDisplayShouldReduceMotion(); }

std::shared_ptr<BasicAnimation> widthAnimation(double from, double to) {
    auto a = BasicAnimation::make("bounds.size.width");
    a->fromValue = AnimValue(from);
    a->toValue = AnimValue(to);
    return a;
}

}  // namespace

Color StatusMeter::success() { return Color::rgb255(79, 208, 138); }
Color StatusMeter::blocked() { return Color::rgb255(255, 176, 0); }

// A word that matches none of the four, the empty one included, falls through to the text colour
// at 0.22 opacity, so the meter then shows faint bars.
Color StatusMeter::colour(const std::string& state) {
    const Palette& p = Theme::palette();
    if (state == "working") return toColor(p.primary);
    if (state == "waiting") return blocked();
    if (state == "shell") return Color::rgb255(139, 147, 168).blendedOr(0.3, toColor(p.primary));
    if (state == "exited") return toColor(p.alert);
    return toColor(p.text).withAlpha(0.22);
}

StatusMeter::StatusMeter(CGRect frame) : View(frame), alive_(std::make_shared<StatusMeter*>(this)) { setWantsLayer(true); }

void StatusMeter::layout() {
    int n = R::barCount(bounds().height());
    double midX = bounds().width() / 2;
    // Bars survive a resize that changes neither their count nor the centre line, which leaves
    // their running waves undisturbed. Otherwise the whole column is rebuilt.
    if (n == int(bars_.size()) && n != 0 && bars_[0]->position.x == midX) return;
    for (auto& b : bars_) b->removeFromSuperlayer();
    bars_.clear();
    for (int i = 0; i < n; ++i) {
        auto bar = std::make_shared<Layer>();
        bar->cornerRadius = 1;
        bar->bounds = CGRect(0, 0, 3, R::barHeight);
        // Positions step by 7: bar 0 sits at y 2, bar 1 at 9 and bar 2 at 16.
        bar->position = CGPoint(midX, 7.0 * i + 2);
        layer()->addSublayer(bar);
        bars_.push_back(bar);
    }
    // New layers carry no colour or wave yet, so this counts as a restart even though the state is
    // unchanged.
    apply(true);
}

void StatusMeter::set(const std::string& state, int run, bool finished) {
    int n = int(bars_.size());
    int span = R::span(state, run, n);
    // Comes before the unchanged check below, so a finished turn flashes even when state and span
    // stay the same.
    if (finished) {
        flashUntil_ = currentMediaTime() + R::flashSeconds;
        flash();
    }
    if (state == state_ && span == span_) return;
    // A change of span alone is no restart, which lets apply widen a working wave without making
    // it jump.
    bool restart = state != state_;
    if (restart) PerfStill::wake("meter " + state);
    state_ = state;
    span_ = span;
    apply(restart);
}

Color StatusMeter::shaded(const Color& base, int i) const {
    R::Shade s = R::shade(R::unit(i, int(bars_.size())));
    if (s.towardsWhite) return base.blendedOr(s.fraction, Color::white());
    return base.blendedOr(s.fraction, toColor(Theme::palette().ground));
}

void StatusMeter::apply(bool restart) {
    if (bars_.empty()) return;
    double now = currentMediaTime();
    // While a flash runs nothing is drawn here; the flash's timer calls again with whatever state
    // is stored by then.
    if (now < flashUntil_) return;
    int n = int(bars_.size());
    double full = R::full(bounds().width());
    bool still = reduceMotion();
    Color base = colour(state_);
    Transaction::begin();
    Transaction::setAnimationDuration(R::glideSeconds);
    // Removed for every state and added back below only for waiting, so the pulse ends as soon as
    // the state moves on.
    layer()->removeAnimation("breathe");
    for (int i = 0; i < n; ++i) {
        Layer& bar = *bars_[size_t(i)];
        bar.backgroundColor = shaded(base, i);
        bar.bounds = CGRect(0, 0, R::width(state_, i, n, span_, full), R::barHeight);
        auto wave = R::wave(state_, i, n, span_, full, now, still);
        if (!wave) {
            bar.removeAnimation("wave");
            continue;
        }
        // A working wave keeps its phase when only its reach changed.
        if (state_ == "working" && !restart && bar.animation("wave")) continue;
        auto a = widthAnimation(wave->from, wave->to);
        a->duration = wave->duration;
        a->autoreverses = true;
        a->repeatCount = HUGE_VAL;
        a->timingFunction = TimingFunction::named(wave->easeInOut ? TimingFunction::Name::easeInEaseOut
                                                                  : TimingFunction::Name::linear);
        a->timeOffset = wave->timeOffset;
        bar.addAnimation(a, "wave");
    }
    Transaction::commit();
    // The pulse sits on the parent layer, so all bars dim together: 0.7 s down to 0.45 and 0.7 s
    // back, a cycle of 1.4 s. Reduced motion leaves the bars at full opacity.
    if (state_ == "waiting" && !still) {
        auto breathe = BasicAnimation::make("opacity");
        breathe->fromValue = AnimValue(1.0);
        breathe->toValue = AnimValue(0.45);
        breathe->duration = 0.7;
        breathe->autoreverses = true;
        breathe->repeatCount = HUGE_VAL;
        layer()->addAnimation(breathe, "breathe");
    }
}

void StatusMeter::flash() {
    if (bars_.empty()) return;
    int n = int(bars_.size());
    double full = R::full(bounds().width());
    Transaction::begin();
    // The bars take their green, narrow end state at once; the collapse is then played on top of
    // it by explicit animations.
    Transaction::setDisableActions(true);
    layer()->removeAnimation("breathe");
    for (int i = 0; i < n; ++i) {
        Layer& bar = *bars_[size_t(i)];
        bar.removeAnimation("wave");
        bar.backgroundColor = shaded(success(), i);
        bar.bounds = CGRect(0, 0, 3, R::barHeight);
    }
    Transaction::commit();
    if (!reduceMotion()) {
        double now = currentMediaTime();
        for (int i = 0; i < n; ++i) {
            auto a = widthAnimation(full, 3);
            a->beginTime = now + R::flashDelay(i, n);
            a->duration = 0.5;
            // The bar's real width is already 3, so without the backwards fill it would show
            // narrow until its delay had passed and then jump to full width.
            a->fillMode = FillMode::backwards;
            a->timingFunction = TimingFunction::named(TimingFunction::Name::easeIn);
            bars_[size_t(i)]->addAnimation(a, "flash");
        }
    }
    // The timer holds only a weak reference, so a meter destroyed during its flash is not called.
    std::weak_ptr<StatusMeter*> weak = alive_;
    // A second finished turn replaces the pending timer; the older one would otherwise clear
    // flashEnd_ while the newer was still due.
    if (flashEnd_) RunLoop::main().cancel(flashEnd_);
    flashEnd_ = RunLoop::main().after(R::flashSeconds, [weak] {
        if (auto self = weak.lock(); self && *self) {
            (*self)->flashEnd_ = 0;
            (*self)->apply(true);
        }
    });
}

}  // namespace vorn
