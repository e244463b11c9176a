/*
 * Moves one highlight layer among the items under the pointer, fading it in, sliding it and fading
 * it out. `key_` names the item being lit and decides which of these a call to `hover` does;
 * `clear` forgets it. `press` adds a short flash and squeeze on top, and `restyle` takes the
 * colours from the theme without touching position or opacity.
 */
#include "Vorn/widgets/HoverGlow.h"

#include "Platform/graphics/Animation.h"
#include "Platform/graphics/Transaction.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"

namespace vorn {
namespace {

// With reduced motion the changes still happen, but in no time.
double motion(double seconds) { return MotionPreference::reduceMotion() ? 0 : seconds; }

}  // namespace

HoverGlow::HoverGlow() : layer_(Layer::make()) {
    layer_->name = "hoverGlow";
    layer_->opacity = 0;
    layer_->zPosition = 90;
    layer_->masksToBounds = false;
    restyle();
}

const TimingFunction& HoverGlow::ease() {
    static const TimingFunction curve(0.25, 0.1, 0.25, 1.0);
    return curve;
}

void HoverGlow::hover(const std::optional<CGRect>& rect, double radius, const std::optional<std::string>& key) {
    if (key == key_) return;  // the same item (or still nothing): no restarted animation
    const bool wasShowing = key_.has_value();
    key_ = key;
    Transaction::begin();
    Transaction::setAnimationDuration(motion(0.2));
    Transaction::setAnimationTimingFunction(ease());
    if (!rect) {
        // Only the opacity changes, so the glow fades out where it stands.
        layer_->changeValue("opacity", AnimValue(0.0));
        Transaction::commit();
        return;
    }
    // From hidden the glow appears in place rather than sliding in from where it last was.
    if (!wasShowing) Transaction::setDisableActions(true);
    // The glow reaches 2 beyond the item on each side, and its radius grows by the same 2 to keep
    // the corners parallel. An item of 100 × 20 at (10, 10) gives 104 × 24 at (8, 8); with the
    // anchor at the middle its position is (60, 20).
    const CGRect f = rect->insetBy(-2, -2);
    layer_->changeValue("bounds", AnimValue(CGRect(layer_->bounds.origin, f.size)));
    layer_->changeValue("position", AnimValue(CGPoint{f.minX() + layer_->anchorPoint.x * f.width(),
                                                      f.minY() + layer_->anchorPoint.y * f.height()}));
    layer_->changeValue("cornerRadius", AnimValue(radius + 2));
    // The placement is committed with actions disabled, then a second transaction fades the glow
    // in. In a single transaction the disabled actions would suppress the fade too.
    if (!wasShowing) {
        Transaction::commit();
        Transaction::begin();
        Transaction::setAnimationDuration(motion(0.18));
        Transaction::setAnimationTimingFunction(std::nullopt);
    }
    layer_->changeValue("opacity", AnimValue(1.0));
    Transaction::commit();
}

void HoverGlow::clear() {
    if (!key_) return;
    // Forgetting the key lets the next `hover` light the same item again instead of returning
    // early.
    key_.reset();
    Transaction::begin();
    Transaction::setAnimationDuration(motion(0.2));
    Transaction::setAnimationTimingFunction(ease());
    layer_->changeValue("opacity", AnimValue(0.0));
    Transaction::commit();
}

void HoverGlow::press() {
    if (!(layer_->opacity > 0)) return;
    auto flash = BasicAnimation::make("backgroundColor");
    flash->fromValue = AnimValue(Color::rgb(1, 1, 1, 0.32));
    flash->toValue = AnimValue(Color::rgb(1, 1, 1, 0.10));
    flash->duration = 0.35;
    flash->timingFunction = ease();
    layer_->addAnimation(flash, "flash");
    // The flash is only a colour change and runs regardless; reduced motion leaves out just the
    // squeeze.
    if (MotionPreference::reduceMotion()) return;
    auto squeeze = SpringAnimation::make("transform.scale");
    squeeze->fromValue = AnimValue(0.93);
    squeeze->toValue = AnimValue(1.0);
    // These values make the spring underdamped: 11 / (2 × √(320 × 0.6)) is about 0.4, so the scale
    // swings slightly past 1 before it rests.
    squeeze->damping = 11;
    squeeze->stiffness = 320;
    squeeze->mass = 0.6;
    // Computed last, because the settling time follows from the damping, stiffness and mass set
    // above.
    squeeze->duration = squeeze->settlingDuration();
    layer_->addAnimation(squeeze, "squeeze");
}

void HoverGlow::restyle() {
    const SRGBColour accent = Theme::accent(1);
    layer_->backgroundColor = Color::rgb(1, 1, 1, 0.10);
    layer_->borderColor = toColor(accent.withAlpha(0.6));
    layer_->borderWidth = 1.5;
    layer_->shadowColor = toColor(accent);
    layer_->shadowOpacity = 0.35;
    layer_->shadowRadius = 6;
    layer_->shadowOffset = CGSize{0, 0};
}

}  // namespace vorn
