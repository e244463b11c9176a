// The agent tile's motion: the slide and fade of a tab switch, the bounce at either end of the tabs,
// and the soft fades when the transcript is replaced or filtered. Every one is skipped under the
// system's Reduce Motion setting; each is keyed, so a newer one replaces one still running.
#include "Vorn/agenttile/LinkTile.h"

#include <algorithm>

#include "Platform/graphics/Animation.h"
#include "Platform/graphics/Layer.h"
#include "Platform/graphics/Transition.h"
#include "Vorn/agenttile/Lightbox.h"
#include "Vorn/agenttile/LinkCard.h"
#include "Vorn/agenttile/StreamView.h"
#include "Vorn/agenttile/SwipeScrollView.h"
#include "Vorn/agenttile/SwitchStrip.h"
#include "Vorn/agents/TermFrameView.h"
#include "Vorn/theme/MotionPreference.h"

namespace vorn {

namespace {

void fade(View& view, double seconds, const std::string& key) {
    if (MotionPreference::reduceMotion() || !view.layer()) return;
    auto t = Transition::make(Transition::Type::fade);
    t->duration = seconds;
    t->timingFunction = SwitchStrip::ease();
    view.layer()->addAnimation(t, key);
}

}  // namespace

void LinkTile::slideSwitch(bool forward) {
    if (MotionPreference::reduceMotion()) return;
    if (scroll->layer()) {
        auto push = Transition::make(Transition::Type::push,
                                     forward ? Transition::Subtype::fromRight : Transition::Subtype::fromLeft);
        push->duration = 0.42;
        push->timingFunction = SwitchStrip::ease();
        scroll->layer()->addAnimation(push, "switch");
    }
    fade(*frameView, 0.4, "switch");
}

void LinkTile::bounce(int direction) {
    if (MotionPreference::reduceMotion() || !scroll->layer()) return;
    auto a = KeyframeAnimation::make("transform.translation.x");
    a->values = {AnimValue(0.0), AnimValue(-14.0 * direction), AnimValue(5.0 * direction), AnimValue(0.0)};
    a->keyTimes = {0, 0.35, 0.7, 1};
    a->duration = 0.4;
    a->timingFunction = SwitchStrip::ease();
    scroll->layer()->addAnimation(a, "edge");
}

void LinkTile::fadeStream(double seconds, const std::string& key) { fade(*stream, seconds, key); }

void LinkTile::fadeAlpha(View& view, double to, double seconds, const std::string& key) {
    if (!MotionPreference::reduceMotion() && view.layer()) {
        auto a = BasicAnimation::make("opacity");
        a->fromValue = AnimValue(view.alphaValue());
        a->toValue = AnimValue(to);
        a->duration = seconds;
        a->timingFunction = SwitchStrip::ease();
        view.layer()->addAnimation(a, key);
    }
    view.setAlphaValue(to);
}

void LinkTile::moveAnimated(View& view, const CGRect& to, double seconds) {
    if (view.frame() == to) return;
    auto layer = view.layer();
    if (MotionPreference::reduceMotion() || !layer) return view.setFrame(to);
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
        layer->addAnimation(a, "relayout." + key);
    };
    move("position", fromPosition, AnimValue(layer->position));
    move("bounds", fromBounds, AnimValue(layer->bounds));
}

// A picture of the transcript, full size over everything else in the card.
void LinkTile::showImage(const Image& image, const std::string& bytes) {
    lightbox->removeFromSuperview();
    card->addSubview(lightbox);
    const CGRect b = card->bounds();
    lightbox->setFrame(CGRect(20, 32, std::max(b.width() - 24, 0.0), std::max(b.height() - 36, 0.0)));
    lightbox->show(image, bytes);
}

}  // namespace vorn
