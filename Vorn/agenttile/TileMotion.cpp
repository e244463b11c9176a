// The agent tile's motion, on the views it is given.
#include "Vorn/agenttile/TileMotion.h"

#include "Platform/graphics/Animation.h"
#include "Platform/graphics/Layer.h"
#include "Platform/graphics/Transition.h"
#include "Platform/ui/View.h"
#include "Vorn/agenttile/SwitchStrip.h"
#include "Vorn/theme/MotionPreference.h"

namespace vorn {

namespace TileMotion {

void fade(View& view, double seconds, const std::string& key) {
    // Without a layer there is nothing to carry the transition, and the new contents simply
    // appear.
    if (MotionPreference::reduceMotion() || !view.layer()) return;
    auto t = Transition::make(Transition::Type::fade);
    t->duration = seconds;
    t->timingFunction = SwitchStrip::ease();
    view.layer()->addAnimation(t, key);
}

// Must be called before the contents change, as the tab switch does, so the transition starts from
// the old tab. Going to a higher tab index pushes in from the right. The frame is faded even when
// the transcript has no layer.
void slideSwitch(View& transcript, View& frame, bool forward) {
    if (MotionPreference::reduceMotion()) return;
    if (transcript.layer()) {
        auto push = Transition::make(Transition::Type::push,
                                     forward ? Transition::Subtype::fromRight : Transition::Subtype::fromLeft);
        push->duration = 0.42;
        push->timingFunction = SwitchStrip::ease();
        transcript.layer()->addAnimation(push, "switch");
    }
    fade(frame, 0.4, "switch");
}

void bounce(View& transcript, int direction) {
    if (MotionPreference::reduceMotion() || !transcript.layer()) return;
    auto a = KeyframeAnimation::make("transform.translation.x");
    // Past the last tab the direction is 1, so the view goes 14 points left, 5 right and back to
    // 0. Before the first tab it is -1 and the signs turn. The last value is 0, so no offset
    // remains.
    a->values = {AnimValue(0.0), AnimValue(-14.0 * direction), AnimValue(5.0 * direction), AnimValue(0.0)};
    a->keyTimes = {0, 0.35, 0.7, 1};
    a->duration = 0.4;
    a->timingFunction = SwitchStrip::ease();
    transcript.layer()->addAnimation(a, "edge");
}

void fadeAlpha(View& view, double to, double seconds, const std::string& key) {
    if (!MotionPreference::reduceMotion() && view.layer()) {
        auto a = BasicAnimation::make("opacity");
        // The starting opacity is read before the view takes its new one below. In the other order
        // both ends would be equal and nothing would be seen to move.
        a->fromValue = AnimValue(view.alphaValue());
        a->toValue = AnimValue(to);
        a->duration = seconds;
        a->timingFunction = SwitchStrip::ease();
        view.layer()->addAnimation(a, key);
    }
    view.setAlphaValue(to);
}

void moveAnimated(View& view, const CGRect& to, double seconds) {
    // An unchanged frame returns early, so a repeated layout does not start an animation over.
    if (view.frame() == to) return;
    auto layer = view.layer();
    if (MotionPreference::reduceMotion() || !layer) return view.setFrame(to);
    // Position and bounds are copied before setFrame, which changes them on the layer.
    const AnimValue fromPosition(layer->position);
    const AnimValue fromBounds(layer->bounds);
    view.setFrame(to);
    // The model takes the new frame at once; the layer is drawn moving from where it stood.
    auto move = [&](const std::string& key, const AnimValue& from, const AnimValue& now) {
        auto a = BasicAnimation::make(key);
        a->fromValue = from;
        a->toValue = now;
        a->duration = seconds;
        a->timingFunction = SwitchStrip::ease();
        // Each property has its own key, "relayout.position" and "relayout.bounds", so the two run
        // side by side and a later move replaces its own kind.
        layer->addAnimation(a, "relayout." + key);
    };
    move("position", fromPosition, AnimValue(layer->position));
    move("bounds", fromBounds, AnimValue(layer->bounds));
}

}  // namespace TileMotion

}  // namespace vorn
